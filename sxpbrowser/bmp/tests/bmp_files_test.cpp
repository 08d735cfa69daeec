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

class BmpFilesTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& name) { return platform::testing::ReadBytes(dir_ / name); }
  void Write(const std::string& name, const std::string& bytes) {
    platform::testing::WriteBytes(dir_ / name, bytes);
  }
  // The pixels of a read block as a vector; the block is freed.
  static Bytes Take(std::uint8_t* block, int size) {
    Bytes bytes(block, block + size);
    _ExFree(block);
    return bytes;
  }

  platform::testing::TempDir dir_;
  sxpbrowser::testing::ScopedGameFolder cwd_{dir_.path()};
};

TEST_F(BmpFilesTest, EightBitFileHasHeaderPaletteAndPaddedRowsBottomFirst) {
  std::uint8_t palette[768] = {10, 20, 30};  // entry 0: red 10, green 20, blue 30
  const Bytes pixels = {1, 2, 3, 4, 5, 6};   // 3 × 2, top row first
  ASSERT_TRUE(WriteBmp8("a.bmp", 3, 2, pixels.data(), palette));

  std::string file = Read("a.bmp");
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
  EXPECT_EQ(file.substr(54, 8), std::string("\x1E\x14\x0A\0\0\0\0\0", 8));
  EXPECT_EQ(file.substr(1078), std::string("\4\5\6\0\1\2\3\0", 8));
}

TEST_F(BmpFilesTest, EightBitRowsAndPaletteReadBack) {
  std::uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  Bytes pixels(5 * 3);  // 5 wide: a stride of 8
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(100 + i);
  ASSERT_TRUE(WriteBmp8("p.bmp", 5, 3, pixels.data(), palette));

  BmpHeader header;
  std::uint8_t* read = nullptr;
  std::uint8_t back[768];
  ASSERT_TRUE(ReadBmp8Palette("p.bmp", &header, &read, back));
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

TEST_F(BmpFilesTest, EightBitReaderTakesRowsFromBehindAFullPaletteWhateverTheOffsetSays) {
  std::uint8_t palette[768] = {};
  const Bytes pixels = {7, 8};
  ASSERT_TRUE(WriteBmp8("o.bmp", 1, 2, pixels.data(), palette));
  std::string file = Read("o.bmp");
  file[10] = 54;  // the offset field now points into the palette
  file[11] = 0;
  Write("o.bmp", file);

  BmpHeader header;
  std::uint8_t* read = nullptr;
  ASSERT_TRUE(ReadBmp8("o.bmp", &header, &read));
  EXPECT_EQ(Take(read, 2), pixels);

  // The sized reader follows the field: its rows now come from the palette's zeros.
  std::uint8_t* block = nullptr;
  ASSERT_TRUE(ReadBmp8Sized("o.bmp", &block));
  EXPECT_EQ(Take(block, 6), (Bytes{1, 0, 2, 0, 0, 0}));
  file[10] = static_cast<char>(1078 & 0xFF);
  file[11] = static_cast<char>(1078 >> 8);
  Write("o.bmp", file);
  ASSERT_TRUE(ReadBmp8Sized("o.bmp", &block));
  EXPECT_EQ(Take(block, 6), (Bytes{1, 0, 2, 0, 7, 8}));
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
  EXPECT_EQ(Take(grey, 2), (Bytes{20, 1}));
}

TEST_F(BmpFilesTest, ReadersRefuseFilesTheyCannotTrust) {
  std::uint8_t palette[768] = {};
  const Bytes pixels(4 * 4, 9);
  ASSERT_TRUE(WriteBmp8("good8.bmp", 4, 4, pixels.data(), palette));
  ASSERT_TRUE(WriteBmp24("good24.bmp", 2, 2, pixels.data()));
  const std::string good = Read("good8.bmp");
  auto with = [&](std::size_t at, std::uint32_t value) {
    std::string file = good;
    std::memcpy(file.data() + at, &value, 4);
    return file;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not BM", "XM" + good.substr(2)},
      {"width 0", with(18, 0)},
      {"negative height", with(22, 0xFFFFFFFF)},
      {"huge width", with(18, 0x7FFFFFFF)},
      {"rows beyond the end", with(22, 100000)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"header only", good.substr(0, 54)},
      {"shorter than a header", good.substr(0, 20)},
  };
  for (const Case& c : cases) {
    Write("bad.bmp", c.bytes);
    BmpHeader header;
    std::uint8_t* read = reinterpret_cast<std::uint8_t*>(1);
    std::uint8_t back[768];
    EXPECT_FALSE(ReadBmp8("bad.bmp", &header, &read)) << c.what;
    EXPECT_EQ(read, nullptr) << c.what;
    EXPECT_FALSE(ReadBmp8Palette("bad.bmp", &header, &read, back)) << c.what;
    EXPECT_FALSE(ReadBmp8Sized("bad.bmp", &read)) << c.what;
  }

  BmpHeader header;
  std::uint8_t* read = nullptr;
  std::uint8_t back[768];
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
    EXPECT_EQ(SampleBilinear(pixels, 2, 2, 4, 4, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST(SampleBilinear, ReducingAndEmptySizesDoNotDivideByZero) {
  const std::uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int x = 0; x < 2; ++x) {
    for (int y = 0; y < 2; ++y) {
      int value = SampleBilinear(pixels, 4, 4, 2, 2, x, y);
      EXPECT_GE(value, 1);
      EXPECT_LE(value, 16);
    }
  }
  EXPECT_EQ(SampleBilinear(pixels, 0, 4, 8, 8, 1, 1), 0);
  EXPECT_EQ(SampleBilinear(pixels, 4, 4, 0, 8, 1, 1), 0);
}

TEST_F(BmpFilesTest, FileByteSumWrapsAt65536) {
  Write("s.bin", std::string(300, '\xFF'));  // 300 × 255 = 76500
  EXPECT_EQ(FileByteSum("s.bin"), 76500 - 65536);
  EXPECT_EQ(FileByteSum("missing.bin"), 0);
}

}  // namespace
}  // namespace sxpbrowser::bmp
