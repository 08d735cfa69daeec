// The ZEP parser: walks a page's source and builds its boxes, styles and elements, and runs
// the side effects of a few directives (cache files, commands, the states of the outside chat
// library's windows, the browser's page fonts).
//
// Index: scanning (Parse) / directive arguments / style directives / file directives /
// other directives.
//
// The source is parsed in place, though #exec runs a click command during the parse: the page
// is walked meanwhile, so a command that would replace or free its source waits for the walk's
// end (page_walk.h). Every read stops at the NUL that ends the text, also where a directive
// skips "one more character".
#include <cstring>
#include <string>
#include <string_view>

#include "host/heap.h"
#include "messaging/debug_log.h"
#include "outside/parlei/parlei.h"
#include "sxpbrowser/commands/page_walk.h"
#include "sxpbrowser/elements/element_line.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/pages/block_markers.h"
#include "sxpbrowser/pages/cache_files.h"
#include "sxpbrowser/pages/neighbours.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/page_limits.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr int kMaxTag = 32;
constexpr int kMaxPicture = 120;
constexpr int kMaxCommand = 510;
constexpr int kMaxFileName = 64;
constexpr int kMaxBlockTag = 16;
constexpr int kMaxFontCode = 12;
constexpr int kDone = -1;

class Parser {
 public:
  Parser(ZepPage* page, const char* source)
      : page_(page), src_(source), markers_(source, kMaxBlockTag) {}

  int Run();

 private:
  // ---- directive arguments ----
  void SkipOne() {
    if (src_[pos_] != '\0') ++pos_;
  }
  // A required "(": kDone, or the offset of the character found instead.
  int Open() {
    if (src_[pos_] != '(') return pos_;
    ++pos_;
    return kDone;
  }
  // A text argument up to the next "," or ")": [start, end) with `pos_` on the character that
  // ended it. kDone, or the start's offset when it is longer than `limit`.
  int Text(int limit, int* start, int* end) {
    *start = pos_;
    while (src_[pos_] != '\0' && src_[pos_] != ',' && src_[pos_] != ')') ++pos_;
    *end = pos_;
    return *end - *start > limit ? *start : kDone;
  }
  int Number() {
    int used = 0;
    int value = ParseNumber(src_ + pos_, &used, 0);
    pos_ += used;
    SkipOne();  // the separator, whatever it is
    return value;
  }
  template <int N>
  void Numbers(short (&numbers)[N], int count) {
    for (int i = 0; i < count && i < N; ++i) numbers[i] = static_cast<short>(Number());
  }
  // A picture argument into `picture` (128 bytes). kDone or the error offset.
  int Picture(char* picture) {
    int start, end;
    if (int error = Text(kMaxPicture, &start, &end); error != kDone) return error;
    SkipOne();
    std::memcpy(picture, src_ + start, end - start);
    picture[end - start] = '\0';
    return kDone;
  }
  std::string_view Slice(int start, int end) const {
    return {src_ + start, std::size_t(end - start)};
  }

  // ---- directives ----
  int Directive(std::string_view tag);
  template <int N>
  int PictureStyleDirective(PictureStyle<N>& style, int count, bool open_required);
  int PanelDirective();
  int ExecDirective();
  int FileDirective(std::string_view tag);
  void WriteBlock(std::string_view file, std::string_view block_tag, bool hex);
  void WriteSection(std::string_view file, std::string_view block_tag);
  int FontDirective();
  int ResizeDirective();

  ZepPage* page_;
  const char* src_;
  BlockMarkers markers_;
  int pos_ = 0;
  int elements_ = 0;   // element lines read
  bool full_ = false;  // the page holds all the elements it may
};

