// The pass is a walk over a stack of texts (the source at the bottom, each fragment being
// filled in above the one that named it), writing into one output string: every byte is
// copied once, so the cost is linear in what is scanned, and scanning is bounded.
#include "sxpbrowser/pages/fragments.h"

#include <algorithm>
#include <unordered_map>

#include "sxpbrowser/pages/cache_files.h"
#include "sxpbrowser/pages/page_limits.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxFragmentName = 128;
// Work one pass may spend on fragment texts, in bytes scanned: fragments that name each other
// many times over (each holding a token twice, say) would otherwise multiply the work with every
// level. Filling a fragment in costs its length and a fixed amount for the lookup and the
// bookkeeping, so a pass fills in at most about a million fragments.
constexpr long long kMaxScanned = 4 * kMaxPageText;
constexpr long long kFillInCost = 64;

// A fragment token at `text[at]` ("~"): the "~" and a name that ends at the next "~" (which
// belongs to the token), at the end of the text or after 128 characters, whichever comes first.
// At most 130 characters are looked at, so a page of unclosed tokens is still scanned once.
struct Token {
  std::size_t length;  // with its marks
  bool closed;         // ends with its own "~"
};

Token TokenAt(std::string_view text, std::size_t at) {
  const std::size_t limit = std::min(text.size(), at + 1 + kMaxFragmentName);
  std::size_t end = at + 1;
  while (end < limit && text[end] != '~') ++end;
  if (end < text.size() && text[end] == '~') return {end - at + 1, true};
  return {end - at, false};
}

struct Fragment {
  enum class Kind {
    Contents,  // "<token>.txt" exists: its contents
    BareName,  // only "<token without its closing ~>" exists: the name without marks
    Missing,   // neither file
  };
  Kind kind = Kind::Missing;
  std::string contents;
  bool open = false;  // being filled in: met again inside itself, it is a cycle
};

// `name` is the token without its closing "~" (the whole token when it has none).
Fragment LoadFragment(CacheSnapshot& cache, const std::string& token, std::string_view name) {
  Fragment fragment;
  if (auto contents = cache.Read(token + ".txt")) {
    fragment.kind = Fragment::Kind::Contents;
    // The page is NUL-terminated text: what follows a NUL in the file never shows.
    fragment.contents.assign(contents->c_str());
  } else if (cache.Read(name)) {
    fragment.kind = Fragment::Kind::BareName;
  }
  return fragment;
}

class Pass {
 public:
  explicit Pass(MissingFragment missing) : missing_(missing) {}

  FragmentPass Run(std::string_view source) {
    source_ = source;
    stack_.push_back({source, 0, nullptr});
    while (!stack_.empty()) Step();
    return std::move(result_);
  }

 private:
  struct Frame {
    std::string_view text;
    std::size_t pos;
    Fragment* fragment;  // null for the source
  };

  // Scans the top text up to its next token and handles that token (or the text's end).
  void Step() {
    Frame& frame = stack_.back();
    std::size_t at = frame.text.find('~', frame.pos);
    if (at == std::string_view::npos) {
      Fragment* fragment = frame.fragment;
      if (!Emit(frame.text.substr(frame.pos))) return;
      if (fragment != nullptr) fragment->open = false;
      stack_.pop_back();
      return;
    }
    const Token token = TokenAt(frame.text, at);
    std::string_view before = frame.text.substr(frame.pos, at - frame.pos);
    std::string text(frame.text.substr(at, token.length));
    frame.pos = at + token.length;
    if (Emit(before)) FillIn(text, token.closed);
  }

  void FillIn(const std::string& token, bool closed) {
    const std::string_view name =
        std::string_view(token).substr(0, token.size() - (closed ? 1 : 0));
    auto [entry, added] = fragments_.try_emplace(token);
    if (added) entry->second = LoadFragment(cache_, token, name);
    Fragment& fragment = entry->second;
    switch (fragment.kind) {
      case Fragment::Kind::Contents: {
        Change();
        // A cycle, or past the pass's bounds: the token stays unresolved, as empty text.
        if (fragment.open || exhausted_) return;
        scanned_ += static_cast<long long>(fragment.contents.size()) + kFillInCost;
        if (scanned_ > kMaxScanned) {
          Exhaust();
          return;
        }
        fragment.open = true;
        stack_.push_back({fragment.contents, 0, &fragment});
        return;
      }
      case Fragment::Kind::BareName:
        Change();
        Emit(name.substr(1));
        return;
      case Fragment::Kind::Missing:
        // Without its closing mark the token may well be plain text ("~5 minutes"): when
        // nobody can deliver it, it stays as it is.
        if (missing_ == MissingFragment::MakeEmpty && closed) {
          Change();
          return;
        }
        if (missing_ == MissingFragment::Request) result_.wanted.push_back(token);
        Emit(token);
        return;
    }
  }

  // The output is only built from the first change on: until then it is the source itself, and
  // a pass that changes nothing copies nothing.
  void Change() {
    if (result_.changed) return;
    result_.changed = true;
    result_.text.reserve(source_.size());
    result_.text.assign(source_.substr(0, unchanged_));
  }

  // Appends to the output; false when a filled-in text would push the fragments past the page
  // size cap, which ends all filling in for this pass.
  bool Emit(std::string_view bytes) {
    if (!result_.changed) {  // a piece of the source, right behind the pieces before it
      unchanged_ += bytes.size();
      return true;
    }
    if (stack_.size() > 1) {
      inserted_ += static_cast<long long>(bytes.size());
      if (inserted_ > kMaxPageText) {
        Exhaust();
        return false;
      }
    }
    result_.text.append(bytes);
    return true;
  }

  // The rest of the source is copied as it is, its fragments empty.
  void Exhaust() {
    exhausted_ = true;
    while (stack_.size() > 1) {
      stack_.back().fragment->open = false;
      stack_.pop_back();
    }
  }

  MissingFragment missing_;
  std::string_view source_;
  std::size_t unchanged_ = 0;  // bytes of the source passed while nothing changed
  FragmentPass result_;
  std::vector<Frame> stack_;
  std::unordered_map<std::string, Fragment> fragments_;  // node-based: frames point into it
  CacheSnapshot cache_;  // the pass writes no cache file: one listing tells every missing name
  long long inserted_ = 0;
  long long scanned_ = 0;
  bool exhausted_ = false;
};

}  // namespace

FragmentPass SubstituteFragments(std::string_view source, MissingFragment missing) {
  return Pass(missing).Run(source);
}

}  // namespace sxpbrowser
