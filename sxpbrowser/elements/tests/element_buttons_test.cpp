// Buttons, panels, polylines and static tables: the widgets a line makes, where they go, which
// command a click on them leaves pending, and the rectangle the element reports back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sxpbrowser/elements/tests/element_fixture.h"
#include "sxpbrowser/fonts/find_font.h"

namespace sxpbrowser {
namespace {

using Ints = std::vector<int>;

class ButtonElementTest : public testing::ElementTest {
 protected:
  RLCFont* Font(const char* code) { return FindFont(&browser_, code); }
  // Widgets and reported rectangles both become x, y, x1, y1, so either can be compared with the
  // same kind of list.
  static Ints Corners(const SimpleDialog* w) { return {w->x, w->y, w->x1, w->y1}; }
  static Ints Corners(const Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }
  // The unit in which the FitText cases give their widths; they rely on a font whose characters,
  // dots included, are all as wide as "M".
  int CharWidth() {
    int length = 0;
    return GetRLCWidthUNICODE(Font(browser_.font1), "M", &length);
  }
};

TEST_F(ButtonElementTest, StandardButtonSpansTheElementAndEndsWithItsFrame) {
  page_->buttonMode = 1;
  Build("#btn[%B](%b[x:10,y:20,w:100,h:50],{TW|go},Go)");
  auto* button = At<GP_TextButton>(0);
  ASSERT_NE(button, nullptr);
  // Right edges are inclusive: x 10 with w 100 ends at pixel 110, which makes 101 pixels.
  EXPECT_EQ(button->x1 - button->x + 1, 101);
  EXPECT_EQ((Ints{button->package, button->frame}), (Ints{border_, 11}));
  EXPECT_EQ(button->passive_font, Font(browser_.font2));
  // The h:50 of the line is not kept: the bottom follows from the height of the border picture.
  EXPECT_EQ(Corners(Placed("%B")), (Ints{10, 20, 110, 20 + kBorderHeight - 1}));
  Click(button->x + 1, button->y + 1);
  EXPECT_EQ(Pending(), "TW|go");
}

// Without buttonMode 1 the same line makes a limited button, which takes its fonts, frames and
// offset from the page's style rather than from the standard look.
TEST_F(ButtonElementTest, StyleButtonIsALimitedButtonMovedByTheStyle) {
  Build("#btn[%B](%b[x:10,y:20,w:100,h:50],{},Go)");
  auto* button = At<GP_TextButtonLimited>(0);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ((Ints{button->x, button->y, button->package, button->frame, button->active_frame,
                  button->limit, button->text_dy}),
            (Ints{10, 20, border_, 14, 17, 124, -1}));
  EXPECT_EQ(button->passive_font, Font("XXWF"));
  EXPECT_EQ(button->active_font, Font("XXYF"));
  EXPECT_STREQ(button->text, "");  // a line always carries a command, if only an empty one

  Reset();
  // Numbers 3 and 4 of the style move the button and its reported rectangle alike: (10, 20)
  // becomes (13, 16), and the far corner (110, 70) becomes (113, 66).
  page_->buttonStyle.numbers[3] = 3;
  page_->buttonStyle.numbers[4] = -4;
  Build("#btn[%B](%b[x:10,y:20,w:100,h:50],{TW|go},Go)");
  ASSERT_NE(At<GP_TextButtonLimited>(0), nullptr);
  EXPECT_EQ((Ints{At<GP_TextButtonLimited>(0)->x, At<GP_TextButtonLimited>(0)->y}), (Ints{13, 16}));
  EXPECT_EQ(Corners(Placed("%B")), (Ints{13, 16, 113, 66}));
  EXPECT_STREQ(At<GP_TextButtonLimited>(0)->text, "TW|go");
}

// Both kinds of button are left out entirely when their style names a picture that cannot be
// loaded.
TEST_F(ButtonElementTest, ButtonsNeedTheirPicture) {
  std::strcpy(page_->buttonStyle.picture, "missing");
  std::strcpy(page_->sbuttonStyle.picture, "missing");
  Build("#btn(%b[x:0,y:0],{TW|go},Go)#sbtn(%b[x:0,y:0],{TW|go},Go)");
  EXPECT_EQ(Count(), 0);
}

TEST_F(ButtonElementTest, SpriteButtonIsCentredOnTheElement) {
  // In order: the picture's frame 5, the text button's offset (2, 3) from the picture, the
  // element's shift (1, 1) and the width 40 used for centring. The button thus lands at 41 + 2 =
  // 43 and 21 + 3 = 24.
  const short style[6] = {5, 2, 3, 1, 1, 40};
  std::memcpy(page_->sbuttonStyle.numbers, style, sizeof style);
  Build("#sbtn[%S](%b[x:10,y:20,w:100,h:30],{TW|s},Caption)");
  auto* picture = At<GPPicture>(0);
  auto* button = At<GP_TextButton>(1);
  ASSERT_TRUE(picture && button);
  // Moved to (11, 21)-(111, 51); centre 61, less half the style's width 40.
  EXPECT_EQ((Ints{picture->x, picture->y, picture->frame}), (Ints{41, 21, 5}));
  EXPECT_EQ((Ints{button->x, button->y, button->frame}), (Ints{43, 24, 6}));
  EXPECT_STREQ(button->caption, "Caption");
  EXPECT_EQ(Corners(Placed("%S")), (Ints{11, 21, 111, 51}));
  Click(button->x + 1, button->y + 1);
  EXPECT_EQ(Pending(), "TW|s");
}

// Of the five panels only the last is made: 16 and -1 are no valid style numbers, style 4 was
// never defined, and style 3 names a picture that does not exist.
TEST_F(ButtonElementTest, PanelsNeedADefinedStyleWithItsPicture) {
  WriteSized("panel", 12, 4, 4);
  Build(
      "#def_panel(2,panel,1,2,3,4,5,6,7,8,9,10)#def_panel(3,nowhere,1,2,3,4,5,6,7,8,9,10)"
      "#pan(%b[x:0,y:0,w:10,h:10],16)#pan(%b[x:0,y:0,w:10,h:10],-1)"
      "#pan(%b[x:0,y:0,w:10,h:10],4)#pan(%b[x:0,y:0,w:10,h:10],3)"
      "#pan(%b[x:5,y:6,w:10,h:20],2)");
  ASSERT_EQ(Count(), 1);
  auto* border = At<CustomBorder>(0);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(Corners(border), (Ints{5, 6, 15, 26}));
  // The first eight numbers of the definition are the border frames, used for the normal and the
  // active state alike; the ninth and tenth are the two fills.
  EXPECT_EQ(Ints(border->frames, border->frames + 8), (Ints{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Ints(border->active_frames, border->active_frames + 8), (Ints{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ((Ints{border->fill, border->active_fill}), (Ints{9, 10}));
}

TEST_F(ButtonElementTest, CaptionPanelCentresItsCaptionAndRunsItsCommand) {
  WriteSized("panel", 12, 4, 4);
  Build(
      "#def_panel(0,panel,1,2,3,4,5,6,7,8,-1,-1)"
      "#apan(%b[x:20,y:40,w:100,h:31],{TW|panel},0,Title)");
  auto* border = At<CustomBorder>(0);
  auto* caption = At<TextButton>(1);
  ASSERT_TRUE(border && caption);
  const int height = GetRLCHeight(Font(browser_.font1), 'W');
  const int width = GetRLCStrWidth("Title", Font(browser_.font2));
  // The panel runs from 20 to 120 and from 40 to 71, so the caption is centred on x 70, and its y
  // is the middle of the free height less one pixel.
  EXPECT_EQ((Ints{caption->x, caption->y, caption->alignment}),
            (Ints{70 - width / 2, (40 + 71 - height) / 2 - 1, 1}));
  EXPECT_EQ(caption->passive_font, Font(browser_.font2));
  EXPECT_EQ(caption->disabled_font, Font(browser_.font3));
  // The caption takes no clicks itself; the click just inside the panel's corner shows that the
  // command hangs on the border.
  EXPECT_EQ(caption->on_click, nullptr);
  Click(22, 42);
  EXPECT_EQ(Pending(), "TW|panel");
}

// The points (0, 0), (10, 5) and (20, 15) count from the element's corner and give two lines. The
// colour 300 is expected as 44, its low eight bits, and the bottom is 20 + 15 = 35 instead of the
// 120 that h:100 would give.
TEST_F(ButtonElementTest, PolylineDrawsFromPointToPointAndEndsAtItsLowestPoint) {
  Build("#poly[%P](%b[x:10,y:20,w:100,h:100],a,b,300,0,0,10,5,20,15)");
  auto* canvas = At<Canvas>(0);
  ASSERT_NE(canvas, nullptr);
  ASSERT_EQ(canvas->line_count, 2);
  auto line = [&](int i) {
    const Canvas::Line& l = canvas->line_list[i];
    return Ints{l.xa, l.ya, l.xb, l.yb, l.colour};
  };
  EXPECT_EQ(line(0), (Ints{0, 0, 10, 5, 44}));
  EXPECT_EQ(line(1), (Ints{10, 5, 20, 15, 44}));
  EXPECT_EQ(Corners(canvas), (Ints{10, 20, 110, 35}));
  EXPECT_EQ(Corners(Placed("%P")), (Ints{10, 20, 110, 35}));
}

TEST_F(ButtonElementTest, PolylineNeedsTwoPointsAndIgnoresAnOddCoordinate) {
  // After the colour 1 come 0, 0 and 5: one whole point and a lone coordinate, too little for a
  // line.
  Build("#poly(%b[x:0,y:0,w:10,h:10],a,b,1,0,0,5)");
  EXPECT_EQ(Count(), 0);
  Build("#poly[%P](%b[x:0,y:10,w:10,h:10],a,b,1,0,-5,3,-2,9)");
  ASSERT_NE(At<Canvas>(0), nullptr);
  EXPECT_EQ(At<Canvas>(0)->line_count, 1);
  EXPECT_EQ(Placed("%P").y1, 10);  // no point below the top: the element ends there
}

TEST_F(ButtonElementTest, StaticTableFramesItsCellsAndAlignsTheirTexts) {
  WriteSized("panel", 12, 4, 4);
  Build(
      "#def_panel(1,panel,1,2,3,4,5,6,7,8,-1,-1)"
      "#stbl[%T](%b[x:0,y:10,w:200,h:1],{},2,1,50,0,50,2,20,Left,Right,30,Mid)");
  RLCFont* f1 = Font(browser_.font1);
  const int t = GetRLCHeight(f1, 'C');
  const int right_width = GetRLCStrWidth("Right", f1);
  // Four cell frames and three texts, each text right behind its frame; the last cell has a frame
  // only. The columns are 50 percent of 200 wide, and neighbouring frames overlap at their shared
  // edge.
  ASSERT_EQ(Count(), 7);
  EXPECT_EQ(Corners(At<CustomBorder>(0)), (Ints{0, 10, 101, 31}));
  EXPECT_EQ(Corners(At<CustomBorder>(2)), (Ints{100, 10, 201, 31}));
  EXPECT_EQ(Corners(At<CustomBorder>(4)), (Ints{0, 30, 101, 61}));
  EXPECT_EQ(Corners(At<CustomBorder>(6)), (Ints{100, 30, 201, 61}));
  auto* left = At<TextButton>(1);
  auto* right = At<TextButton>(3);
  auto* mid = At<TextButton>(5);
  ASSERT_TRUE(left && right && mid);
  EXPECT_EQ((Ints{left->x, left->y}), (Ints{6, 10 + (20 - t) / 2 - 1}));
  // Texts keep 6 pixels from the cell's side: the left one starts at 6, the right one ends at 200
  // - 6 = 194.
  EXPECT_EQ((Ints{right->x, right->alignment}), (Ints{194 - right_width, 2}));
  EXPECT_EQ((Ints{mid->x, mid->y}), (Ints{6, 30 + (30 - t) / 2 - 1}));
  EXPECT_EQ(left->passive_font, f1);
  // The second row ran out of texts in its second cell: the table ends below it.
  EXPECT_EQ(Corners(Placed("%T")), (Ints{0, 10, 200, 60}));
}

TEST_F(ButtonElementTest, StaticTableLinksTakeTheCommandsInOrder) {
  WriteSized("panel", 12, 4, 4);
  WriteSized("spr", 2, 10, 8);
  Build(
      "#def_panel(1,panel,1,2,3,4,5,6,7,8,-1,-1)"
      "#stbl(%b[x:0,y:0,w:200,h:1],{TW|one}{TW|two},2,1,50,0,50,9,"
      "20,{Go,\"{|spr.gp,2,3,0,1\",20,{More,{Far)");
  RLCFont* f2 = Font(browser_.font2);
  // Row 1: a link, a linked sprite; row 2: a link in a column without alignment, a link left
  // without a command.
  ASSERT_EQ(Count(), 7);
  auto* go = At<TextButton>(1);
  auto* sprite = At<GP_Button>(3);
  auto* more = At<TextButton>(5);
  ASSERT_TRUE(go && sprite && more);
  EXPECT_STREQ(go->message, "Go");
  EXPECT_EQ(go->passive_font, Font(browser_.font3));
  EXPECT_EQ(go->active_font, f2);
  EXPECT_STREQ(go->text, "TW|one");
  // The second column starts at 100. The sprite, 10 by 8, is centred in its cell of 100 by 20,
  // which adds 45 and 6, and its own offset adds 2 and 3.
  EXPECT_EQ((Ints{sprite->x, sprite->y, sprite->frame, sprite->active_frame}),
            (Ints{100 + 2 + 45, 3 + 6, 0, 1}));
  EXPECT_STREQ(sprite->text, "TW|two");
  EXPECT_STREQ(more->message, "More");
  EXPECT_EQ(more->text, nullptr);
  Click(sprite->x + 1, sprite->y + 1);
  EXPECT_EQ(Pending(), "TW|two");
}

TEST_F(ButtonElementTest, StaticTableSpriteCellsThatCannotBeShownStayEmpty) {
  WriteSized("panel", 12, 4, 4);
  // One sprite has no picture to load, one name lacks ".gp", and one reference has no numbers
  // behind its name.
  Build(
      "#def_panel(1,panel,1,2,3,4,5,6,7,8,-1,-1)"
      "#stbl(%b[x:0,y:0,w:100,h:1],{TW|one},1,1,100,0,"
      "10,\"{|nowhere.gp,0,0,0,0\",10,\"|spr,0,0,0,0\",10,|spr.gp)");
  EXPECT_EQ(Count(), 3);  // the three frames only
  // The sprite link that stayed empty took no command: the next link gets the first.
  Reset();
  Build(
      "#def_panel(1,panel,1,2,3,4,5,6,7,8,-1,-1)"
      "#stbl(%b[x:0,y:0,w:100,h:1],{TW|one},1,1,100,0,10,\"{|nowhere.gp,0,0,0,0\",10,{Go)");
  // Two frames, then the text of the second row at index 2, as the first row's cell added nothing.
  ASSERT_EQ(Count(), 3);
  EXPECT_STREQ(At<TextButton>(2)->text, "TW|one");
}

// In turn: a second column without its alignment, a negative column count, style 16 out of range,
// style 2 undefined, and a line that stops after the column count.
TEST_F(ButtonElementTest, StaticTableRefusesBadCountsAndStyles) {
  WriteSized("panel", 12, 4, 4);
  Build(
      "#def_panel(1,panel,1,2,3,4,5,6,7,8,-1,-1)"
      "#stbl(%b[x:0,y:0,w:100],{},2,1,50,0,50)#stbl(%b[x:0,y:0,w:100],{},-1,1,10,a)"
      "#stbl(%b[x:0,y:0,w:100],{},1,16,100,0,10,a)#stbl(%b[x:0,y:0,w:100],{},1,2,100,0,10,a)"
      "#stbl(%b[x:0,y:0,w:100],{},1)");
  EXPECT_EQ(Count(), 0);
}

TEST_F(ButtonElementTest, FitTextEndsLongTextsWithDots) {
  const int cw = CharWidth();
  // Eleven characters in a width of 10 keep seven and gain three dots. In a width of 1 only the
  // dots remain, though they are wider than that, while "abc" stays as it is. The last case holds
  // two-byte characters, which must be counted and cut as whole ones.
  struct Case {
    const char* text;
    int chars;  // the width, in characters
    const char* fitted;
  } cases[] = {
      {"Hello", 5, "Hello"},
      {"abcdefghijk", 10, "abcdefg..."},
      {"abcdefghijk", 4, "a..."},
      {"abcdefghijk", 1, "..."},
      {"abc", 1, "abc"},
      {"\xC3\xA4"
       "bcd\xC3\xA9",
       4, "\xC3\xA4..."},
  };
  for (const Case& c : cases) {
    char text[32];
    // FitText shortens its argument in place, so each case works on a writable copy.
    std::strcpy(text, c.text);
    FitText(text, Font(browser_.font1), c.chars * cw);
    EXPECT_STREQ(text, c.fitted) << c.text << " in " << c.chars;
  }
}

}  // namespace
}  // namespace sxpbrowser
