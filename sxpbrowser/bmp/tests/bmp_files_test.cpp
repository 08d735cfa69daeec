// BMP pictures: exact bytes written, the rows and palettes read back, files refused, and the
// enlarging sampler.
#include "sxpbrowser/bmp/bmp_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/heap.h"
#include "platform/testing.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace sxpbrowser::bmp {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Read and Write go through dir_, while the tests hand bare names such as a.bmp to the functions
// under test. Both must therefore resolve to the same folder.
class BmpFilesTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& name) { return platform::testing::ReadBytes(dir_ / name); }
  void Write(const std::string& name, const std::string& bytes) {
    platform::testing::WriteBytes(dir_ / name, bytes);
  }
  // The pixels of a read block as a vector; the block is freed.
  static Bytes Take(std::uint8_t* block, int size) {
    // The copy is made before the free, so a comparison that fails afterwards leaks nothing. The
    // size must not exceed what the reader allocated: width × height × bytes per pixel, plus 4 for
    // a ReadBmp8Sized block.
    Bytes bytes(block, block + size);
    _ExFree(block);
    return bytes;
  }

  // Declared before cwd_, which is built from its path. Members are destroyed in reverse order, so
  // cwd_ goes first while the folder object still exists.
  platform::testing::TempDir dir_;
  sxpbrowser::testing::ScopedGameFolder cwd_{dir_.path()};
};

