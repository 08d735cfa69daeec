// One walk over a stack of texts (the command at the bottom, each value being filled in above
// the text that named it) writing into one output string, so every byte is looked at a bounded
// number of times. A text's birth is the step at which it came into the command: 0 for the
// command, the step at which its name was first filled in for a value. A reference is filled
// in when its name is filled in for the first time, or when its text was already there at
// that first time: it is what searching the whole command again after every filled-in name
// gives, without the searching.
#include "sxpbrowser/commands/fill_references.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/wrapping.h"
#include "sxpbrowser/pages/page_limits.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxReferenceName = 39;  // longer "<%...>" references are left alone
constexpr std::string_view kHeight = "<#WinH#>";
constexpr std::string_view kWidth = "<#WinW#>";

// Bytes the command-list reader would take apart, and every byte outside printable ASCII,
// become "\XX", which the reader turns back into the same byte.
std::string Escape(const char* value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte > 0x7F || byte == '&' || byte == '|' || byte == '\\') {
      out += '\\';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

class Filler {
 public:
  explicit Filler(Browser* browser) : browser_(browser) {
    const Rect& rect = browser->rect;
    height_ = std::to_string(platform::WrapAdd(platform::WrapSub(rect.y1, rect.y0), 1));
    width_ = std::to_string(platform::WrapAdd(platform::WrapSub(rect.x1, rect.x0), 1));
  }

  std::string Run(std::string_view text) {
    const std::string command = FillSize(text);
    // Most of a command is copied as it stands: growing the output step by step would copy it
    // again at each doubling, and on fresh memory each time for a large command.
    out_.reserve(command.size());
    stack_.push_back({command, 0, 0});
    while (!stack_.empty()) Step();
    return std::move(out_);
  }

 private:
  struct Frame {
    std::string_view text;
    std::size_t pos;
    int birth;
  };
  struct Name {
    std::optional<std::string> value;  // escaped, its size placeholders filled in
    int filled = 0;                    // the step at which it was first filled in; 0: not yet
  };

  std::string FillSize(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t mark = std::min(text.find("<#", at), text.size());
      out.append(text.substr(at, mark - at));
      std::string_view rest = text.substr(mark);
      if (rest.empty()) break;
      if (rest.substr(0, kHeight.size()) == kHeight) {
        out += height_;
        at = mark + kHeight.size();
      } else if (rest.substr(0, kWidth.size()) == kWidth) {
        out += width_;
        at = mark + kWidth.size();
      } else {
        out += text[mark];
        at = mark + 1;
      }
    }
    return out;
  }

  void Step() {
    Frame& frame = stack_.back();
    std::size_t open = frame.text.find("<%", frame.pos);
    if (open == std::string_view::npos) {
      out_.append(frame.text.substr(frame.pos));
      stack_.pop_back();
      return;
    }
    out_.append(frame.text.substr(frame.pos, open - frame.pos));
    std::size_t close = frame.text.substr(open + 1, kMaxReferenceName + 1).find('>');
    Name* name = nullptr;
    if (close != std::string_view::npos) {
      name = &Look(std::string(frame.text.substr(open + 1, close)));
      close += open + 1;
    }
    bool fill = name != nullptr && name->value &&
                (name->filled == 0 || frame.birth < name->filled) && WithinBounds(*name->value);
    if (!fill) {
      // Not filled in: the search goes on behind the "<%", which may start a shorter name.
      out_.append("<%");
      frame.pos = open + 2;
      return;
    }
    frame.pos = close + 1;
    if (name->filled == 0) name->filled = ++steps_;
    stack_.push_back({*name->value, 0, name->filled});
  }

  // Filling in costs the value's size and a fixed amount: values that name others many times
  // over (each twice, say) would otherwise multiply the work with every level.
  bool WithinBounds(const std::string& value) {
    work_ += static_cast<long long>(value.size()) + 64;
    return work_ <= 4 * kMaxPageText &&
           static_cast<long long>(out_.size() + value.size()) <= kMaxPageText;
  }

  Name& Look(const std::string& name) {
    auto [entry, added] = names_.try_emplace(name);
    if (added && browser_->CurrentPage() != nullptr) {
      if (const char* value = LookUp(name.c_str())) entry->second.value = FillSize(Escape(value));
    }
    return entry->second;
  }

  // The variable in the current page or the page before it. Persistent variables reach their
  // cookie files before the pages are searched, once a call: nothing here changes them.
  const char* LookUp(const char* name) {
    std::vector<ZepPage*> pages;
    for (int index = browser_->current; index >= 0 && index >= browser_->current - 1; --index) {
      if (index < browser_->pageCount) pages.push_back(browser_->pages[index]);
    }
    if (!cookies_saved_) {
      for (ZepPage* page : pages) page->SaveCookies();
      cookies_saved_ = true;
    }
    for (ZepPage* page : pages) {
      if (const char* value = page->FindVariable(name)) return value;
    }
    return nullptr;
  }

  Browser* browser_;
  std::string height_, width_;
  std::unordered_map<std::string, Name> names_;  // node-based: frames point into the values
  std::vector<Frame> stack_;
  std::string out_;
  int steps_ = 0;
  long long work_ = 0;
  bool cookies_saved_ = false;
};

}  // namespace

std::string FillReferences(Browser* browser, std::string_view text) {
  return Filler(browser).Run(text);
}

}  // namespace sxpbrowser
