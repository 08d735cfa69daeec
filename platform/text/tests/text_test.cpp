/*
 * Checks font metrics, drawing, error reports, decoding and blending against the installed DejaVu
 * fonts. Mono is held to exact numbers, while Sans is held to relations between its measurements,
 * such as narrow against wide text. The drawing test renders the same text twice and compares the
 * pixels, which is what guards repeatable layouts.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace platform::text {
namespace {

using display::Rgb;

// A Font can be moved but not copied, so it has to be moved out of the local Result.
Font Open(Face face, int size) {
  auto font = Font::Open(face, size);
  EXPECT_TRUE(font) << font.error();
  return std::move(font.value());
}

TEST(Font, MonoHasOneAdvanceAndExactMetrics) {
  Font font = Open(Face::Mono, 16);
  // Pinned so a change of hinting or rounding shows up here before it moves every layout.
  EXPECT_EQ(font.GetGlyph('M').advance, 10);
  EXPECT_EQ(font.ascent(), 15);
  EXPECT_EQ(font.descent(), 4);
  // Here the line height is exactly ascent plus descent, 15 + 4.
  EXPECT_EQ(font.line_height(), 19);
  // Narrow, wide, blank and accented glyphs all have to share the advance.
  for (char32_t c : std::u32string_view(U"il.WM@ 0_\u00e9")) {
    EXPECT_EQ(font.GetGlyph(c).advance, 10) << static_cast<int>(c);
  }
  // Twelve characters at 10 pixels each.
  EXPECT_EQ(font.Measure(U"Hello, world"), 120);
}

TEST(Font, SansMeasuresProportionallyAndRepeatably) {
  Font font = Open(Face::Sans, 12);
  EXPECT_LT(font.Measure(U"iiii"), font.Measure(U"WWWW"));
  // The second Font starts with an empty cache, so equal widths cannot come from shared glyphs.
  EXPECT_EQ(font.Measure(U"Tarnwell"), Open(Face::Sans, 12).Measure(U"Tarnwell"));
  EXPECT_GT(font.line_height(), 0);
  // The three metrics are rounded up separately, so the sum can exceed the line height by one:
  // 14.3 and 3.3 become 15 + 4 = 19, while 17.6 becomes 18.
  EXPECT_GE(font.line_height(), font.ascent() + font.descent() - 1);
}

TEST(Font, DrawStaysInsideTheLineBoxAndRepeats) {
  Font font = Open(Face::Sans, 14);
  auto draw = [&] {
    display::Framebuffer frame(120, 40, Rgb(255, 255, 255));
    int end = font.Draw(frame, 10, 5, U"Agy\u00c9", Rgb(0, 0, 0));
    EXPECT_EQ(end, 10 + font.Measure(U"Agy\u00c9"));
    return frame;
  };
  display::Framebuffer frame = draw();
  int inked = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      if (frame.Get(x, y) == Rgb(255, 255, 255)) continue;
      ++inked;
      EXPECT_GE(x, 10);
      // Leaves one column for ink that reaches past the last advance.
      EXPECT_LT(x, 10 + font.Measure(U"Agy\u00c9") + 1);
      EXPECT_GE(y, 5 - 1);  // an accent may reach one row above the ascent
      EXPECT_LT(y, 5 + font.line_height());
    }
  }
  // Without this, a Draw that plotted nothing would pass the loop above.
  EXPECT_GT(inked, 40);
  display::Framebuffer again = draw();
  EXPECT_TRUE(std::equal(frame.pixels().begin(), frame.pixels().end(), again.pixels().begin()));
}

TEST(Font, OpenReportsMissingFileAndBadSize) {
  EXPECT_FALSE(Font::OpenFile("/nonexistent/font.ttf", 12));
  // The size is checked before the file is opened, so these two fail whether or not the fonts are
  // installed.
  EXPECT_FALSE(Font::Open(Face::Sans, 0));
  EXPECT_FALSE(Font::Open(Face::Sans, 5000));
  platform::testing::TempDir dir;
  platform::testing::WriteBytes(dir / "junk.ttf", "not a font");
  EXPECT_FALSE(Font::OpenFile(dir / "junk.ttf", 12));
}

// A rejected sequence costs one U+FFFD per byte: ED A0 80 fails as a surrogate at ED, then A0 and
// 80 each fail because neither can be a lead byte.
TEST(Text, DecodesUtf8AndReplacesBadBytes) {
  struct Case {
    std::string_view in;
    std::u32string out;
  } cases[] = {
      {"abc", U"abc"},
      {"\xc3\xa9t\xc3\xa9", U"\u00e9t\u00e9"},
      {"\xe2\x82\xac", U"\u20ac"},
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
      {"a\xff"
       "b",
       U"a\uFFFDb"},
      {"\xc3", U"\uFFFD"},                      // cut short
      {"\xc0\xaf", U"\uFFFD\uFFFD"},            // overlong "/"
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
  EXPECT_EQ(FromLatin1("\xe9t\xe9"), U"\u00e9t\u00e9");
}

// At coverage 0 and 255 the rounding term is lost in the division, so one of the two colours must
// come back unchanged.
TEST(Text, BlendEndsAndMiddle) {
  EXPECT_EQ(Blend(Rgb(10, 20, 30), Rgb(200, 100, 0), 0), Rgb(10, 20, 30));
  EXPECT_EQ(Blend(Rgb(10, 20, 30), Rgb(200, 100, 0), 255), Rgb(200, 100, 0));
  EXPECT_EQ(Blend(Rgb(0, 0, 0), Rgb(255, 255, 255), 128), Rgb(128, 128, 128));
}

}  // namespace
}  // namespace platform::text
