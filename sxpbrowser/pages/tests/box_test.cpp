/*
 * Parses short page texts that declare a box and checks the rectangles, flags and widgets that
 * result. Parse gives -1 for accepted text and otherwise the offset of the error, so the tests
 * assert it before they look at Box(0). Widgets turns the box's widget list into lines of text in
 * list order, so that one comparison covers kind, position and order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/engine.h"
#include "platform/testing.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using testing::PageTest;
using Texts = std::vector<std::string>;

class BoxTest : public PageTest {
 protected:
  PageBox& Box(int index) { return *page_->boxes[index]; }
  static bool Equal(const Rect& r, int x0, int y0, int x1, int y1) {
    return r.x0 == x0 && r.y0 == y0 && r.x1 == x1 && r.y1 == y1;
  }
  // The widgets the box made itself, one line each.
  Texts Widgets(int index) {
    Texts lines;
    dynarray<SimpleDialog*>& widgets = Box(index).dialogs->widgets;
    for (int i = 0; i < widgets.NValues; ++i) {
      SimpleDialog* w = widgets[i];
      char line[200];
      if (auto* border = dynamic_cast<CustomBorder*>(w)) {
        const int* f = border->frames;
        std::snprintf(line, sizeof line, "border %d,%d,%d,%d pic %d frames %d,%d,%d,%d,%d,%d,%d,%d",
                      w->x, w->y, w->x1, w->y1, border->package, f[0], f[1], f[2], f[3], f[4], f[5],
                      f[6], f[7]);
      } else if (auto* bar = dynamic_cast<VScrollBar*>(w)) {
        std::snprintf(line, sizeof line, "scrollbar %d,%d pic %d frame %d range %d margin %d", w->x,
                      w->y, bar->package, bar->frame, bar->max_value, bar->track_margin);
      } else if (dynamic_cast<Clipper*>(w) != nullptr) {
        std::snprintf(line, sizeof line, "clipper %d,%d,%d,%d", w->x, w->y, w->x1, w->y1);
      } else {
        // A widget of another kind still takes a line, so an unexpected one makes the comparison
        // fail.
        std::snprintf(line, sizeof line, "other");
      }
      lines.emplace_back(line);
    }
    return lines;
  }
  // Must spell a border exactly as Widgets does, since the two strings are compared.
  static std::string Border(const char* rect, int picture, const char* frames) {
    return std::string("border ") + rect + " pic " + std::to_string(picture) + " frames " + frames;
  }
};

TEST_F(BoxTest, EmptyBoxIsPlacedInTheWindow) {
  // The window starts at 200,100, so a box at 0,0 with w 100 and h 50 spans columns 200 to 300 and
  // rows 100 to 150.
  browser_.rect = {200, 100, 999, 799};
  ASSERT_EQ(Parse("#ebox[%a](x:0,y:0,w:100,h:50)"), -1);
  ASSERT_EQ(page_->boxCount, 1);
  EXPECT_STREQ(Box(0).name, "%a");
  EXPECT_TRUE(Equal(Box(0).outerRect, 200, 100, 300, 150));
  EXPECT_TRUE(Equal(Box(0).innerRect, 200, 100, 300, 150));
  EXPECT_EQ(Box(0).flags, 0);
  EXPECT_TRUE(Widgets(0).empty());
}

TEST_F(BoxTest, FramedBoxHasBorderAndClipRegion) {
  // The page text has no #def_box, so the border is the one the style defaults name when the skin
  // is neither 1 nor 2.
  int picture = WritePicture("Internet\\pix\\i_bor0");
  ASSERT_GE(picture, 0);
  ASSERT_EQ(Parse("#box[%main](x:0,y:0,x1:99,y1:99)"), -1);
  // The default margins are 1, 1, 2, 2, so the right and bottom edges are 99 - 2 = 97.
  EXPECT_TRUE(Equal(Box(0).innerRect, 1, 1, 97, 97));
  EXPECT_EQ(Box(0).flags, kBoxFramed);
  EXPECT_EQ(Box(0).firstScrolled, 0);
  EXPECT_EQ(Widgets(0),
            (Texts{Border("0,0,99,99", picture, "0,1,2,3,7,6,5,4"), "clipper 1,1,97,97"}));
}

TEST_F(BoxTest, FramedBoxWithoutPictureHasOnlyItsClipRegion) {
  // The numbers repeat the defaults, so only the picture differs; the margins still shape the clip
  // region.
  ASSERT_EQ(Parse("#def_box(no\\such,0,1,2,3,7,6,5,4,1,1,2,2)#box[%main](x:0,y:0,x1:99,y1:99)"),
            -1);
  EXPECT_EQ(Widgets(0), (Texts{"clipper 1,1,97,97"}));
}

TEST_F(BoxTest, ScrollBoxWithBorderAndScrollBar) {
  int border = WritePicture("Internet\\pix\\i_bor0");
  int slider = WritePicture("Interface\\_Slider");
  ASSERT_EQ(Parse("#def_scroll(Interface\\_Slider,5,2)#sbox[%s](x:0,y:0,x1:199,y1:99)"), -1);
  const PageBox& box = Box(0);
  EXPECT_TRUE(Equal(box.innerRect, 1, 1, 183, 97));  // margins 1, 1, 16, 2
  EXPECT_EQ(box.flags, kBoxScrolling);
  // Equals the number of widgets the box made itself, the four listed below.
  EXPECT_EQ(box.firstScrolled, 4);
  EXPECT_NE(box.scrollBar, nullptr);
  // The scroll bar's place follows from the inner rectangle and the default offsets 1 and -1: x is
  // 183 + 1 = 184 and y is 1 - 1 = 0.
  EXPECT_EQ(Widgets(0),
            (Texts{Border("0,0,199,99", border, "0,8,2,9,7,10,5,4"), "clipper 0,0,1023,767",
                   "scrollbar 184,0 pic " + std::to_string(slider) + " frame 5 range 0 margin 4",
                   "clipper 1,1,183,97"}));
}

TEST_F(BoxTest, ScrollBoxWithoutBorderPictureDoesNotScroll) {
  ASSERT_EQ(Parse("#def_sbox(no\\such,0,8,2,9,7,10,5,4,1,1,16,2,1,-1,3)"
                  "#sbox[%s](x:0,y:0,x1:199,y1:99)"),
            -1);
  EXPECT_EQ(Box(0).flags, 0);
  // The clip region is the only widget made, hence 1; its right edge still has the margin taken
  // off, 199 - 16 = 183.
  EXPECT_EQ(Box(0).firstScrolled, 1);
  EXPECT_EQ(Box(0).scrollBar, nullptr);
  EXPECT_EQ(Widgets(0), (Texts{"clipper 1,1,183,97"}));
}

// An offset points at the character where reading failed: 4 is the "(" met instead of "[", and 9
// the "m" met instead of "%". For a name that is too long it is the start of the name, and for
// "#ebox[" the end of the text.
TEST_F(BoxTest, ErrorOffsets) {
  struct Case {
    const char* text;
    int offset;
  } cases[] = {
      {"#box(x:0)", 4},                    // no "["
      {"ab #sbox[main](x:0)", 9},          // no "%"
      {"#ebox[%abcdefghijklmn](x:0)", 6},  // 15 characters with the "%"
      {"#ebox[%abcdefghijklm](x:0)", -1},  // 14 are fine
      {"#ebox[", 6},
      {"#ebox[%a", -1},  // cut off: nothing is read past the end
      {"#ebox[%a]", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.offset) << c.text;
}

}  // namespace
}  // namespace sxpbrowser