int Parser::Run() {
  SetChatWState(0, 0);
  SetChatWState(1, 0);
  SetChatWState(2, 0);
  while (src_[pos_] != '\0' && !full_) {
    if (src_[pos_] == '#') {
      int hash = pos_;
      int end = pos_;
      while (src_[end] != '\0' && std::strchr("([\n\r", src_[end]) == nullptr) ++end;
      if (end - hash > kMaxTag) return hash;
      pos_ = end;
      if (int error = Directive(Slice(hash, end)); error != kDone) return error;
    } else if (src_[pos_] == '/' && src_[pos_ + 1] == '/') {
      while (src_[pos_] != '\0' && src_[pos_] != '\r' && src_[pos_] != '\n') ++pos_;
      char first = src_[pos_];
      if (first != '\0') {
        ++pos_;
        char second = src_[pos_];
        if ((second == '\r' || second == '\n') && second != first) ++pos_;
      }
    } else {
      ++pos_;
    }
  }
  return kDone;
}

int Parser::Directive(std::string_view tag) {
  if (tag == "#box") return ReadBoxDirective(page_, src_, BoxKind::Box, &pos_);
  if (tag == "#sbox") return ReadBoxDirective(page_, src_, BoxKind::ScrollBox, &pos_);
  if (tag == "#ebox") return ReadBoxDirective(page_, src_, BoxKind::EmptyBox, &pos_);
  if (tag == "#def_panel") return PanelDirective();
  if (tag == "#def_sbtn") return SkipOne(), PictureStyleDirective(page_->sbuttonStyle, 6, false);
  if (tag == "#def_btn") return SkipOne(), PictureStyleDirective(page_->buttonStyle, 6, false);
  if (tag == "#btn_style") {
    SkipOne();
    page_->buttonMode = static_cast<std::uint8_t>(Number());
    return kDone;
  }
  if (tag == "#def_box") return PictureStyleDirective(page_->boxStyle, 12, true);
  if (tag == "#def_sbox") return PictureStyleDirective(page_->sboxStyle, 15, true);
  if (tag == "#def_scroll") return PictureStyleDirective(page_->scrollStyle, 2, true);
  if (tag == "#def_combo") return PictureStyleDirective(page_->comboStyle, 2, true);
  if (tag == "#def_combo2") return PictureStyleDirective(page_->comboStyle, 5, true);
  if (tag == "#def_tbl") {
    if (int error = Open(); error != kDone) return error;
    Numbers(page_->tableStyle, 14);
    return kDone;
  }
  if (tag == "#exec") return ExecDirective();
  if (tag == "#large") return SetChatWState(1, 1), kDone;
  if (tag == "#small") return SetChatWState(0, 1), kDone;
  if (tag == "#lockresize") return SetChatWState(2, 1), kDone;
  if (tag == "#block" || tag == "#hblock" || tag == "#save") return FileDirective(tag);
  if (tag == "#font") return FontDirective();
  if (tag == "#resize") return ResizeDirective();
  // Tags are at most 32 characters, so the copy fits.
  char tag_text[kMaxTag + 1];
  std::memcpy(tag_text, tag.data(), tag.size());
  tag_text[tag.size()] = '\0';
  if (const ElementType* type = FindElementType(tag_text)) {
    if (elements_ == kMaxPageElements) {
      messaging::WriteLog(
          "page %s: a page holds at most %d elements; the rest of its text is "
          "not read\n",
          page_->gid, kMaxPageElements);
      full_ = true;
      return kDone;
    }
    ++elements_;
    return ReadElementLine(page_, src_, *type, &pos_);
  }
  return kDone;  // an unknown tag: what follows is skipped as text
}

// ---- style directives ----

template <int N>
int Parser::PictureStyleDirective(PictureStyle<N>& style, int count, bool open_required) {
  if (open_required) {
    if (int error = Open(); error != kDone) return error;
  }
  if (int error = Picture(style.picture); error != kDone) return error;
  Numbers(style.numbers, count);
  return kDone;
}

int Parser::PanelDirective() {
  SkipOne();
  int index = Number();
  char picture[128];
  if (int error = Picture(picture); error != kDone) return error;
  int numbers[10];
  for (int& number : numbers) number = Number();
  if (index < 0 || index > 15) return kDone;
  PanelStyle& style = page_->panelStyles[index];
  std::memcpy(style.picture, picture, sizeof picture);
  std::memcpy(style.numbers, numbers, sizeof numbers);
  return kDone;
}

