// Rich text layout against the host's fixed font metrics, and cell text drawn into the
// host's screen.
#include "sxpbrowser/elements/element_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/engine.h"
#include "outside/engine_host/engine_host.h"
#include "outside/engine_host/gp_format.h"
#include "platform/testing.h"
#include "sxpbrowser/clip_window.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/elements/element_cell_text.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace sxpbrowser {
namespace {

// Pixels are 16-bit 5-6-5 values: 0xF800 sets only the five red bits and 0x07E0 only the six green
// ones, so the two never compare equal to each other or to black.
constexpr std::uint16_t kRed = 0xF800;
constexpr std::uint16_t kGreen = 0x07E0;

// The part of a laid-out dialog that the tests compare. The defaulted equality covers all four
// fields, so a wrong position or command fails a test just as wrong text does.
struct Widget {
  std::string text;  // a text button's text; "<sprite f>" for a sprite button of frame f
  int x, y;
  std::string command;
  bool operator==(const Widget&) const = default;
};
// gtest finds this by argument-dependent lookup, so a failed comparison prints text, position and
// command instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Widget& w) {
  return out << "{" << w.text << " @" << w.x << "," << w.y << " " << w.command << "}";
}

class RichTextTest : public ::testing::Test {
 protected:
  RichTextTest() : cwd_(dir_.path()) {
    // Both structs are cleared first because FindFont below already reads the browser's current
    // page and font1.
    std::memset(&browser_, 0, sizeof browser_);
    std::memset(&box_, 0, sizeof box_);
    box_.dialogs = engine::NewDialogSet();
    font_ = FindFont(&browser_, browser_.font1);
    int length = 0;
    // Expected x positions are multiples of the width of "M", which works only because every
    // character of this font is equally wide. Lines step by the height of 'y' plus one.
    cw_ = GetRLCWidthUNICODE(font_, "M", &length);
    h0_ = GetRLCHeight(font_, 'y') + 1;
  }
  ~RichTextTest() override { engine::DeleteDialogSet(box_.dialogs); }

  // Lays `text` out at (10, 20) in a box `width` wide; the rectangle comes back in rect_.
  std::vector<Widget> Lay(const std::string& text, int width, const char* align = "l",
                          std::vector<std::string> commands = {}) {
    // CreateText gets the addresses of all four edges and writes the extent of the text back
    // through them. The 999 is only a starting value, so a test that still finds it knows that no
    // extent was written.
    rect_ = {10, 20, 10 + width, 999};
    std::vector<char*> command_texts;
    // These pointers lead into the by-value `commands` strings, which live until Lay returns.
    for (std::string& c : commands) command_texts.push_back(c.data());
    std::string copy = text;
    char* strings[] = {copy.data()};
    CreateText(&browser_, &box_, &rect_.x0, &rect_.y0, &rect_.x1, &rect_.y1,
               static_cast<int>(command_texts.size()), command_texts.data(), 1, strings, align);
    std::vector<Widget> widgets;
    // This walks the whole dialog set, including widgets of earlier layouts, so a test that lays
    // out twice must call CloseDialogs in between.
    for (int i = 0; i < box_.dialogs->widgets.NValues; ++i) {
      SimpleDialog* w = box_.dialogs->widgets[i];
      Widget seen{"", w->x, w->y, w->text ? w->text : ""};
      // The dynamic type decides what is recorded; a widget that is neither a text button nor a
      // sprite button keeps an empty text.
      if (auto* button = dynamic_cast<TextButton*>(w)) seen.text = button->message;
      if (auto* sprite = dynamic_cast<GP_Button*>(w)) {
        seen.text = "<sprite " + std::to_string(sprite->frame) + ">";
      }
      // Checked on every layout: a widget that carries a command must be wired to the shared click
      // handler with this browser as its parameter.
      if (w->text) {
        EXPECT_EQ(w->on_click, OnCommandClick);
        EXPECT_EQ(w->user_param, &browser_);
      }
      widgets.push_back(seen);
    }
    return widgets;
  }

