/*
 * Checks that a UiFont builds its glyph atlas, measures and wraps strings, and draws them on the
 * shared screen. CreateFrom takes sizes and coverage from a rasterizer, here mostly one with fixed
 * metrics, so that positions can be worked out by hand. The atlas and glyph rectangles it leaves
 * behind serve StringWidth, WrapLines and DrawString, so it has to run before they give useful
 * results. One test uses a system font instead and checks only loose bounds.
 */
#include "installer/toolkit/ui_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/toolkit/font_charset.h"
#include "installer/toolkit/testing/fixed_metric_rasterizer.h"
#include "installer/toolkit/tests/screen_fixture.h"

namespace installer::toolkit {
namespace {

using testing::Bgr;
using testing::FixedMetricRasterizer;
using testing::ScreenTest;

// Not quite full: each channel is 255 / 256, which becomes 255 again in the atlas.
const UiColor kWhite = UiColor::FromBytes(255, 255, 255, 255);

// Each expected value is a fraction over 256 that a float holds exactly, for example 204 / 256 =
// 0.796875, so plain equality is enough.
TEST(UiColor, BytesAreDividedBy256) {
  const UiColor c = UiColor::FromBytes(255, 0, 128, 204);
  EXPECT_EQ(c.red, 0.99609375f);
  EXPECT_EQ(c.green, 0.0f);
  EXPECT_EQ(c.blue, 0.5f);
  EXPECT_EQ(c.alpha, 0.796875f);
}

// Glyph y counts from the bottom of the 256-pixel atlas and names the glyph's lowest line. The top
// row is therefore at 256 - 12 = 244 and the next at 231. The 23rd cell starts at 22 * 11 = 242
// and ends at 252; another would run to 263.
TEST(UiFont, AtlasLaysCharactersOutInRowsFromTheTop) {
  FixedMetricRasterizer rasterizer(10, 12);
  UiFont font;
  font.CreateFrom(rasterizer, kWhite);
  EXPECT_EQ(font.atlas().width(), 256);
  EXPECT_EQ(font.atlas().format(), kFormatBgra);
  EXPECT_EQ(font.line_height(), 12);
  // 23 cells of 10 + 1 fit in a row of 256; the 24th starts the next row 13 lower.
  EXPECT_EQ(font.glyph(32), (UiGlyph{0, 256 - 12, 10, 12}));
  EXPECT_EQ(font.glyph(33), (UiGlyph{11, 256 - 12, 10, 12}));
  EXPECT_EQ(font.glyph(32 + 22), (UiGlyph{242, 256 - 12, 10, 12}));
  EXPECT_EQ(font.glyph(32 + 23), (UiGlyph{0, 256 - 12 - 13, 10, 12}));
}

TEST(UiFont, AtlasHasHardEdgesInTheFontColour) {
  // Coverage 15 is background, 16 is ink.
  class TwoShades : public GlyphRasterizer {
   public:
    // One line high, so the glyph's y addresses its single row and the two pixels sit side by
    // side.
    GlyphExtent Measure(std::uint8_t) override { return {2, 1}; }
    void Render(std::uint8_t code, int x, int y, CoverageSurface& s) override {
      if (code != 'A') return;
      s.pixels[y * s.width + x] = 15;
      s.pixels[y * s.width + x + 1] = 16;
    }
  } rasterizer;
  UiFont font;
  font.CreateFrom(rasterizer, UiColor::FromBytes(0xd3, 0xcb, 0xc0, 0xcc));
  const UiGlyph& a = font.glyph('A');
  const std::uint8_t* faint = font.atlas().PixelAddress(a.x, a.y);
  const std::uint8_t* ink = font.atlas().PixelAddress(a.x + 1, a.y);
  EXPECT_EQ(std::vector<int>(faint, faint + 4), (std::vector<int>{0, 0, 0, 0}));
  // Memory order is blue, green, red, alpha. Ink takes all four from the font colour and nothing
  // from its coverage, so there are no soft edges.
  EXPECT_EQ(std::vector<int>(ink, ink + 4), (std::vector<int>{0xc0, 0xcb, 0xd3, 0xcc}));
}

// 1.0 * 256 is one more than a byte holds, so the value has to stop at 255; wrapping round would
// turn white into black.
TEST(UiFont, FullColourStaysFull) {
  FixedMetricRasterizer rasterizer(2, 2);
  UiFont font;
  font.CreateFrom(rasterizer, UiColor(1.0f, 1.0f, 1.0f, 1.0f));
  const std::uint8_t* p = font.atlas().PixelAddress(font.glyph('x').x, font.glyph('x').y);
  EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 255, 255, 255}));
}

TEST(UiFont, StringWidthSkipsControlCharacters) {
  FixedMetricRasterizer rasterizer(10, 12);
  rasterizer.SetWidth('b', 7);
  rasterizer.SetWidth(182, 9);
  UiFont font;
  font.CreateFrom(rasterizer, kWhite);
  EXPECT_EQ(font.StringWidth("a\tb"), 17);
  // The limit counts characters of the text, including those without width: "a" and the tab use up
  // both.
  EXPECT_EQ(font.StringWidth("a\tb", 2), 10);
  // A limit beyond the end of the text is harmless and measures the whole string.
  EXPECT_EQ(font.StringWidth("ab", 99), 17);
  EXPECT_EQ(font.StringWidth("\xb6"), 9) << "182 measures with its own glyph";
  EXPECT_EQ(font.StringWidth(""), 0);
  // Without glyphs every string measures 0.
  UiFont never_created;
  EXPECT_EQ(never_created.StringWidth("abc"), 0);
}

