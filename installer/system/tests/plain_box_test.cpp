/*
 * Checks the plain box without opening a window: Measure turns a text into a Layout, Draw paints
 * that layout into a memory framebuffer, and single pixels are compared. The fixture opens the
 * font both steps need, so layout and drawing work from the same metrics.
 */
#include "installer/system/plain_box.h"

#include <gtest/gtest.h>

namespace installer::plain_box {
namespace {

namespace display = platform::display;

class PlainBoxTest : public ::testing::Test {
 protected:
  // The font is opened here and not in a constructor because a fatal failure in SetUp makes
  // GoogleTest skip the test body, which would otherwise use an empty font_.
  void SetUp() override {
    auto font = platform::text::Font::Open(platform::text::Face::Sans, 12);
    ASSERT_TRUE(font.ok()) << font.error();
    font_.emplace(std::move(font).value());
  }
  std::optional<platform::text::Font> font_;
};

TEST_F(PlainBoxTest, LayoutFollowsTheLinesOfTheText) {
  Layout one = Measure(*font_, u"Could not create window\n");
  EXPECT_EQ(one.lines.size(), 1u);  // the appended line break makes no empty line
  Layout two = Measure(*font_, u"Line one\r\nline two\n");
  ASSERT_EQ(two.lines.size(), 2u);
  // The carriage return of "\r\n" is not kept in either neighbouring line.
  EXPECT_EQ(two.lines[1], U"line two");
  EXPECT_GE(two.height, one.height);
  EXPECT_EQ(two.ok_x, (two.width - Layout::kOkWidth) / 2);

  Layout wide = Measure(*font_, std::u16string(400, u'W'));
  // Widths stay between 240 and 900: 400 wide letters stop at the upper end, a single "x" is
  // raised to the lower.
  EXPECT_EQ(wide.width, 900);  // cut at the box's edge rather than grown without end
  EXPECT_EQ(Measure(*font_, u"x").width, 240);
}

TEST_F(PlainBoxTest, DrawsIconTextAndButton) {
  for (BoxIcon icon : {BoxIcon::Error, BoxIcon::Information}) {
    Layout layout = Measure(*font_, u"Cannot open file C:\\Games\\addinstf.bin\n");
    display::Framebuffer frame(layout.width, layout.height);
    Draw(frame, *font_, layout, icon, false);
    // Point (32, 40) lies on the white stem for Information but on plain red for Error; (18, 32)
    // below shows the icon's fill in both cases.
    const display::Pixel centre = frame.Get(16 + 16, 16 + 16 + 8);
    if (icon == BoxIcon::Error)
      EXPECT_EQ(centre, display::Rgb(200, 32, 32));
    else
      EXPECT_EQ(centre, display::Rgb(255, 255, 255));  // the stem of the "i"
    EXPECT_EQ(frame.Get(16 + 2, 16 + 16),
              icon == BoxIcon::Error ? display::Rgb(200, 32, 32) : display::Rgb(40, 80, 200));
    // The scan starts at x = 64, right of the icon, and counts pixels with little red, which is
    // the text's dark ink on a light ground.
    int dark = 0;
    for (int y = 16; y < 32; ++y)
      for (int x = 64; x < layout.width - 16; ++x) dark += display::Red(frame.Get(x, y)) < 100;
    EXPECT_GT(dark, 100);
    // The button's left edge belongs to it, while left edge plus width is already outside.
    EXPECT_TRUE(layout.InOk(layout.ok_x, layout.ok_y));
    EXPECT_FALSE(layout.InOk(layout.ok_x + Layout::kOkWidth, layout.ok_y));
    EXPECT_EQ(frame.Get(layout.ok_x, layout.ok_y), display::Rgb(255, 255, 255));
  }
}

}  // namespace
}  // namespace installer::plain_box