TEST_F(BmpFilesTest, EightBitFileHasHeaderPaletteAndPaddedRowsBottomFirst) {
  std::uint8_t palette[768] = {10, 20, 30};  // entry 0: red 10, green 20, blue 30
  const Bytes pixels = {1, 2, 3, 4, 5, 6};   // 3 × 2, top row first
  ASSERT_TRUE(WriteBmp8("a.bmp", 3, 2, pixels.data(), palette));

  std::string file = Read("a.bmp");
  // 54 header bytes + 1024 palette bytes + 2 rows of 4, as each 3-byte row is padded to 4, gives
  // 1086.
  ASSERT_EQ(file.size(), 1086u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(Get32(file, 2), 1086u);
  EXPECT_EQ(Get32(file, 6), 0u);  // both reserved words
  EXPECT_EQ(Get32(file, 10), 1078u);
  EXPECT_EQ(Get32(file, 14), 40u);
  EXPECT_EQ(Get32(file, 18), 3u);
  EXPECT_EQ(Get32(file, 22), 2u);
  EXPECT_EQ(Get32(file, 26), 1u | (8u << 16));  // planes, bits per pixel
  for (std::size_t at = 30; at < 54; at += 4) EXPECT_EQ(Get32(file, at), 0u) << at;
  // The palette goes in as red, green, blue and is stored as blue, green, red, 0, so 10, 20, 30
  // becomes 1E 14 0A 00. The explicit length 8 is needed because the string would otherwise end at
  // its first zero byte.
  EXPECT_EQ(file.substr(54, 8), std::string("\x1E\x14\x0A\0\0\0\0\0", 8));
  // The bottom row 4 5 6 comes first, each row followed by one zero of padding.
  EXPECT_EQ(file.substr(1078), std::string("\4\5\6\0\1\2\3\0", 8));
}

TEST_F(BmpFilesTest, EightBitRowsAndPaletteReadBack) {
  std::uint8_t palette[768];
  // Steps of 7, wrapped to 8 bits, give the three colours of an entry different values, so a
  // swapped red and blue would show.
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  Bytes pixels(5 * 3);  // 5 wide: a stride of 8
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(100 + i);
  ASSERT_TRUE(WriteBmp8("p.bmp", 5, 3, pixels.data(), palette));

  BmpHeader header;
  std::uint8_t* read = nullptr;
  std::uint8_t back[768];
  ASSERT_TRUE(ReadBmp8Palette("p.bmp", &header, &read, back));
  // EXPECT_EQ takes its arguments by reference, and width lies at the unaligned offset 18 of the
  // packed header. The cast passes an ordinary int copy instead.
  EXPECT_EQ(static_cast<int>(header.width), 5);
  EXPECT_EQ(static_cast<int>(header.height), 3);
  EXPECT_EQ(Take(read, 15), pixels);
  for (int i = 0; i < 256; ++i) {  // blue, green, red: the file's order
    ASSERT_EQ(back[i * 3], palette[i * 3 + 2]) << i;
    ASSERT_EQ(back[i * 3 + 1], palette[i * 3 + 1]) << i;
    ASSERT_EQ(back[i * 3 + 2], palette[i * 3]) << i;
  }
  ASSERT_TRUE(ReadBmp8("p.bmp", &header, &read));
  EXPECT_EQ(Take(read, 15), pixels);
}

// Every layout the readers accept, each read back to the same pixels: the longer headers, rows
// stored top first, a short palette and a gap before the rows. The 2 × 2 picture is 1 2 / 3 4
// (8 bits) or two blue-green-red pixels a row (24 bits).
TEST_F(BmpFilesTest, ReadersPlacePaletteAndRowsWhereTheFileSays) {
  using platform::testing::BmpParts;
  const std::string palette8 = std::string("\x0A\x14\x1E\0", 4) + std::string(255 * 4, '\0');
  const std::string bottom_up8("\3\4\0\0\1\2\0\0", 8), top_down8("\1\2\0\0\3\4\0\0", 8);
  // Two 24-bit pixels take 6 bytes, padded to 8. Bottom-up cases store row_b + row_a and top-down
  // ones row_a + row_b, so both must read back as 1 to 12.
  const std::string row_a("\1\2\3\4\5\6\0\0", 8), row_b("\7\x08\x09\x0A\x0B\x0C\0\0", 8);
  struct Case {
    const char* what;
    BmpParts parts;
  } cases[] = {
      {"40-byte header",
       {.width = 2, .height = 2, .bits = 8, .palette = palette8, .rows = bottom_up8}},
      {"108-byte header",
       {.info_size = 108,
        .width = 2,
        .height = 2,
        .bits = 8,
        .palette = palette8,
        .rows = bottom_up8}},
      {"124-byte header, top down",
       {.info_size = 124,
        .width = 2,
        .height = -2,
        .bits = 8,
        .palette = palette8,
        .rows = top_down8}},
      {"two-entry palette, a gap before the rows",
       {.width = 2,
        .height = 2,
        .bits = 8,
        .colours_used = 2,
        .palette = palette8.substr(0, 8),
        .rows = bottom_up8,
        .pixel_offset = 200}},
      {"24 bits, 124-byte header",
       {.info_size = 124, .width = 2, .height = 2, .bits = 24, .rows = row_b + row_a}},
      {"24 bits, top down", {.width = 2, .height = -2, .bits = 24, .rows = row_a + row_b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("l.bmp", platform::testing::MakeBmp(c.parts));
    BmpHeader header;
    std::uint8_t* read = nullptr;
    if (c.parts.bits == 24) {
      ASSERT_TRUE(ReadBmp24("l.bmp", &header, &read));
      EXPECT_EQ(static_cast<int>(header.height), 2);
      EXPECT_EQ(Take(read, 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
      continue;
    }
    std::uint8_t back[768];
    // Filled with a non-zero pattern so that the zeros expected below can only come from the
    // reader.
    std::memset(back, 0xEE, sizeof back);
    ASSERT_TRUE(ReadBmp8Palette("l.bmp", &header, &read, back));
    EXPECT_EQ(static_cast<int>(header.width), 2);
    EXPECT_EQ(static_cast<int>(header.height), 2) << "a top-down file's height comes back positive";
    EXPECT_EQ(Take(read, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(back, back + 6), (Bytes{10, 20, 30, 0, 0, 0}));
    EXPECT_EQ(Bytes(back + 6, back + 768), Bytes(762, 0)) << "entries the file lacks are 0";
    ASSERT_TRUE(ReadBmp8("l.bmp", &header, &read));
    EXPECT_EQ(Take(read, 4), (Bytes{1, 2, 3, 4}));
    std::uint8_t* block = nullptr;
    ASSERT_TRUE(ReadBmp8Sized("l.bmp", &block));
    // Width 2 and height 2 as little-endian 16-bit values fill the first 4 bytes, and the unpadded
    // rows follow.
    EXPECT_EQ(Take(block, 8), (Bytes{2, 0, 2, 0, 1, 2, 3, 4}));
  }
}

TEST_F(BmpFilesTest, TwentyFourBitRowsAndGrey) {
  const Bytes pixels = {10, 20, 30, 1, 1, 2};  // 1 wide, 2 high: a stride of 4
  ASSERT_TRUE(WriteBmp24("c.bmp", 1, 2, pixels.data()));
  std::string file = Read("c.bmp");
  ASSERT_EQ(file.size(), 54u + 2 * 4);
  EXPECT_EQ(Get32(file, 10), 54u);
  EXPECT_EQ(file.substr(54), std::string("\1\1\2\0\x0A\x14\x1E\0", 8));

  BmpHeader header;
  std::uint8_t* read = nullptr;
  ASSERT_TRUE(ReadBmp24("c.bmp", &header, &read));
  EXPECT_EQ(Take(read, 6), pixels);

  int width = 0, height = 0;
  std::uint8_t* grey = nullptr;
  ASSERT_TRUE(ReadBmp24Grey("c.bmp", &width, &height, &grey));
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 2);
  // The mean is an integer division: (10 + 20 + 30) / 3 = 20, and (1 + 1 + 2) / 3 = 1 with the
  // remainder dropped.
  EXPECT_EQ(Take(grey, 2), (Bytes{20, 1}));
}

TEST_F(BmpFilesTest, ReadersRefuseFilesTheyCannotTrust) {
  std::uint8_t palette[768] = {};
  const Bytes pixels(4 * 4, 9);
  ASSERT_TRUE(WriteBmp8("good8.bmp", 4, 4, pixels.data(), palette));
  ASSERT_TRUE(WriteBmp24("good24.bmp", 2, 2, pixels.data()));
  const std::string good = Read("good8.bmp");
  // Returns a copy of the good file with one 32-bit field replaced, so each case differs from an
  // accepted file only there. The offsets used are 10 pixel offset, 14 header size, 18 width, 22
  // height, 30 compression and 46 colours used.
  auto with = [&](std::size_t at, std::uint32_t value) {
    std::string file = good;
    std::memcpy(file.data() + at, &value, 4);
    return file;
  };
  // Run-length rows of the same 4 × 4 picture: what a reader of raw rows would get wrong.
  std::string run_length = with(30, 1);
  // 1078 + 16 bytes is exactly the length of the good file, so a check of the size alone would let
  // it pass.
  run_length.resize(1078);
  run_length += std::string("\x04\x09\0\0\x04\x09\0\0\x04\x09\0\0\x04\x09\0\1", 16);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not BM", "XM" + good.substr(2)},
      {"width 0", with(18, 0)},
      {"most negative height", with(22, 0x80000000)},
      {"huge width", with(18, 0x7FFFFFFF)},
      {"more pixels than the limit",
       [&] {
         std::string file = with(18, 5000);  // 5000 × 5000
         std::memcpy(file.data() + 22, file.data() + 18, 4);
         return file;
       }()},
      {"rows beyond the end", with(22, 100000)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"header only", good.substr(0, 54)},
      {"shorter than a header", good.substr(0, 20)},
      {"8-bit run-length", run_length},
      {"bit fields", with(30, 3)},
      {"64-byte header", with(14, 64)},
      {"rows inside the palette", with(10, 54)},
      {"palette of 300 entries", with(46, 300)},
  };
  for (const Case& c : cases) {
    Write("bad.bmp", c.bytes);
    BmpHeader header;
    // Starts as a non-null dummy, so the null check below proves that the reader itself clears the
    // pointer on refusal. It must never be dereferenced or freed.
    std::uint8_t* read = reinterpret_cast<std::uint8_t*>(1);
    std::uint8_t back[768];
    EXPECT_FALSE(ReadBmp8("bad.bmp", &header, &read)) << c.what;
    EXPECT_EQ(read, nullptr) << c.what;
    EXPECT_FALSE(ReadBmp8Palette("bad.bmp", &header, &read, back)) << c.what;
    EXPECT_FALSE(ReadBmp8Sized("bad.bmp", &read)) << c.what;
  }

  // Each refusal says why on one line.
  Write("rle.bmp", run_length);
  BmpHeader header;
  std::uint8_t* read = nullptr;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadBmp8("rle.bmp", &header, &read));
  // The exact match covers the prefix and path added by Refuse and the reason from the layout
  // reader, and fails if a second line is printed.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "sxpbrowser: rle.bmp: bitmap with 8-bit run-length compression (1) is not read\n");

  std::uint8_t back[768];
  // Left unset, since ReadBmp24Grey stores the sizes only after a successful read.
  int width, height;
  EXPECT_FALSE(ReadBmp8("good24.bmp", &header, &read));  // 24 bits to the 8-bit readers
  EXPECT_FALSE(ReadBmp8Palette("good24.bmp", &header, &read, back));
  EXPECT_FALSE(ReadBmp24("good8.bmp", &header, &read));
  EXPECT_FALSE(ReadBmp24Grey("missing.bmp", &width, &height, &read));
  EXPECT_FALSE(ReadBmp8("missing.bmp", &header, &read));
}

TEST_F(BmpFilesTest, WritersWriteNothingForAnEmptySizeOrAnUncreatableFile) {
  std::uint8_t palette[768] = {};
  const std::uint8_t pixel = 0;
  EXPECT_FALSE(WriteBmp8("e.bmp", 0, 1, &pixel, palette));
  EXPECT_FALSE(WriteBmp24("e.bmp", 1, -1, &pixel));
  // The size check comes before RRewrite, so a refused size does not even create an empty file.
  EXPECT_EQ(Read("e.bmp"), "<missing>");
  EXPECT_FALSE(WriteBmp8("no\\such\\folder.bmp", 1, 1, &pixel, palette));
}

TEST(SampleBilinear, EnlargesBetweenTheFourNearestPixels) {
  const std::uint8_t pixels[] = {0, 100, 200, 50};  // 2 × 2
  struct Case {
    int x, y, expected;
  } cases[] = {
      {0, 0, 0},   {1, 0, 50},   {2, 0, 100}, {3, 0, 100},  // along the top row, clamped
      {0, 1, 100}, {1, 1, 88},   {0, 3, 200}, {3, 3, 50},   // down and across
      {-5, -5, 0}, {99, 99, 50},                            // outside: the clamped corners
  };
  for (const Case& c : cases) {
    // For (1, 1) the source cell is (0, 0) and covers 2 target pixels each way. The value is 0 +
    // 100 / 2 + 200 / 2 = 150, less the cross term 250 / 2 / 2 = 62 in integer steps, which gives
    // 88.
    EXPECT_EQ(SampleBilinear(pixels, 2, 2, 4, 4, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST(SampleBilinear, ReducingAndEmptySizesDoNotDivideByZero) {
  const std::uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int x = 0; x < 2; ++x) {
    for (int y = 0; y < 2; ++y) {
      // Halving 4 to 2 makes both edges of the source cell fall on the same target pixel: for x =
      // 1, gx is 2 and x0 = x1 = 1. Both widths are then 0, the interpolation is skipped and the
      // result is the source pixel itself, here 1, 3, 9 or 11.
      int value = SampleBilinear(pixels, 4, 4, 2, 2, x, y);
      EXPECT_GE(value, 1);
      EXPECT_LE(value, 16);
    }
  }
  // A source or target size of 0 would be a divisor, so the sampler returns 0 before computing
  // anything.
  EXPECT_EQ(SampleBilinear(pixels, 0, 4, 8, 8, 1, 1), 0);
  EXPECT_EQ(SampleBilinear(pixels, 4, 4, 0, 8, 1, 1), 0);
}

TEST_F(BmpFilesTest, FileByteSumWrapsAt65536) {
  Write("s.bin", std::string(300, '\xFF'));  // 300 × 255 = 76500
  // The sum is reduced to its low 16 bits, leaving 10964.
  EXPECT_EQ(FileByteSum("s.bin"), 76500 - 65536);
  EXPECT_EQ(FileByteSum("missing.bin"), 0);
}

}  // namespace
}  // namespace sxpbrowser::bmp
