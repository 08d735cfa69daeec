/*
 * Flows one string into a column of host widgets and reports how far it reached. CreateText sets
 * up a Layout, and Run reads the string one word or sprite at a time, gathering words of one link
 * state in a pending run. EmitRun turns that run into a text button; EndLine, called only straight
 * after it, moves down, aligns the finished line's widgets and clears the line's state. lineX_
 * holds the width already turned into widgets and runW_ the pending width, so their sum is where
 * the next word starts.
 */
#include "sxpbrowser/elements/element_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/engine.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxRun = 511;
// Smaller than kMaxRun, so that once a full run is flushed the next word fits the emptied one.
constexpr std::size_t kMaxWord = 499;
constexpr std::size_t kMaxSpriteName = 60;

enum class Align { Left, Centre, Right };

bool IsBreak(char c) {
  return c == '\r' || c == '\n';
}

// One paragraph being laid out into a box.
class Layout {
 public:
  Layout(Browser* browser, PageBox* box, int x0, int y0, int x1, int commandCount, char** commands,
         const char* align)
      : browser_(browser),
        dialogs_(box->dialogs),
        x0_(x0),
        width_(WrapSub(x1, x0)),
        commandCount_(commandCount),
        commands_(commands),
        align_(std::strcmp(align, "c") == 0   ? Align::Centre
               : std::strcmp(align, "r") == 0 ? Align::Right
                                              : Align::Left),
        f1_(FindFont(browser, browser->font1)),
        f2_(FindFont(browser, browser->font2)),
        f3_(FindFont(browser, browser->font3)),
        h0_(GetRLCHeight(f1_, 'y') + 1),
        y_(y0),
        lineH_(h0_),
        maxRight_(x0) {
    std::fill(std::begin(asciiWidths_), std::end(asciiWidths_), -1);
  }

  // False when a malformed sprite reference stopped the element.
  bool Run(const char* text);
  int Bottom() const { return y_; }
  int MaxRight() const { return maxRight_; }

 private:
  struct Sprite {
    int package = -1;
    int dx = 0, dy = 0, frameA = 0, frameB = 0;
  };
  enum class SpriteRead { Read, NotASprite, Malformed };

  SpriteRead ReadSprite(const char** cursor, Sprite* sprite);
  int CharWidth(const char* p, int* length);
  void EmitRun();
  void EndLine(int extraBreaks);
  void AlignLine();
  void Bind(SimpleDialog* widget, int link);

  Browser* browser_;
  DialogsSystem* dialogs_;
  int x0_;
  int width_;  // W
  int commandCount_;
  char** commands_;
  Align align_;
  RLCFont *f1_, *f2_, *f3_;
  // Initialised from f1_, and lineH_ in turn from h0_, so these members must stay declared in this
  // order.
  int h0_;

  int y_;
  int lineX_ = 0;
  int lineH_;
  std::string run_;
  int runW_ = 0;
  int runLinkNumber_ = 0;  // the link the run's text belongs to, from 1; 0: plain text
  bool inLink_ = false;
  int linkIndex_ = 0;  // links opened so far: the k-th "{" opens link k
  std::vector<SimpleDialog*> line_;
  int maxRight_;
  // Widths of the single-byte characters, measured when first met (-1 before): a paragraph
  // measures every character it holds, and a page may hold megabytes of them.
  int asciiWidths_[128];
};

// Sets length to the bytes the character at p takes, at least 1 so that the caller moves on, and
// returns its width in f1_.
int Layout::CharWidth(const char* p, int* length) {
  const auto c = static_cast<unsigned char>(*p);
  *length = 1;
  if (c == 0) return 0;
  if (c < 0x80) {
    if (asciiWidths_[c] < 0) {
      const char alone[2] = {static_cast<char>(c), '\0'};
      int used = 0;
      asciiWidths_[c] = GetRLCWidthUNICODE(f1_, alone, &used);
    }
    return asciiWidths_[c];
  }
  int used = 0;
  const int width = GetRLCWidthUNICODE(f1_, p, &used);
  if (used > 1) *length = used;
  return width;
}