// ---- other directives ----

int Parser::ExecDirective() {
  if (int error = Open(); error != kDone) return error;
  int start, end;
  if (int error = Text(kMaxCommand, &start, &end); error != kDone) return error;
  SkipOne();
  std::string command(Slice(start, end));
  RunCommand(page_->browser, command.c_str());
  return kDone;
}

int Parser::FontDirective() {
  if (int error = Open(); error != kDone) return error;
  char* codes[3] = {page_->browser->font1, page_->browser->font2, page_->browser->font3};
  char read[3][kMaxFontCode + 1];
  for (int i = 0; i < 3; ++i) {
    int start, end;
    if (int error = Text(kMaxFontCode, &start, &end); error != kDone) return error;
    if (src_[pos_] != (i < 2 ? ',' : ')')) return pos_;
    SkipOne();
    std::memcpy(read[i], src_ + start, end - start);
    read[i][end - start] = '\0';
  }
  for (int i = 0; i < 3; ++i) std::strcpy(codes[i], read[i]);
  return kDone;
}

int Parser::ResizeDirective() {
  if (int error = Open(); error != kDone) return error;
  int start = pos_;
  while (src_[pos_] != '\0' && src_[pos_] != ')') ++pos_;
  int length = pos_ - start;
  SkipOne();
  _ExFree(page_->resizeCommand);
  page_->resizeCommand = static_cast<char*>(_ExMalloc(length + 1));
  std::memcpy(page_->resizeCommand, src_ + start, length);
  page_->resizeCommand[length] = '\0';
  return kDone;
}

// ---- file directives ----

int Parser::FileDirective(std::string_view tag) {
  if (int error = Open(); error != kDone) return error;
  int file_start, file_end;
  if (int error = Text(kMaxFileName, &file_start, &file_end); error != kDone) return error;
  if (src_[pos_] != ',') return pos_;
  SkipOne();
  int tag_start, tag_end;
  if (int error = Text(kMaxBlockTag, &tag_start, &tag_end); error != kDone) return error;
  SkipOne();
  std::string_view file = Slice(file_start, file_end);
  std::string_view block_tag = Slice(tag_start, tag_end);
  if (tag == "#save") {
    WriteSection(file, block_tag);
  } else {
    WriteBlock(file, block_tag, tag == "#hblock");
  }
  return kDone;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Parser::WriteBlock(std::string_view file, std::string_view block_tag, bool hex) {
  const char* found = markers_.FindEnd(block_tag, pos_);
  if (found == nullptr) return;  // the block is parsed as page text
  std::string_view block(src_ + pos_, found - (src_ + pos_));
  if (!hex) {
    WriteCacheFile(file, block);
  } else {
    std::string bytes;
    bytes.reserve(block.size() / 2 + 10);
    int high = -1;
    for (char c : block) {
      int digit = HexDigit(c);
      if (digit < 0) continue;
      if (high < 0) {
        high = digit;
      } else {
        bytes.push_back(static_cast<char>(high * 16 + digit));
        high = -1;
      }
    }
    WriteCacheFile(file, bytes);
  }
  pos_ = static_cast<int>(found - src_) + static_cast<int>(block_tag.size() + sizeof "#end()" - 1);
}

void Parser::WriteSection(std::string_view file, std::string_view block_tag) {
  auto [first, second] = markers_.FindSection(block_tag);
  if (second == nullptr) return;
  const char* end = second + block_tag.size() + 2;  // behind the second "<tag>"
  WriteCacheFile(file, std::string_view(first, end - first));
}

}  // namespace

int ZepPage::Parse() {
  if (source == nullptr) return kDone;
  PageWalk walk(this);  // #exec may route commands that replace this page's source
  return Parser(this, source).Run();
}

}  // namespace sxpbrowser