// `counts` holds the number of characters on each line, and is empty when no line is produced.
struct WrapCase {
  const char* name;
  std::string text;
  int box_width;
  std::vector<int> counts;
};

// A chunk runs up to and including its separators. It moves to a new line when the line's width
// with it plus 50 reaches the box: "ab cd" gives 50 + 50 = 100, which breaks at 100 but not at
// 101. If the very first chunk is too wide, it still moves and leaves an empty line before it,
// hence {0, 13, 2}.
TEST(UiFont, WrapLinesPlacesWholeChunks) {
  FixedMetricRasterizer rasterizer(10, 12);  // every character 10 pixels wide
  UiFont font;
  font.CreateFrom(rasterizer, kWhite);
  const std::vector<WrapCase> cases = {
      {"empty text", "", 200, {}},
      {"two blanks", "  ", 200, {2}},
      {"fits", "hello world", 200, {11}},
      {"second chunk wraps", "hello world", 150, {6, 5}},
      {"wide first chunk", "abcdefghijkl mn", 150, {0, 13, 2}},
      {"line feed does not end a line", "ab\ncd", 200, {5}},
      {"every separator", "a,b.c!d?e-f:g;h i\tj\rk", 400, {21}},
      {"separators stay with their chunk", "ab, cd", 91, {4, 2}},
      {"equal to the box breaks", "ab cd", 100, {3, 2}},
      {"just below the box stays", "ab cd", 101, {5}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UiLine> lines;
    // The box sits at (7, 9), yet the lines report x 0: they are relative to the box.
    font.WrapLines(UiRect{7, 9, c.box_width, 50}, c.text, lines);
    std::vector<int> counts;
    for (const UiLine& line : lines) {
      EXPECT_EQ(line.x, 0);
      counts.push_back(line.count);
    }
    EXPECT_EQ(counts, c.counts);
  }
}

// Character sets 0 and 1 share a code page. Byte 0xC0 is a Cyrillic letter under 204 but would be
// a Latin one in 1252.
TEST(FontCharset, CharacterSetsPickTheirCodePage) {
  EXPECT_EQ(CharsetCodePage(238), 1250);
  EXPECT_EQ(CharsetCodePage(204), 1251);
  EXPECT_EQ(CharsetCodePage(0), 1252);
  EXPECT_EQ(CharsetCodePage(1), 1252);
  EXPECT_EQ(CharsetCharacters(238)[0x8A], U'\u0160');
  EXPECT_EQ(CharsetCharacters(204)[0xC0], U'\u0410');
  EXPECT_EQ(CharsetCharacters(0)[0xE9], U'\u00E9');
  EXPECT_EQ(CharsetCharacters(0)['A'], U'A');
}

class UiFontDrawing : public ScreenTest {};

// The rasterizer's cells are solid, so a string shows as a block: "a" covers x 5 to 8, "b" 9 to
// 12, and both cover rows 3 to 8. The black probes sit one pixel outside it.
TEST_F(UiFontDrawing, DrawStringPutsGlyphsSideBySide) {
  FixedMetricRasterizer rasterizer(4, 6);
  rasterizer.SetWidth(' ', 3);
  rasterizer.SetWidth(182, 9);
  UiFont font;
  font.CreateFrom(rasterizer, kWhite);
  font.DrawString(5, 3, "a\tb");
  const Bgr ink{254, 254, 254};  // (0 * 1 + 255 * 255) >> 8
  const Bgr none{0, 0, 0};
  EXPECT_EQ(Screen(5, 3), ink);
  EXPECT_EQ(Screen(12, 8), ink) << "the tab takes no room";
  EXPECT_EQ(Screen(13, 3), none);
  EXPECT_EQ(Screen(5, 2), none);
  EXPECT_EQ(Screen(5, 9), none);

  // 182 draws as a blank and advances by the blank's width.
  font.DrawString(100, 50, "\xb6x");
  // The blank's own cell is solid here too, so ink at 102 shows the blank's glyph in use.
  // StringWidth would count 9 for this character, while drawing moves on by 3.
  EXPECT_EQ(Screen(102, 50), ink);
  EXPECT_EQ(Screen(103, 50), ink) << "x follows at 100 + 3";
  EXPECT_EQ(Screen(106, 50), ink);
  EXPECT_EQ(Screen(107, 50), none);
}

TEST_F(UiFontDrawing, SystemFontRendersInsideItsAtlas) {
  UiFont font;
  ASSERT_TRUE(font.Create("Arial", 8, kWhite, false));
  EXPECT_GT(font.line_height(), 8);
  // An int, because an 8-bit counter would wrap from 255 to 0 and the loop would not end.
  for (int code = 32; code <= 255; ++code) {
    const UiGlyph& g = font.glyph(static_cast<std::uint8_t>(code));
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0) << code;
    EXPECT_LE(g.x + g.width, 256);
    EXPECT_LE(g.y + g.height, 256);
  }
  EXPECT_GT(font.StringWidth("W"), font.StringWidth("i"));
  font.DrawString(10, 10, "Castellan");
  // Glyph shapes depend on the installed font, so this asks only that a fair number of pixels are
  // lit.
  int ink = 0;
  for (int y = 10; y < 10 + font.line_height(); ++y) {
    for (int x = 10; x < 10 + font.StringWidth("Castellan"); ++x) {
      if (Screen(x, y) != Bgr{0, 0, 0}) ++ink;
    }
  }
  EXPECT_GT(ink, 20);
}

}  // namespace
}  // namespace installer::toolkit
