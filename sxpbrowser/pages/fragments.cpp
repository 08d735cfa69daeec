// The pass is a walk over a stack of texts (the source at the bottom, each fragment being
// filled in above the one that named it), writing into one output string: every byte is
// copied once, so the cost is linear in what is scanned, and scanning is bounded.
#include "sxpbrowser/pages/fragments.h"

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

// A fragment token at `text[at]` ("~"): its length with both marks, or 0 when no closing "~"
// follows within the name's limit.
std::size_t TokenLength(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && text[end] != '~' && end - at - 1 < kMaxFragmentName) ++end;
  if (end >= text.size() || text[end] != '~') return 0;
  return end - at + 1;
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

Fragment LoadFragment(const std::string& token) {
  Fragment fragment;
  if (auto contents = ReadCacheFile(token + ".txt")) {
    fragment.kind = Fragment::Kind::Contents;
    // The page is NUL-terminated text: what follows a NUL in the file never shows.
    fragment.contents.assign(contents->c_str());
  } else if (ReadCacheFile(std::string_view(token).substr(0, token.size() - 1))) {
    fragment.kind = Fragment::Kind::BareName;
  }
  return fragment;
}

class Pass {
 public:
  explicit Pass(MissingFragment missing) : missing_(missing) {}

  FragmentPass Run(std::string_view source) {
    result_.text.reserve(source.size());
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
    std::size_t length = TokenLength(frame.text, at);
    if (length == 0) {  // a lone "~" is text
      std::string_view text = frame.text.substr(frame.pos, at + 1 - frame.pos);
      frame.pos = at + 1;
      Emit(text);
      return;
    }
    std::string_view before = frame.text.substr(frame.pos, at - frame.pos);
    std::string token(frame.text.substr(at, length));
    frame.pos = at + length;
    if (Emit(before)) FillIn(token);
  }

  void FillIn(const std::string& token) {
    auto [entry, added] = fragments_.try_emplace(token);
    if (added) entry->second = LoadFragment(token);
    Fragment& fragment = entry->second;
    switch (fragment.kind) {
      case Fragment::Kind::Contents: {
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
        Emit(std::string_view(token).substr(1, token.size() - 2));
        return;
      case Fragment::Kind::Missing:
        if (missing_ == MissingFragment::MakeEmpty) return;
        if (missing_ == MissingFragment::Request) result_.wanted.push_back(token);
        Emit(token);
        return;
    }
  }

  // Appends to the output; false when a filled-in text would push the fragments past the page
  // size cap, which ends all filling in for this pass.
  bool Emit(std::string_view bytes) {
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
  FragmentPass result_;
  std::vector<Frame> stack_;
  std::unordered_map<std::string, Fragment> fragments_;  // node-based: frames point into it
  long long inserted_ = 0;
  long long scanned_ = 0;
  bool exhausted_ = false;
};

}  // namespace

FragmentPass SubstituteFragments(std::string_view source, MissingFragment missing) {
  return Pass(missing).Run(source);
}

}  // namespace sxpbrowser