  void WritePicture(const std::string& name, std::vector<engine_host::gp::Frame> frames) {
    platform::testing::WriteBytes(dir_ / (name + ".gp"), engine_host::gp::Encode(frames));
  }
  // The vector constructor with parentheses makes width * height copies of one colour, so Solid(4,
  // 4, kRed) holds 16 red pixels.
  static engine_host::gp::Frame Solid(int width, int height, std::uint16_t colour) {
    return {width, height, std::vector<std::uint16_t>(width * height, colour)};
  }

  // dir_ must stay declared before cwd_: members are constructed in this order, and cwd_ is built
  // from dir_'s path.
  platform::testing::TempDir dir_;
  sxpbrowser::testing::ScopedGameFolder cwd_;
  Browser browser_;
  PageBox box_;
  RLCFont* font_;
  int cw_;
  int h0_;
  Rect rect_;
};

// Eleven characters make the right edge shrink from 1010 to 10 + 11 * cw_.
TEST_F(RichTextTest, OneLineReportsItsExtent) {
  EXPECT_EQ(Lay("Hello world", 1000), (std::vector<Widget>{{"Hello world", 10, 20, ""}}));
  EXPECT_EQ(rect_.x1, 10 + 11 * cw_);
  EXPECT_EQ(rect_.y1, 20 + h0_);
}

// "Hello world" needs 11 characters and the box has 8, so "world" moves down one line. The space
// at the break belongs to neither widget, otherwise "world" would start at 10 + cw_.
TEST_F(RichTextTest, WordsWrapAndDropTheirLeadingSpace) {
  EXPECT_EQ(Lay("Hello world", 8 * cw_),
            (std::vector<Widget>{{"Hello", 10, 20, ""}, {"world", 10, 20 + h0_, ""}}));
  EXPECT_EQ(rect_.y1, 20 + 2 * h0_);
}

TEST_F(RichTextTest, LinksTakeTheirCommands) {
  EXPECT_EQ(
      Lay("a{b}c", 1000, "l", {"TW|open&b.zep"}),
      (std::vector<Widget>{
          {"a", 10, 20, ""}, {"b", 10 + cw_, 20, "TW|open&b.zep"}, {"c", 10 + 2 * cw_, 20, ""}}));
}

