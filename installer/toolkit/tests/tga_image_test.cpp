/*
 * Checks how a TgaImage takes pixels from TGA bytes, blends them onto another image and writes
 * them back out. The reading tests build files with TgaFile, hand them to Load or ReadTgaBytes and
 * compare pixels through At, which counts rows from the top while PixelAddress counts them from
 * the bottom. The drawing tests blit a small source onto a larger screen and work out the expected
 * pixels independently, from rectangle tests and integer blends. Tests that use paths first switch
 * to a temporary directory, so that relative names resolve there.
 */
#include "installer/toolkit/tga_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installer/toolkit/tests/support.h"
#include "platform/testing.h"

namespace installer::toolkit {
namespace {

using testing::At;
using testing::Bgr;
using testing::Put;
using testing::Solid;
using testing::TgaFile;

// Counts this process's open files through Linux's /proc. The iterator has a descriptor of its own
// open while it runs, which is counted too; comparing two counts cancels that out.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// One file and what Load should make of it. `format` is what the image reports afterwards, so a
// refused file expects 0.
struct ReadCase {
  const char* name;
  std::string bytes;
  bool accepted;
  std::uint32_t format;
};

// Each refused case departs from a readable 2 x 3 file in one respect, so a failure points at the
// check that went missing.
TEST(TgaImage, ReaderAcceptsTrueColourAndRefusesTheRest) {
  // Exactly the bytes a 2 x 3 picture needs: 18 at three bytes a pixel, 24 at four. The "one pixel
  // byte short" case therefore supplies 17 of 18, and the 65535 x 65535 header asks for about 17
  // GB, more than 32 bits can count, with 24 bytes behind it.
  const std::string pixels24(2 * 3 * 3, '\x40');
  const std::string pixels32(2 * 3 * 4, '\x40');
  const std::vector<ReadCase> cases = {
      {"type 2, 24 bits", TgaFile(0, 2, 2, 3, 24, pixels24), true, kFormatBgr},
      {"type 2, 32 bits", TgaFile(0, 2, 2, 3, 32, pixels32), true, kFormatBgra},
      {"type 3 read as colour", TgaFile(0, 3, 2, 3, 24, pixels24), true, kFormatBgr},
      {"extra bytes after the pixels", TgaFile(0, 2, 2, 3, 24, pixels24 + "tail"), true,
       kFormatBgr},
      {"colour map", TgaFile(1, 2, 2, 3, 24, pixels24), false, 0},
      {"compressed (type 10)", TgaFile(0, 10, 2, 3, 24, pixels24), false, 0},
      {"colour-mapped (type 1)", TgaFile(0, 1, 2, 3, 24, pixels24), false, 0},
      {"16 bits", TgaFile(0, 2, 2, 3, 16, pixels24), false, 0},
      {"8 bits", TgaFile(0, 2, 2, 3, 8, pixels24), false, 0},
      {"one pixel byte short", TgaFile(0, 2, 2, 3, 24, pixels24.substr(1)), false, 0},
      {"header promises 65535 x 65535", TgaFile(0, 2, 65535, 65535, 32, pixels32), false, 0},
      {"no pixels", TgaFile(0, 2, 0, 3, 24, ""), false, 0},
      {"header cut short", TgaFile(0, 2, 2, 3, 24, "").substr(0, 17), false, 0},
      {"empty file", "", false, 0},
  };
  platform::testing::TempDir dir;
  // Declared after `dir`, so it is destroyed first and the directory is no longer in use when
  // `dir` goes.
  platform::testing::ScopedCurrentDir in_dir(dir.path());
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Written as Media/picture.tga but loaded as media\Picture.tga: on a case-sensitive file
    // system this passes only if Load converts the separator and matches names without regard to
    // case.
    platform::testing::WriteBytes(dir / "Media" / "picture.tga", c.bytes);
    // Counted after the file is written, so that only what Load itself leaves open can change the
    // number.
    const int descriptors = OpenDescriptors();
    TgaImage image;
    EXPECT_EQ(image.Load("media\\Picture.tga"), c.accepted);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "the file is closed on every path";
    EXPECT_EQ(image.format(), c.format);
    EXPECT_EQ(image.empty(), !c.accepted);
    // The name stays as the caller spelled it, not as it was found on disk, and it is kept even
    // when the read fails.
    EXPECT_EQ(image.file_name(), "media\\Picture.tga");
    if (c.accepted) {
      EXPECT_EQ(image.width(), 2);
      EXPECT_EQ(image.height(), 3);
      // Loaded rows carry no padding: 2 pixels of 24 bits give a stride of 6, not 8.
      EXPECT_EQ(image.stride(), 2 * BytesPerPixel(c.format));
    }
  }
}

TEST(TgaImage, MissingFileLeavesImageEmpty) {
  platform::testing::TempDir dir;
  platform::testing::ScopedCurrentDir in_dir(dir.path());
  TgaImage image;
  EXPECT_FALSE(image.Load("none.tga"));
  EXPECT_TRUE(image.empty());
  EXPECT_EQ(image.format(), kFormatNone);
}

// A 2 × 2 picture stored in each of the four orders the descriptor's origin bits name, with and
// without an image ID field before the pixels: every one reads back as the same picture.
TEST(TgaImage, OriginBitsAndTheImageIdFieldPlaceThePixels) {
  // Each pixel has its own value in all three channels, so a swapped row or column shows up
  // whatever the channel order.
  const std::string a("\x01\x01\x01", 3), b("\x02\x02\x02", 3), c("\x03\x03\x03", 3),
      d("\x04\x04\x04", 3);  // the picture: a b / c d
  // Bit 0x10 stores columns from right to left and bit 0x20 stores rows from top to bottom. With
  // both set the file starts at the top right, so the picture a b / c d is stored as b a d c.
  struct Case {
    const char* what;
    std::uint8_t descriptor;
    std::string pixels;
  } cases[] = {
      {"bottom left", 0x00, c + d + a + b},
      {"top left", 0x20, a + b + c + d},
      {"bottom right", 0x10, d + c + b + a},
      {"top right", 0x30, b + a + d + c},
  };
  for (const Case& k : cases) {
    for (const std::string id : {"", "made by a test"}) {
      SCOPED_TRACE(std::string(k.what) + " id " + id);
      std::string file = TgaFile(0, 2, 2, 2, 24, id + k.pixels);
      // Byte 0 holds the length of the ID field, 0 or 14 here, and the reader must skip that many
      // bytes after the header. TgaFile leaves bytes 0 and 17 at zero, so both are patched in
      // afterwards.
      file[0] = static_cast<char>(id.size());
      file[17] = static_cast<char>(k.descriptor);
      TgaImage image;
      ASSERT_TRUE(image.ReadTgaBytes(file));
      EXPECT_EQ(At(image, 0, 0), (Bgr{1, 1, 1}));
      EXPECT_EQ(At(image, 1, 0), (Bgr{2, 2, 2}));
      EXPECT_EQ(At(image, 0, 1), (Bgr{3, 3, 3}));
      EXPECT_EQ(At(image, 1, 1), (Bgr{4, 4, 4}));
    }
  }
  // An ID field that leaves too few bytes for the pixels.
  std::string file = TgaFile(0, 2, 2, 2, 24, cases[0].pixels);
  // The file has the 12 pixel bytes a 2 x 2 picture needs, but one of them now counts as the ID,
  // which leaves 11.
  file[0] = 1;
  EXPECT_FALSE(TgaImage().ReadTgaBytes(file));
}

// The order of the checks matters here. 5000 x 5000 at 24 bits is 75,000,000 bytes and only 64
// follow, yet the reason must be the limit, not the short file. Likewise the type, depth and
// colour map cases have no pixels at all and must still name the header field.
TEST(TgaImage, RefusalsSayWhyAndAskForNoMoreThanThePictureLimit) {
  struct Case {
    std::string bytes;
    const char* reason;
  } cases[] = {
      {TgaFile(0, 2, 5000, 5000, 24, std::string(64, '\0')), "over the limit"},
      {TgaFile(0, 10, 2, 2, 24, ""), "image type 10"},
      {TgaFile(0, 2, 2, 2, 16, ""), "16 bits"},
      {TgaFile(1, 2, 2, 2, 24, ""), "colour map"},
      {TgaFile(0, 2, 2, 2, 24, "short"), "shorter than its 2 x 2"},
  };
  // The captured output has to be fetched in every pass, before the next capture starts. The
  // leading :: is needed because a plain `testing` finds installer::toolkit::testing first.
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(TgaImage().ReadTgaBytes(c.bytes)) << c.reason;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("TGA picture not read: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
  }
}

// A failed Load still remembers its path, and Blit tries to read an empty source again before
// giving up. A picture that appears on disk later is thus drawn without another Load call.
TEST(TgaImage, FailedReadIsTriedAgainWhenDrawn) {
  platform::testing::TempDir dir;
  platform::testing::ScopedCurrentDir in_dir(dir.path());
  const std::string path = "late.tga";
  TgaImage picture;
  EXPECT_FALSE(picture.Load(path));
  TgaImage screen = Solid(4, 4, kFormatBgr, {0, 0, 0});
  // The file is still absent, so the retry inside Blit fails as well and the result is false.
  EXPECT_FALSE(screen.Blit(picture, 0, 0, 1.0f, UiRect{0, 0, 4, 4}));

  platform::testing::WriteBytes(dir / path, TgaFile(0, 2, 1, 1, 24, "\x01\x02\x03"));
  EXPECT_TRUE(screen.Blit(picture, 1, 1, 1.0f, UiRect{0, 0, 4, 4}));
  EXPECT_EQ(At(screen, 1, 1), (Bgr{1, 2, 3}));

  // With the second argument true, Load only notes the path and reports success; the pixels arrive
  // with EnsureLoaded.
  TgaImage deferred;
  EXPECT_TRUE(deferred.Load(path, true));
  EXPECT_TRUE(deferred.empty());
  deferred.EnsureLoaded();
  EXPECT_EQ(deferred.width(), 1);
}

// The last argument of Create asks for rows padded to a multiple of 4 bytes: 550 * 3 = 1650
// becomes 1652.
TEST(TgaImage, CreatePadsRowsAndKeepsTheBufferOfTheSameSize) {
  TgaImage image;
  image.Create(550, 440, kFormatBgr, true);
  EXPECT_EQ(image.stride(), 1652u);
  image.PixelAddress(0, 0)[0] = 7;
  // Callers may hold on to this pointer across a Create of the same size and format, but must call
  // Clear themselves if they need a blank picture.
  const std::uint8_t* buffer = image.pixels();
  image.Create(550, 440, kFormatBgr, true);
  EXPECT_EQ(image.pixels(), buffer);
  EXPECT_EQ(image.PixelAddress(0, 0)[0], 7) << "contents are not cleared";
  image.Clear();
  EXPECT_EQ(image.PixelAddress(0, 0)[0], 0);
  image.Create(3, 2, kFormatBgra, false);
  EXPECT_EQ(image.stride(), 12u);
  // Column 2 at 4 bytes a pixel is 8, and one row of stride 12 comes on top.
  EXPECT_EQ(image.PixelAddress(2, 1) - image.pixels(), 8 + 12);
}

// One source pixel laid over one destination pixel. `source_alpha` matters only for 32-bit
// sources, since Solid stores no alpha byte in a 24-bit picture.
struct BlendCase {
  const char* name;
  std::uint32_t source_format;
  std::uint8_t source_alpha;
  float alpha;
  std::uint8_t expected;
};

// A 32-bit source is weighted by its alpha byte times `alpha`, out of 256. Byte 255 therefore
// leaves the destination a weight of 1: (100 + 51000) >> 8 = 199, not 200. Byte 128 at 0.5 weighs
// 64: (19200 + 12800) >> 8 = 125. A 24-bit source at alpha 1 is copied instead and gives exactly
// 200.
TEST(TgaImage, BlendsFollowTheirIntegerArithmetic) {
  // Destination channels 100, source channels 200.
  const std::vector<BlendCase> cases = {
      {"32-bit, alpha byte 0", kFormatBgra, 0, 1.0f, 100},
      {"32-bit, alpha byte 255, alpha 1", kFormatBgra, 255, 1.0f, (100 + 255 * 200) >> 8},
      {"32-bit, alpha byte 128, alpha 0.5", kFormatBgra, 128, 0.5f,
       (100 * (256 - 64) + 200 * 64) >> 8},
      {"32-bit, alpha 0", kFormatBgra, 255, 0.0f, 100},
      {"24-bit, alpha 1 copies", kFormatBgr, 0, 1.0f, 200},
      {"24-bit, alpha 0.5", kFormatBgr, 0, 0.5f, (100 * 128 + 200 * 128) >> 8},
      {"24-bit, alpha 0.25", kFormatBgr, 0, 0.25f, (100 * 192 + 200 * 64) >> 8},
      {"24-bit, alpha 0", kFormatBgr, 0, 0.0f, 100},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    TgaImage screen = Solid(3, 3, kFormatBgr, {100, 100, 100});
    TgaImage source = Solid(1, 1, c.source_format, {200, 200, 200}, c.source_alpha);
    EXPECT_TRUE(screen.Blit(source, 1, 1, c.alpha, UiRect{0, 0, 3, 3}));
    EXPECT_EQ(At(screen, 1, 1), (Bgr{c.expected, c.expected, c.expected}));
    EXPECT_EQ(At(screen, 0, 0), (Bgr{100, 100, 100})) << "only the placed pixel changes";
  }
}

// Blit's result tells whether the two formats can be combined and the source has pixels. It does
// not tell whether anything was visible, so a clip that misses everything still gives true.
TEST(TgaImage, PairsWithoutABlendDrawNothing) {
  TgaImage bgra = Solid(2, 2, kFormatBgra, {1, 1, 1});
  TgaImage bgr = Solid(2, 2, kFormatBgr, {1, 1, 1});
  TgaImage empty;
  const UiRect clip{0, 0, 2, 2};
  EXPECT_FALSE(bgra.Blit(bgr, 0, 0, 1.0f, clip)) << "no blend onto a 32-bit image";
  EXPECT_FALSE(bgra.Blit(bgra, 0, 0, 1.0f, clip));
  EXPECT_FALSE(bgr.Blit(empty, 0, 0, 1.0f, clip));
  EXPECT_TRUE(bgr.Blit(bgra, 0, 0, 1.0f, UiRect{5, 5, 1, 1})) << "outside the clip: drawn empty";
}

// The source's pixel (sx, sy) (top-down) as a colour that names it.
Bgr Code(int sx, int sy) {
  // Blue runs from 10 to 13 and green from 50 to 52, so no two source pixels are alike and none
  // matches the black screen.
  return Bgr{static_cast<std::uint8_t>(10 + sx), static_cast<std::uint8_t>(50 + sy), 200};
}

// Widths and heights all differ, so code that mixes up the axes cannot pass by accident.
constexpr int kScreenW = 10;
constexpr int kScreenH = 8;
constexpr int kSourceW = 4;
constexpr int kSourceH = 3;

TgaImage NamedSource() {
  TgaImage source = Solid(kSourceW, kSourceH, kFormatBgr, {0, 0, 0});
  for (int sy = 0; sy < kSourceH; ++sy) {
    for (int sx = 0; sx < kSourceW; ++sx) Put(source, sx, sy, Code(sx, sy));
  }
  return source;
}

// The right and bottom edges lie outside, so neighbouring rectangles share no pixel and an empty
// one contains none.
bool Inside(const UiRect& r, int x, int y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

struct ClipCase {
  const char* name;
  int x;
  int y;
  UiRect clip;
};

// Compares every screen pixel, which catches stray writes as well as missing ones. In "clip cuts
// every side" the source covers x 2 to 5 and y 1 to 3, and the clip leaves x 3 and 4 of row 2, so
// just Code(1, 1) and Code(2, 1) appear.
TEST(TgaImage, BlitDrawsExactlyTheClippedPart) {
  const std::vector<ClipCase> cases = {
      {"inside", 3, 2, {0, 0, kScreenW, kScreenH}},
      {"cut on the left", -2, 2, {0, 0, kScreenW, kScreenH}},
      {"cut at the top", 3, -1, {0, 0, kScreenW, kScreenH}},
      {"cut on the right", 8, 2, {0, 0, kScreenW, kScreenH}},
      {"cut at the bottom", 3, 6, {0, 0, kScreenW, kScreenH}},
      {"clip cuts every side", 2, 1, {3, 2, 2, 1}},
      {"wider than the clip on both sides", 1, 1, {2, 0, 2, kScreenH}},
      {"at the clip's right edge", 6, 2, {0, 0, 6, kScreenH}},
      {"beyond the clip's bottom", 3, 6, {0, 0, kScreenW, 5}},
      {"left of the clip", -4, 2, {0, 0, kScreenW, kScreenH}},
      {"clip larger than the screen", 7, 6, {-5, -5, 100, 100}},
      {"empty clip", 3, 2, {3, 2, 0, 0}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    TgaImage screen = Solid(kScreenW, kScreenH, kFormatBgr, {0, 0, 0});
    TgaImage source = NamedSource();
    EXPECT_TRUE(screen.Blit(source, c.x, c.y, 1.0f, c.clip));
    const UiRect placed{c.x, c.y, kSourceW, kSourceH};
    for (int y = 0; y < kScreenH; ++y) {
      for (int x = 0; x < kScreenW; ++x) {
        const Bgr expected =
            Inside(placed, x, y) && Inside(c.clip, x, y) ? Code(x - c.x, y - c.y) : Bgr{0, 0, 0};
        ASSERT_EQ(At(screen, x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

struct PartCase {
  const char* name;
  UiRect source_rect;  // y is the bottom-up row of the part's bottom line
  int x;
  int y;
  UiRect clip;
};

// The position on screen counts from the top, while the rectangle's y counts source rows from the
// bottom.
TEST(TgaImage, BlitPartTakesABottomUpRectangleAndStaysInsideTheSource) {
  const std::vector<PartCase> cases = {
      {"middle two columns, top two rows", {1, 1, 2, 2}, 4, 3, {0, 0, kScreenW, kScreenH}},
      {"bottom row", {0, 0, 4, 1}, 0, 0, {0, 0, kScreenW, kScreenH}},
      {"clipped on the left and at the top", {0, 0, 4, 3}, 2, 2, {3, 3, 10, 10}},
      {"part reaching above the source", {0, 1, 2, 4}, 5, 1, {0, 0, kScreenW, kScreenH}},
      {"part reaching below and right of the source",
       {2, -2, 4, 3},
       1,
       1,
       {0, 0, kScreenW, kScreenH}},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    TgaImage screen = Solid(kScreenW, kScreenH, kFormatBgr, {0, 0, 0});
    TgaImage source = NamedSource();
    EXPECT_TRUE(screen.BlitPart(source, c.x, c.y, c.source_rect, 1.0f, c.clip));
    const UiRect placed{c.x, c.y, c.source_rect.width, c.source_rect.height};
    for (int y = 0; y < kScreenH; ++y) {
      for (int x = 0; x < kScreenW; ++x) {
        Bgr expected{0, 0, 0};
        if (Inside(placed, x, y) && Inside(c.clip, x, y)) {
          const int sx = c.source_rect.x + (x - c.x);
          // Turns a screen row into a bottom-up source row. For {1, 1, 2, 2} at y 3, the first
          // line gives 1 + (2 - 1 - 0) = 2, the source's top row, hence Code(1, 0).
          const int memory_row = c.source_rect.y + (c.source_rect.height - 1 - (y - c.y));
          // Places outside the source stay black and the rest keeps its position. With {0, 1, 2,
          // 4} at y 1, the rows 4 and 3 do not exist, so two blank lines come before the source's
          // top row at y 3.
          if (sx >= 0 && sx < kSourceW && memory_row >= 0 && memory_row < kSourceH) {
            expected = Code(sx, kSourceH - 1 - memory_row);
          }
        }
        ASSERT_EQ(At(screen, x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

TEST(TgaImage, WrittenFileReadsBackTheSame) {
  platform::testing::TempDir dir;
  platform::testing::ScopedCurrentDir in_dir(dir.path());
  for (std::uint32_t format : {kFormatBgr, kFormatBgra}) {
    TgaImage image = Solid(5, 3, format, {1, 2, 3}, 77);
    // One odd pixel in the top right corner gives the picture a direction, so a flip or mirror in
    // writing or reading would show.
    Put(image, 4, 0, {9, 8, 7}, 66);
    const std::string path = "out.tga";
    ASSERT_TRUE(WriteTga(image, path).ok());
    TgaImage back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.format(), format);
    EXPECT_EQ(back.width(), 5);
    EXPECT_EQ(back.height(), 3);
    // Compares raw memory, which works because neither image has padded rows: the strides are
    // equal and no filler bytes take part.
    EXPECT_EQ(std::string(back.pixels(), back.pixels() + back.stride() * 3),
              std::string(image.pixels(), image.pixels() + image.stride() * 3));
  }
  // Padded rows are written without their padding.
  TgaImage padded;
  // Rows of 15 bytes occupy 16 in memory, but the file is 18 + 30 = 48 bytes long, not 50.
  padded.Create(5, 2, kFormatBgr, true);
  padded.Clear();
  auto bytes = EncodeTga(padded);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), 18u + 5 * 3 * 2);
  EXPECT_FALSE(EncodeTga(TgaImage()).ok());
}

}  // namespace
}  // namespace installer::toolkit