// Reads "spr.gp,2,3,0,1|" as picture "spr", dx 2, dy 3, frameA 0 and frameB 1, and leaves the
// cursor behind the closing "|". A name must end in a comma before any "|" or the end of the text.
// Unless the result is Read, the cursor stays put, which lets Run take the name again as text.
Layout::SpriteRead Layout::ReadSprite(const char** cursor, Sprite* sprite) {
  const char* name = *cursor;
  std::size_t length = std::strcspn(name, ",|");
  if (name[length] != ',' || length > kMaxSpriteName) return SpriteRead::Malformed;
  std::string reference(name, length);
  std::size_t gp = reference.find(".gp");
  if (gp == std::string::npos) return SpriteRead::NotASprite;
  reference.resize(gp);
  const char* p = name + length + 1;
  int* numbers[] = {&sprite->dx, &sprite->dy, &sprite->frameA, &sprite->frameB};
  for (int* number : numbers) {
    int used = 0;
    *number = ParseNumber(p, &used, width_);
    p += used;
    if (*p != '\0') ++p;
  }
  sprite->package = browser_->LoadPicture(reference.c_str());
  *cursor = p;
  return SpriteRead::Read;
}

// Links count from 1, commands from 0. Link 0 is plain text, and a link beyond the last command,
// such as the third of a line with two, gets none.
void Layout::Bind(SimpleDialog* widget, int link) {
  if (link >= 1 && link <= commandCount_) BindCommand(widget, browser_, commands_[link - 1]);
}

void Layout::EmitRun() {
  // An empty run shows nothing and belongs to no link.
  const int link = run_.empty() ? 0 : runLinkNumber_;
  TextButton* button = dialogs_->addTextButton(nullptr, WrapAdd(x0_, lineX_), y_, run_.c_str(),
                                               link ? f3_ : f1_, link ? f2_ : f1_, f1_, 0);
  if (link) Bind(button, link);
  line_.push_back(button);
}

void Layout::EndLine(int extraBreaks) {
  // The line ends by its own height and each extra break adds an empty line of h0_: with lineH_
  // 20, h0_ 12 and two extra breaks, y_ grows by 44.
  y_ = WrapAdd(y_, WrapAdd(lineH_, Wrap32(static_cast<std::int64_t>(extraBreaks) * h0_)));
  lineX_ = 0;
  runW_ = 0;
  run_.clear();
  lineH_ = h0_;
  // Needs the widgets of the finished line, so it must run before line_ is cleared.
  AlignLine();
  line_.clear();
}

// With width_ 100 and widgets spanning 10 to 50, the shift is 100 + 10 - 50 = 60 for right
// alignment and 30 for centred.
void Layout::AlignLine() {
  if (align_ == Align::Left || line_.empty()) return;
  int min = line_.front()->x;
  int max = WrapAdd(line_.front()->x1, 1);  // right edges are taken past the last pixel
  for (SimpleDialog* widget : line_) {
    min = std::min(min, widget->x);
    max = std::max(max, WrapAdd(widget->x1, 1));
  }
  if (min >= max) return;
  int shift = WrapSub(WrapAdd(width_, min), max);
  if (align_ == Align::Centre) {
    // Rounds down for negative shifts too, where plain division would round towards zero: -3 gives
    // -2, not -1. The 64 bits keep 1 - shift from overflowing at the smallest int.
    shift = shift >= 0 ? shift / 2 : Wrap32(-((1 - static_cast<std::int64_t>(shift)) / 2));
  }
  for (SimpleDialog* widget : line_) {
    widget->x = WrapAdd(widget->x, shift);
    widget->x1 = WrapAdd(widget->x1, shift);
    maxRight_ = std::max(maxRight_, WrapAdd(widget->x1, 1));
  }
}