// The k-th "{" opens link k, whatever stands between the links.
TEST_F(RichTextTest, LinkKRunsCommandK) {
  struct Case {
    const char* text;
    int width;                                                 // in characters
    std::vector<std::pair<std::string, std::string>> widgets;  // text, command
  };
  // In "{aa bb}{cc}" the first link needs 5 characters where 4 fit, so it splits into two widgets
  // that both run c1. In "x{}{B}" the empty link still uses up c1, so B runs c2.
  const Case cases[] = {
      {"{A}{B}{C}", 100, {{"A", "c1"}, {"B", "c2"}, {"C", "c3"}}},
      {"{one two} x {three}", 100, {{"one two", "c1"}, {" x ", ""}, {"three", "c2"}}},
      {"{A}\n{B}", 100, {{"A", "c1"}, {"B", "c2"}}},
      {"{QONE}{QTWO} {QTHREE}\r\n{QFOUR}",
       100,
       {{"QONE", "c1"}, {"QTWO", "c2"}, {" ", ""}, {"QTHREE", "c3"}, {"QFOUR", "c4"}}},
      {"{aa bb}{cc}", 4, {{"aa", "c1"}, {"bb", "c1"}, {"cc", "c2"}}},
      {"x{}{B}", 100, {{"x", ""}, {"B", "c2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    box_.dialogs->CloseDialogs();
    std::vector<std::pair<std::string, std::string>> seen;
    for (const Widget& w : Lay(c.text, c.width * cw_, "l", {"c1", "c2", "c3", "c4"})) {
      // Widgets with empty text are skipped, so the cases need not say whether an empty link
      // leaves one behind.
      if (!w.text.empty()) seen.emplace_back(w.text, w.command);
    }
    EXPECT_EQ(seen, c.widgets);
  }
}

// Page numbers may be anything; sums wrap instead of overflowing (the sanitizer build aborts
// on signed overflow).
TEST_F(RichTextTest, HugeCoordinatesAndOffsetsWrap) {
  // The offsets in these texts sit at the limits of a 32-bit int, so adding almost any position to
  // them passes the range.
  WritePicture("a", {Solid(4, 4, kRed), Solid(7, 30, kGreen)});
  const std::vector<std::string> texts = {"x|a.gp,2147483647,0,1,1|y", "x|a.gp,0,2147483647,1,1|y",
                                          "x|a.gp,-2147483648,0,1,1|y",
                                          "{x}|a.gp,2147483647,2147483647,0,1|{y}\n\n\nz"};
  for (const char* align : {"l", "c", "r"}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(text + " " + align);
      box_.dialogs->CloseDialogs();
      std::string copy = text;
      char* strings[] = {copy.data()};
      char command[] = "c";
      char* commands[] = {command};
      // The first rectangle is 4000000000 wide, more than an int holds; the second ends at the
      // largest int, so any step to the right or down leaves the range; the third is ordinary.
      for (const Rect& rect :
           {Rect{-2000000000, 0, 2000000000, 10},
            Rect{2147483000, 2147483000, 2147483647, 2147483647}, Rect{10, 20, 1000, 999}}) {
        Rect r = rect;
        // Only success is required. The wrapped positions themselves are not pinned down.
        EXPECT_TRUE(CreateText(&browser_, &box_, &r.x0, &r.y0, &r.x1, &r.y1, 1, commands, 1,
                               strings, align));
      }
    }
  }
}

// With no commands passed, the braces still vanish and split the text at the same positions, but
// "b" gets no command.
TEST_F(RichTextTest, LinksBeyondTheCommandsHaveNone) {
  EXPECT_EQ(Lay("a{b}c", 1000),
            (std::vector<Widget>{
                {"a", 10, 20, ""}, {"b", 10 + cw_, 20, ""}, {"c", 10 + 2 * cw_, 20, ""}}));
}

// Seven characters in a width of three give lines of 3, 3 and 1. In a box half a character wide,
// each line still takes one character, so the layout always moves forward.
TEST_F(RichTextTest, LongWordsBreakBetweenCharacters) {
  EXPECT_EQ(Lay("abcdefg", 3 * cw_),
            (std::vector<Widget>{
                {"abc", 10, 20, ""}, {"def", 10, 20 + h0_, ""}, {"g", 10, 20 + 2 * h0_, ""}}));
  box_.dialogs->CloseDialogs();
  EXPECT_EQ(Lay("ab", cw_ / 2), (std::vector<Widget>{{"a", 10, 20, ""}, {"b", 10, 20 + h0_, ""}}));
}

// A character of several bytes is one character wide and never split; a byte that starts no
// well-formed character is a character of its own.
TEST_F(RichTextTest, CharactersOfSeveralBytesAreMeasuredAndKeptWhole) {
  // The first word is 6 bytes but 5 characters, so the right edge is 10 + 5 * cw_; counting bytes
  // would put it one character further.
  EXPECT_EQ(
      Lay("h\xC3\xA9llo w\xC3\xB6rld", 8 * cw_),
      (std::vector<Widget>{{"h\xC3\xA9llo", 10, 20, ""}, {"w\xC3\xB6rld", 10, 20 + h0_, ""}}));
  EXPECT_EQ(rect_.x1, 10 + 5 * cw_);
  box_.dialogs->CloseDialogs();
  EXPECT_EQ(Lay("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 2 * cw_),
            (std::vector<Widget>{{"\xE2\x82\xAC\xE2\x82\xAC", 10, 20, ""},
                                 {"\xE2\x82\xAC", 10, 20 + h0_, ""}}));
  box_.dialogs->CloseDialogs();
  // 0xE9 announces a longer UTF-8 character, but 'b' cannot continue it, so it counts alone and
  // "a", 0xE9, "b" fill the width of 3. The literal is split because "\xE9b" would be read as one
  // longer hex escape.
  EXPECT_EQ(Lay("a\xE9"
                "b c",
                3 * cw_),
            (std::vector<Widget>{{"a\xE9"
                                  "b",
                                  10, 20, ""},
                                 {"c", 10, 20 + h0_, ""}}));
}

// Each "\r\n" counts as one break, and the empty line between takes a full height without a
// widget. After an explicit break a leading space is kept, unlike after a wrap.
TEST_F(RichTextTest, LineBreaks) {
  EXPECT_EQ(Lay("x\r\n\r\ny", 1000),
            (std::vector<Widget>{{"x", 10, 20, ""}, {"y", 10, 20 + 2 * h0_, ""}}));
  box_.dialogs->CloseDialogs();
  EXPECT_EQ(Lay("x\n y", 1000), (std::vector<Widget>{{"x", 10, 20, ""}, {" y", 10, 20 + h0_, ""}}));
}

TEST_F(RichTextTest, CentredAndRightAlignedLines) {
  std::string text = "xxxx";
  int line = 4 * cw_;
  int box = line + 201;  // the line moves by half of 201, rounded down
  // From a left edge of 10 the line starts at 110 when centred and at 211 when right-aligned. The
  // reported right edge follows the shifted text, so right-aligned it meets the edge of the box.
  EXPECT_EQ(Lay(text, box, "c")[0].x, 10 + 100);
  EXPECT_EQ(rect_.x1, 10 + 100 + line);
  box_.dialogs->CloseDialogs();
  EXPECT_EQ(Lay(text, box, "r")[0].x, 10 + 201);
  EXPECT_EQ(rect_.x1, 10 + box);
}

TEST_F(RichTextTest, InlineSprites) {
  WritePicture("a", {Solid(4, 4, kRed), Solid(7, 30, kGreen)});
  // The button shows frame 0 (4 by 4), yet the room taken is that of the 7 by 30 frame: "y" starts
  // 2 + 7 = 9 pixels after "x", and the height is 1 + 30 = 31.
  EXPECT_EQ(
      Lay("x|a.gp,2,1,0,1|y", 1000),
      (std::vector<Widget>{
          {"x", 10, 20, ""}, {"<sprite 0>", 10 + cw_ + 2, 21, ""}, {"y", 10 + cw_ + 9, 20, ""}}));
  EXPECT_EQ(rect_.y1, 20 + 31);
  box_.dialogs->CloseDialogs();
  // A picture that cannot be found leaves no widget and no gap, and the text on both sides joins
  // into one button.
  EXPECT_EQ(Lay("x|gone.gp,2,1,0,1|y", 1000), (std::vector<Widget>{{"xy", 10, 20, ""}}));
  box_.dialogs->CloseDialogs();
  EXPECT_EQ(Lay("x|plain,y", 1000), (std::vector<Widget>{{"xplain,y", 10, 20, ""}}));
}

// The widgets finished before the bad "|abc" stay, the lone space waiting before it is lost, and
// the rectangle keeps the edges it came with.
TEST_F(RichTextTest, AMalformedSpriteStopsTheElement) {
  EXPECT_EQ(Lay("x {y} |abc", 1000, "l", {"c"}),
            (std::vector<Widget>{{"x ", 10, 20, ""}, {"y", 10 + 2 * cw_, 20, "c"}}));
  EXPECT_EQ(rect_.x1, 10 + 1000);
  EXPECT_EQ(rect_.y1, 999);
}

// Adds a 200 by 100 screen to the layout fixture. The expected pixel positions and clip edges
// below depend on that size.
class CellTextTest : public RichTextTest {
 protected:
  void SetUp() override { engine_host::ResetScreen(200, 100); }
  void TearDown() override { engine_host::ResetScreen(); }
  // Pixels that are not black, and whether all of them lie inside the rectangle.
  int Lit(int x0, int y0, int x1, int y1, bool* outside) {
    // Both edges of the rectangle count as inside, so a cell 8 pixels high at y 30 is checked
    // against 30 to 37.
    int lit = 0;
    *outside = false;
    for (int y = 0; y < RealLy; ++y) {
      for (int x = 0; x < RealLx; ++x) {
        if (ScreenPtr[y * RealLx + x] == 0) continue;
        ++lit;
        if (x < x0 || x > x1 || y < y0 || y > y1) *outside = true;
      }
    }
    return lit;
  }
};

TEST_F(CellTextTest, NeverDrawsOutsideItsRectangle) {
  // The 30 by 30 frames are larger than the cell, which is 21 by 8 pixels, so drawing them without
  // clipping would spill over its edges.
  WritePicture("s", {Solid(30, 30, kRed), Solid(30, 30, kGreen)});
  bool outside = true;
  DrawCellText(&browser_, 40, 30, 60, 8, &WhiteFont,
               "a very long cell text\\p{s,-5,-5,0,1}more text", false);
  // Some pixels must be lit, or a call that draws nothing would pass. `outside` starts true, so
  // only Lit can clear it.
  EXPECT_GT(Lit(40, 30, 60, 37, &outside), 0);
  EXPECT_FALSE(outside);
  // The clip window is back as it was.
  int x0, y0, x1, y1;
  g_GetWindParam(&x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 199);
  // A rectangle that lies outside the clip window draws nothing at all.
  engine_host::ClearScreen(0);
  // The cell starts at x 100, beyond the clip edge at 50, so the two share no pixel.
  g_SetWindParam(0, 0, 50, 50);
  DrawCellText(&browser_, 100, 60, 150, 10, &WhiteFont, "text", false);
  EXPECT_EQ(Lit(0, 0, 199, 99, &outside), 0);
}

TEST_F(CellTextTest, HighlightChoosesTheSpriteFrame) {
  WritePicture("h", {Solid(6, 6, kRed), Solid(6, 6, kGreen)});
  auto count = [](std::uint16_t colour) {
    int found = 0;
    for (int i = 0; i < RealLx * RealLy; ++i) found += ScreenPtr[i] == colour;
    return found;
  };
  // Of the frame numbers 0 and 1 at the end, the highlighted cell draws the first (red) and the
  // plain cell the second (green). A whole 6 by 6 frame is 36 pixels.
  DrawCellText(&browser_, 0, 10, 199, 20, &WhiteFont, "\\p{h,0,2,0,1}", true);
  EXPECT_EQ(count(kRed), 36);
  EXPECT_EQ(count(kGreen), 0);
  // Without clearing, the 36 red pixels of the first drawing could still be counted after the
  // second.
  engine_host::ClearScreen(0);
  DrawCellText(&browser_, 0, 10, 199, 20, &WhiteFont, "\\p{h,0,2,0,1}", false);
  EXPECT_EQ(count(kGreen), 36);
  EXPECT_EQ(count(kRed), 0);
}

TEST(ClipWindowTest, EmptyIntersectionDrawsNothing) {
  engine_host::ResetScreen(100, 100);
  ClipWindow saved = SaveClipWindow();
  IntersectClipWindow(10, 10, 20, 20);
  int x0, y0, x1, y1;
  g_GetWindParam(&x0, &y0, &x1, &y1);
  EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{10, 10, 20, 20}));
  // Across, 10 to 20 and 30 to 40 do not meet, which must leave the right edge below the left one;
  // down, 10 to 20 and 0 to 15 share 10 to 15.
  IntersectClipWindow(30, 0, 40, 15);
  g_GetWindParam(&x0, &y0, &x1, &y1);
  EXPECT_LT(x1, x0);
  EXPECT_EQ((std::vector<int>{y0, y1}), (std::vector<int>{10, 15}));
  RestoreClipWindow(saved);
  g_GetWindParam(&x0, &y0, &x1, &y1);
  EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{0, 0, 99, 99}));
  engine_host::ResetScreen();
}

}  // namespace
}  // namespace sxpbrowser
