// The pixel limit and the bitmap layouts every picture reader relies on.
#include "platform/pictures.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"

namespace platform::pictures {
namespace {

using platform::testing::BmpParts;
using platform::testing::MakeBmp;

// A view, not a copy: the string must outlive the span. The layouts made from it hold only
// numbers, so they may outlive both.
std::span<const std::uint8_t> Span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Passes the whole file as the head, so the two sizes the reader checks against always agree.
Result<BitmapLayout> Layout(const std::string& file) {
  return ReadBmpLayout(Span(file), file.size());
}

TEST(PixelLimit, CountsThePicturesPixelsNotItsSides) {
  EXPECT_TRUE(CheckPixelCount(1, 1));
  EXPECT_TRUE(CheckPixelCount(4096, 4096));
  // A side far longer than 4096 is accepted as long as the product stays at the limit.
  EXPECT_TRUE(CheckPixelCount(kMaxPixels, 1));
  EXPECT_FALSE(CheckPixelCount(4096, 4097));
  EXPECT_FALSE(CheckPixelCount(8192, 8192));
  // The true product is 2 to the power 80, which no 64-bit integer holds, so this passes only if
  // the check does not multiply.
  EXPECT_FALSE(CheckPixelCount(std::int64_t{1} << 40, std::int64_t{1} << 40));
  EXPECT_FALSE(CheckPixelCount(0, 5));
  EXPECT_FALSE(CheckPixelCount(5, -1));
  EXPECT_NE(CheckPixelCount(8192, 8192).error().find("8192 x 8192"), std::string::npos);
}

TEST(BmpLayout, PlacesPaletteAndRowsForEveryHeaderSizeAndRowOrder) {
  // One bit per pixel allows two colours, each entry taking 4 bytes.
  const std::string palette(2 * 4, 'p');
  const std::string rows(3 * 4, 'r');  // 3 rows of a 1-bit picture 5 wide
  // The negative heights store the same three rows top row first; the layout must still report a
  // height of 3.
  struct Case {
    std::uint32_t info_size;
    std::int32_t height;
  } cases[] = {{40, 3}, {108, 3}, {124, 3}, {40, -3}, {124, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.info_size << " " << c.height);
    const std::string file = MakeBmp({.info_size = c.info_size,
                                      .width = 5,
                                      .height = c.height,
                                      .bits = 1,
                                      .palette = palette,
                                      .rows = rows});
    auto layout = Layout(file);
    ASSERT_TRUE(layout) << layout.error();
    EXPECT_EQ(layout->width, 5);
    EXPECT_EQ(layout->height, 3);
    EXPECT_EQ(layout->top_down, c.height < 0);
    EXPECT_EQ(layout->palette_offset, 14u + c.info_size);
    EXPECT_EQ(layout->palette_entries, 2);
    // With a 40-byte header this is 14 + 40 + 8 = 62.
    EXPECT_EQ(layout->pixel_offset, 14u + c.info_size + 8);
    EXPECT_EQ(layout->stride, 4u);
    // Bottom-up files store the top row last, after two rows of 4 bytes, hence the 8.
    EXPECT_EQ(layout->RowOffset(0), layout->pixel_offset + (c.height < 0 ? 0 : 8));
  }
  // A palette shorter than the bit count allows, and a gap before the rows.
  auto short_palette = Layout(MakeBmp({.width = 1,
                                       .bits = 8,
                                       .colours_used = 3,
                                       .palette = std::string(12, 'p'),
                                       .rows = "abcd",
                                       .pixel_offset = 100}));
  ASSERT_TRUE(short_palette) << short_palette.error();
  // The header's count wins over the 256 entries that 8 bits would allow.
  EXPECT_EQ(short_palette->palette_entries, 3);
  // Three entries after a 40-byte header end at byte 66. The rows are still expected at 100,
  // because the file header's offset decides and a gap is allowed.
  EXPECT_EQ(short_palette->pixel_offset, 100u);
}

TEST(BmpLayout, RefusesWhatCannotBeReadExactlyAndSaysWhy) {
  const std::string palette(256 * 4, '\0');
  const BmpParts good{
      .width = 4, .height = 2, .bits = 8, .palette = palette, .rows = std::string(8, 'r')};
  // Builds a file from a copy of the accepted parts with just the case's change made, so the
  // refusal can be put down to that change.
  auto with = [&](auto change) {
    BmpParts parts = good;
    change(parts);
    return MakeBmp(parts);
  };
  // `reason` is a piece of the expected error text. It matters because several checks could refuse
  // one file: the cut file keeps 30 bytes, enough for "BM" and the header size, and so must fail
  // as cut short. Rows at byte 54 would start inside a 1024-byte palette that cannot end before
  // byte 1078.
  struct Case {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"run-length 8-bit", with([](BmpParts& p) { p.compression = 1; }), "8-bit run-length"},
      {"run-length 4-bit", with([](BmpParts& p) { p.compression = 2; }), "4-bit run-length"},
      {"bit fields", with([](BmpParts& p) { p.compression = 3; }), "bit-field"},
      {"12-byte core header", with([](BmpParts& p) { p.info_size = 12; }), "12 bytes"},
      {"64-byte header", with([](BmpParts& p) { p.info_size = 64; }), "64 bytes"},
      {"2 bits per pixel", with([](BmpParts& p) { p.bits = 2; }), "2 bits"},
      {"palette of 300", with([](BmpParts& p) { p.colours_used = 300; }), "300 entries"},
      {"rows inside the palette", with([](BmpParts& p) { p.pixel_offset = 54; }), "overlap"},
      {"rows past the end", with([](BmpParts& p) { p.rows.pop_back(); }), "rows end"},
      {"width 0", with([](BmpParts& p) { p.width = 0; }), "no pixels"},
      {"huge", with([](BmpParts& p) { p.width = p.height = 100000; }), "over the limit"},
      {"most negative height", with([](BmpParts& p) { p.height = INT32_MIN; }), "limit"},
      {"not BM", "XM" + MakeBmp(good).substr(2), "BM"},
      {"cut in the header", MakeBmp(good).substr(0, 30), "cut short"},
  };
  for (const Case& c : cases) {
    auto layout = Layout(c.file);
    // Stops the test at an accepted file, since the next line reads the error, which exists only
    // after a refusal.
    ASSERT_FALSE(layout) << c.what;
    EXPECT_NE(layout.error().find(c.reason), std::string::npos) << c.what << ": " << layout.error();
  }
}

// The 14-byte file header is cut off because an icon entry starts at its information header. The
// stored height of 4 stands for two colour rows and two mask rows. A colour row has 8 bits and a
// mask row 2, and both are padded to 4 bytes.
TEST(IconLayout, HalvesTheHeightAndFindsTheMaskAfterTheColourRows) {
  // 2 × 2 at 4 bits: 16 palette entries, colour rows of 4 bytes, mask rows of 4 bytes.
  std::string image = MakeBmp({.width = 2,
                               .height = 4,
                               .bits = 4,
                               .palette = std::string(16 * 4, 'p'),
                               .rows = std::string(2 * 4 + 2 * 4, 'r')})
                          .substr(14);
  auto layout = ReadIconBitmapLayout(Span(image));
  ASSERT_TRUE(layout) << layout.error();
  EXPECT_EQ(layout->height, 2);
  EXPECT_FALSE(layout->top_down);
  EXPECT_EQ(layout->pixel_offset, 40u + 64);
  // The mask starts after the 40-byte header, 64 bytes of palette and 8 bytes of colour rows, at
  // byte 112.
  EXPECT_EQ(layout->mask_offset, 40u + 64 + 8);
  EXPECT_EQ(layout->MaskRowOffset(0), 40u + 64 + 8 + 4);  // the bottom row is stored first
  // The mask ends at byte 120, exactly the size of the entry, so losing one byte must be enough
  // for a refusal.
  image.pop_back();
  EXPECT_FALSE(ReadIconBitmapLayout(Span(image))) << "a mask cut short";
}

}  // namespace
}  // namespace platform::pictures