bool Layout::Run(const char* text) {
  const char* p = text;
  bool complete = false;
  while (!complete) {
    // The word is the text from `word` on, `wordLength` bytes: nothing is taken into a word
    // once a character that ends it comes.
    const char* word = p;
    std::size_t wordLength = 0;
    bool wordHasText = false;  // more than spaces
    int wordW = 0;
    Sprite sprite;
    bool haveSprite = false;
    int breaks = 0;

    for (;;) {
      char c = *p;
      int length = 0;
      int cw = CharWidth(p, &length);
      bool has_word = wordLength > 0;
      // Leading spaces belong to the word behind them: "ab cd" is read as "ab" and " cd".
      if (c == ' ' && wordHasText) break;
      if (has_word && (c == '{' || c == '}' || c == '|' || IsBreak(c) || c == '\0')) break;
      // A word wider than the element is cut here; its first character is taken whatever its
      // width, so the loop always advances.
      if (has_word && WrapAdd(wordW, cw) > width_) break;
      if (c == '\0') {
        complete = true;
        break;
      }
      if (IsBreak(c)) {
        // A pair such as CR LF is one break; every further pair is another.
        ++breaks;
        ++p;
        if (IsBreak(*p)) ++p;
        continue;
      }
      if (c == '{') {
        inLink_ = true;
        ++linkIndex_;
        ++p;
        continue;
      }
      if (c == '}') {
        inLink_ = false;
        ++p;
        continue;
      }
      if (c == '|') {
        const char* after = p + 1;
        SpriteRead read = ReadSprite(&after, &sprite);
        if (read == SpriteRead::Malformed) return false;
        if (read == SpriteRead::NotASprite) {
          p = after;  // the "|" is dropped; the name is text
          continue;
        }
        p = after;
        haveSprite = sprite.package != -1;
        if (haveSprite) {
          GPS.LoadGP(sprite.package);
          wordW = WrapAdd(GPS.GetGPWidth(sprite.package, sprite.frameB), sprite.dx);
          lineH_ =
              std::max(lineH_, WrapAdd(GPS.GetGPHeight(sprite.package, sprite.frameB), sprite.dy));
        }
        break;
      }
      if (wordLength + length > kMaxWord) break;
      if (wordLength == 0) word = p;
      wordLength += length;
      wordHasText = wordHasText || c != ' ';
      wordW += cw;
      p += length;
    }

    // A line that holds nothing yet takes an overlong word rather than staying empty.
    const int used = WrapAdd(lineX_, runW_);
    bool overflow = WrapAdd(used, wordW) > width_ && used > 0;
    bool full = run_.size() + wordLength > kMaxRun;
    // Braces end a word, so the word (or sprite) read belongs to the link state now in effect.
    const int link = inLink_ ? linkIndex_ : 0;
    bool other_link = !run_.empty() && link != runLinkNumber_;
    // The pending run is flushed before the new word can join it. In "{a}{b}" the word b arrives
    // with link 2 while the run still holds link 1, so a is emitted first. Only an overflow, a
    // break or the end of the text also ends the line; otherwise the next run goes on to the right
    // of this one.
    if (other_link || haveSprite || overflow || complete || breaks > 0 || full) {
      EmitRun();
      if (overflow || complete || breaks > 0) {
        EndLine(breaks > 1 ? breaks - 1 : 0);
      } else {
        lineX_ = WrapAdd(lineX_, runW_);
        run_.clear();
        runW_ = 0;
      }
    }

    if (wordLength > 0) {
      // Spaces at the start of the text or of a wrapped line are dropped, while those after an
      // explicit break are kept as an indent.
      if (WrapAdd(lineX_, runW_) == 0 && breaks == 0) {
        int length = 0;
        const int space = CharWidth(" ", &length);
        while (wordLength > 0 && *word == ' ') {
          wordW = WrapSub(wordW, space);
          ++word;
          --wordLength;
        }
      }
      if (run_.empty()) runLinkNumber_ = link;
      run_.append(word, wordLength);
      runW_ = WrapAdd(runW_, wordW);
    } else if (haveSprite) {
      GP_Button* button = dialogs_->addGP_Button(nullptr, WrapAdd(WrapAdd(x0_, lineX_), sprite.dx),
                                                 WrapAdd(y_, sprite.dy), sprite.package,
                                                 sprite.frameA, sprite.frameB);
      Bind(button, link);
      line_.push_back(button);
      // wordW contains dx and the width of frameB, so the next item starts at the sprite's right
      // edge.
      lineX_ = WrapAdd(lineX_, wordW);
    }
    maxRight_ = std::max(maxRight_, WrapAdd(x0_, WrapAdd(lineX_, runW_)));
  }
  return true;
}

}  // namespace

// Returns true in every case. Without a string or a box nothing is made; after a malformed sprite
// the widgets made so far stay, but x1 and y1 keep their values.
bool CreateText(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                int commandCount, char** commands, int stringCount, char** strings,
                const char* align) {
  if (stringCount < 1 || box == nullptr) return true;
  Layout layout(browser, box, *x0, *y0, *x1, commandCount, commands, align);
  if (!layout.Run(strings[0])) return true;
  *x1 = layout.MaxRight();
  *y1 = layout.Bottom();
  return true;
}

}  // namespace sxpbrowser
