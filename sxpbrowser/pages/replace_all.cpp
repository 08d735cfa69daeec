// ReplaceAll: every occurrence of a text in a heap text block, the block growing as needed.
//
// The page's behaviour is that of a loop that searches from the start of the text after every
// replacement, so a replacement that completes or contains the searched text is replaced
// again, up to 10000 times. Searching again from the start is the same as searching from
// f - 1 characters before the last replacement (nothing before it changed), so the text is
// rebuilt in one pass: what may still hold an occurrence (the last replacement and the f - 1
// characters before it) is kept aside in `pending` and searched together with the rest.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "host/heap.h"
#include "sxpbrowser/pages/page_limits.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr int kMaxReplacements = 10000;
constexpr int kCapacitySlack = 32;   // the block grows when fewer bytes than this stay free
constexpr int kCapacityExtra = 512;  // ... by the old capacity and this much more

// Position of the first occurrence of `find` in pending + rest, or npos.
std::size_t FindAcross(std::string_view pending, std::string_view rest, std::string_view find) {
  if (!pending.empty()) {
    std::string joined(pending);
    joined.append(rest.substr(0, find.size() - 1));
    std::size_t at = joined.find(find);
    if (at != std::string::npos && at < pending.size()) return at;
  }
  std::size_t at = rest.find(find);
  return at == std::string_view::npos ? at : pending.size() + at;
}

}  // namespace

void ReplaceAll(char** text, const char* find, const char* replacement, int* capacity) {
  std::string_view find_view(find);
  std::string_view replacement_view(replacement);
  std::string_view rest(*text);
  const std::size_t f = find_view.size();
  const std::size_t r = replacement_view.size();
  // An empty text would "occur" everywhere; finding it changes nothing.
  if (f == 0 || rest.find(find_view) == std::string_view::npos) return;

  std::string out;
  out.reserve(rest.size() + (r > f ? 64 * r : 0));
  std::string pending;
  long long length = static_cast<long long>(rest.size());
  long long new_capacity = *capacity;
  for (int count = 0; count < kMaxReplacements; ++count) {
    std::size_t at = FindAcross(pending, rest, find_view);
    if (at == std::string_view::npos) break;
    if (f != r) {
      long long grown = length + static_cast<long long>(r) - static_cast<long long>(f);
      if (grown > kMaxPageText) break;  // the page would outgrow what a page may hold
      if (grown >= new_capacity - kCapacitySlack) {
        new_capacity = grown + new_capacity + kCapacityExtra;
      }
      length = grown;
    }
    // Everything in front of the occurrence is final but its last f - 1 characters.
    std::string after_occurrence;
    if (at < pending.size()) {
      out.append(pending, 0, at);
      std::size_t pending_end = std::min(pending.size(), at + f);
      after_occurrence.assign(pending, pending_end, std::string::npos);
      rest.remove_prefix(at + f - pending_end);
    } else {
      out.append(pending);
      out.append(rest.substr(0, at - pending.size()));
      rest.remove_prefix(at - pending.size() + f);
    }
    std::size_t keep = std::min(out.size(), f - 1);
    pending.assign(out, out.size() - keep, std::string::npos);
    out.resize(out.size() - keep);
    pending.append(replacement_view);
    pending.append(after_occurrence);
  }
  out.append(pending);
  out.append(rest);

  if (new_capacity > *capacity) {
    // The grown capacity never exceeds twice the cap and a page's capacity, so it fits an int.
    *capacity = static_cast<int>(std::max<long long>(new_capacity, out.size() + 1));
    *text = static_cast<char*>(_ExRealloc(*text, *capacity));
  }
  std::memcpy(*text, out.data(), out.size());
  (*text)[out.size()] = '\0';
}

}  // namespace sxpbrowser
