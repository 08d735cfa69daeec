#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sxpbrowser/pages/engine_recorder.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using testing::PageTest;
using Calls = std::vector<std::string>;

class BoxTest : public PageTest {
 protected:
  PageBox& Box(int index) { return *page_->boxes[index]; }
  static bool Equal(const Rect& r, int x0, int y0, int x1, int y1) {
    return r.x0 == x0 && r.y0 == y0 && r.x1 == x1 && r.y1 == y1;
  }
};

TEST_F(BoxTest, EmptyBoxIsPlacedInTheWindow) {
  browser_.rect = {200, 100, 999, 799};
  ASSERT_EQ(Parse("#ebox[%a](x:0,y:0,w:100,h:50)"), -1);
  ASSERT_EQ(page_->boxCount, 1);
  EXPECT_STREQ(Box(0).name, "%a");
  EXPECT_TRUE(Equal(Box(0).outerRect, 200, 100, 300, 150));
  EXPECT_TRUE(Equal(Box(0).innerRect, 200, 100, 300, 150));
  EXPECT_EQ(Box(0).flags, 0);
  EXPECT_TRUE(engine::RecordedCalls().empty());
}

TEST_F(BoxTest, FramedBoxHasBorderAndClipRegion) {
  engine::SetPicture("Internet\\pix\\i_bor0", 7);
  ASSERT_EQ(Parse("#box[%main](x:0,y:0,x1:99,y1:99)"), -1);
  EXPECT_TRUE(Equal(Box(0).innerRect, 1, 1, 97, 97));
  EXPECT_EQ(Box(0).flags, kBoxFramed);
  EXPECT_EQ(Box(0).firstScrolled, 0);
  EXPECT_EQ(engine::RecordedCalls(),
            (Calls{"border 0,0,99,99 pic 7 frames 0,1,2,3,7,6,5,4", "clipper 1,1,97,97"}));
}

TEST_F(BoxTest, FramedBoxWithoutPictureHasOnlyItsClipRegion) {
  ASSERT_EQ(Parse("#box[%main](x:0,y:0,x1:99,y1:99)"), -1);
  EXPECT_EQ(engine::RecordedCalls(), (Calls{"clipper 1,1,97,97"}));
}

TEST_F(BoxTest, ScrollBoxWithBorderAndScrollBar) {
  engine::SetPicture("Internet\\pix\\i_bor0", 7);
  engine::SetPicture("Interface\\_Slider", 9);
  ASSERT_EQ(Parse("#def_scroll(Interface\\_Slider,5,2)#sbox[%s](x:0,y:0,x1:199,y1:99)"), -1);
  const PageBox& box = Box(0);
  EXPECT_TRUE(Equal(box.innerRect, 1, 1, 183, 97));  // margins 1, 1, 16, 2
  EXPECT_EQ(box.flags, kBoxScrolling);
  EXPECT_EQ(box.firstScrolled, 4);
  EXPECT_NE(box.scrollBar, nullptr);
  EXPECT_EQ(engine::RecordedCalls(),
            (Calls{"border 0,0,199,99 pic 7 frames 0,8,2,9,7,10,5,4", "clipper 0,0,1023,767",
                   "scrollbar 184,0 h 100 pic 9 last 5 inset 2", "clipper 1,1,183,97"}));
}

TEST_F(BoxTest, ScrollBoxWithoutBorderPictureDoesNotScroll) {
  ASSERT_EQ(Parse("#sbox[%s](x:0,y:0,x1:199,y1:99)"), -1);
  EXPECT_EQ(Box(0).flags, 0);
  EXPECT_EQ(Box(0).firstScrolled, 1);
  EXPECT_EQ(Box(0).scrollBar, nullptr);
  EXPECT_EQ(engine::RecordedCalls(), (Calls{"clipper 1,1,183,97"}));
}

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
