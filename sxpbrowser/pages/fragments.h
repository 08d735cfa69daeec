// Fragment substitution: "~name~" tokens in a page source filled in from the cache folder.
//
// A token is a "~" and a name that ends at the next "~" (the token's closing mark), at the end
// of the text or after 128 characters, whichever comes first; a token cut by the end or the
// length has no closing mark. Its text comes from cache file "<token>.txt" (the whole contents)
// or, when only "<token without its closing ~>" exists, it becomes the bare name. Filled-in texts
// may hold tokens of their own; they are filled in during the same pass, depth first. Fragments are
// outside data, so the pass ends in bounded work on any input:
// - a token met again inside its own text (directly or through other fragments) is a cycle:
//   that inner token becomes empty text instead of being expanded again;
// - all texts filled in during a pass together stay below the page size cap, and the bytes a
//   pass scans are bounded; tokens past either bound become empty text;
// - each cache file is read at most twice per pass (both names), whatever the token count.
// Work is linear in the source plus what is filled in. Host thread only (reads the cache).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sxpbrowser {

// What becomes of a token that neither cache file holds.
enum class MissingFragment {
  Request,    // stays, and is listed to be asked of the page's server
  Keep,       // stays as it is
  MakeEmpty,  // no server can ever deliver it: the token becomes empty text (one without its
              // closing mark is taken for plain text and stays)
};

struct FragmentPass {
  bool changed = false;             // false: the pass left the source as it is
  std::string text;                 // when changed: the source with its tokens filled in
  std::vector<std::string> wanted;  // MissingFragment::Request: each missing occurrence, in order
};

FragmentPass SubstituteFragments(std::string_view source, MissingFragment missing);

}  // namespace sxpbrowser
