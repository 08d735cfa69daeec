/*
 * Feeds pictures built in memory to DecodePicture and checks the size, colours and mask that come
 * back, or that null comes back. GIF, PNG, BMP and icon bytes are largely put together field by
 * field, so a test can set a header value an encoder would not write; other inputs come from the
 * encoders in picture_writer.h. Small builders produce strings, and ToBytes turns them into the
 * byte vectors the decoder takes. Later tests also read the reason printed on stderr, measure peak
 * memory in a child process, and place decoded pictures on form controls. The tests share no
 * state.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/forms.h"
#include "platform/forms/picture_writer.h"
#include "platform/testing.h"

namespace platform::forms {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Low byte first, the order GIF and icon fields use: 300 (0x012C) gives 2C 01. Bits above the
// sixteenth are dropped, so a larger value must be split by the caller, as Icon does for its image
// size.
std::string Le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

// High byte first, the order PNG uses for chunk lengths, checksums and the two sizes in its
// header.
std::string Be32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xFF),
          static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// ----- GIF files made byte by byte ------------------------------------------------------------

// LZW data for `indexes` that never grows the code table: a clear code before every index
// keeps every code `code_size` + 1 bits wide. Returned as data sub-blocks and their end.
std::string GifData(const std::vector<int>& indexes, int code_size) {
  // The two codes after the colour indexes are reserved. With a code_size of 2 the indexes are 0
  // to 3, clear is 4, end is 5, and each code takes 3 bits.
  const int clear = 1 << code_size, end = clear + 1, width = code_size + 1;
  std::string packed;
  std::uint32_t bits = 0;
  int count = 0;
  // Packs codes lowest bit first. Codes 4, 1, 4 at 3 bits each build up 4, then 12, then 268
  // (0x10C) with 9 bits waiting; the loop emits 0x0C and leaves a single 1 bit for the next code.
  auto put = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << count;
    for (count += width; count >= 8; count -= 8, bits >>= 8)
      packed.push_back(static_cast<char>(bits & 0xFF));
  };
  for (int index : indexes) {
    put(clear);
    put(index);
  }
  put(end);
  // The last code seldom ends on a byte boundary; without this step the tail of the end code would
  // be lost. The unused high bits stay zero.
  if (count > 0) packed.push_back(static_cast<char>(bits & 0xFF));
  std::string out(1, static_cast<char>(code_size));
  // A sub-block's length is stored in one byte, so it can hold at most 255 bytes and longer data
  // is split.
  for (size_t at = 0; at < packed.size(); at += 255) {
    const std::string block = packed.substr(at, 255);
    out += static_cast<char>(block.size()) + block;
  }
  // A sub-block of length zero marks the end of the image data.
  return out + '\0';
}

// A colour table of 2^(size_bits + 1) entries: entry i is (i, 100, 200 - i).
std::string GifTable(int size_bits) {
  std::string table;
  for (int i = 0; i < 1 << (size_bits + 1); ++i)
    table += {static_cast<char>(i), 100, static_cast<char>(200 - i)};
  return table;
}

// What MakeGif writes. The defaults give a 2 x 2 screen fully covered by one frame, with a global
// table of four colours, so a test names just the fields it changes. Designated initializers must
// follow the order of declaration here.
struct GifParts {
  int screen_width = 2, screen_height = 2;
  bool global_table = true;
  int table_bits = 1;             // the tables have 2^(table_bits + 1) entries
  std::string before_frame = {};  // extensions
  int left = 0, top = 0, width = 2, height = 2;
  bool local_table = false;
  bool interlaced = false;
  // One index a pixel, in the order the file stores them; for an interlaced frame that is not top
  // to bottom. Values must stay within 0 to 3, because MakeGif writes the data with a code size of
  // 2 whatever table_bits is.
  std::vector<int> indexes = {1, 2, 3, 0};
};

std::string MakeGif(const GifParts& g) {
  const int kTableBits = g.table_bits;
  std::string out = "GIF89a" + Le16(g.screen_width) + Le16(g.screen_height);
  // The top bit says a colour table follows and the low three bits give its size. With table_bits
  // at 1 the byte is 0x81 and four entries, 12 bytes, follow.
  out += static_cast<char>(g.global_table ? 0x80 | kTableBits : 0);
  // The length is given because a string made from a plain literal would stop at the first zero
  // byte and shift every later field.
  out += std::string("\0\0", 2);  // background, aspect
  if (g.global_table) out += GifTable(kTableBits);
  out += g.before_frame;
  out += ',' + Le16(g.left) + Le16(g.top) + Le16(g.width) + Le16(g.height);
  // The same table flag and size bits as in the screen header, plus 0x40 for rows stored in
  // interlaced order.
  out += static_cast<char>((g.local_table ? 0x80 | kTableBits : 0) | (g.interlaced ? 0x40 : 0));
  if (g.local_table) out += GifTable(kTableBits);
  return out + GifData(g.indexes, 2) + ';';
}

// ----- PNG files made byte by byte ------------------------------------------------------------

std::string PngChunk(const std::string& type, const std::string& data) {
  // The checksum covers the type and the data but not the length, so those two are joined first
  // and the length is put in front afterwards.
  std::string body = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
  return Be32(static_cast<std::uint32_t>(data.size())) + body +
         Be32(static_cast<std::uint32_t>(crc));
}

// A 1-bit grey PNG of `width` × `height` whose every pixel is black: a plane of zeros, which
// compresses to almost nothing whatever its size.
std::string ZeroPng(std::uint32_t width, std::uint32_t height) {
  // The five bytes after the sizes are bit depth 1, colour type 0 (grey), then compression, filter
  // and interlace methods, all 0.
  const std::string ihdr = Be32(width) + Be32(height) + std::string("\x01\0\0\0\0", 5);
  // Eight pixels share a byte and a partial byte is rounded up: a width of 3 gives 2 bytes with
  // the filter byte, and 8192 gives 1025. The same buffer serves for each row, so the whole plane
  // is never held in memory.
  const std::string row(1 + (width + 7) / 8, '\0');  // filter byte, then the row
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string idat;
  char out[65536];
  // Runs one turn past the last row. That extra turn supplies no input and asks deflate to finish,
  // which writes out what it still holds and closes the stream.
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    // A full output buffer may mean deflate has more to give, so it is called again until some
    // room is left over.
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
         PngChunk("IEND", "");
}

// Red on the left, blue on the right. An odd width gives the extra column to blue: 137 has 68 red
// columns and 69 blue. The mask is left unset.
Picture TwoColours(int w, int h) {
  Picture p;
  p.pixels = display::Framebuffer(w, h, display::Rgb(0, 0, 255));
  p.pixels.FillRect(0, 0, w / 2, h, display::Rgb(255, 0, 0));
  return p;
}

// The GIF is compared exactly, including a single transparent pixel at the top left and its opaque
// neighbour. JPEG is lossy, so there the test asks for a strong red or blue at points well away
// from the colour edge at x = 268.
TEST(Pictures, GifJpegAndPngDecodeToTheirSize) {
  Picture face = TwoColours(137, 23);
  face.mask.assign(137 * 23, 255);
  face.mask[0] = 0;
  auto gif = DecodePicture(EncodeGif(face));
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->width(), 137);
  EXPECT_EQ(gif->height(), 23);
  EXPECT_EQ(gif->pixels.Get(5, 5), display::Rgb(255, 0, 0));
  ASSERT_FALSE(gif->mask.empty());
  EXPECT_EQ(gif->mask[0], 0);
  EXPECT_EQ(gif->mask[1], 255);

  // Baseline and progressive files store their coefficients in different ways, and both must
  // decode.
  for (bool progressive : {false, true}) {
    auto jpeg = DecodePicture(EncodeJpeg(TwoColours(536, 37).pixels, progressive));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->width(), 536);
    EXPECT_EQ(jpeg->height(), 37);
    EXPECT_GT(display::Red(jpeg->pixels.Get(10, 10)), 200);
    EXPECT_GT(display::Blue(jpeg->pixels.Get(500, 10)), 200);
  }
}

// Input that is empty, cut off, or only starts like a known format must give null. Each sample
// stops at a different stage: inside a header, a directory or the pixel rows.
TEST(Pictures, BadBytesGiveNothing) {
  auto jpeg = EncodeJpeg(TwoColours(64, 64).pixels, false);
  auto gif = EncodeGif(TwoColours(64, 64));
  const std::string bmp = testing::MakeBmp({.width = 2, .height = 2, .rows = std::string(16, 'r')});
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 40),
      std::vector<std::uint8_t>(gif.begin(), gif.begin() + 20),
      {0xFF, 0xD8, 0xFF, 0xFF, 0xFF},
      {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF},
      ToBytes(bmp.substr(0, bmp.size() - 1)),  // a BMP one byte short of its rows
      {0, 0, 1, 0, 1, 0, 16, 16},              // an icon cut short in its directory
      {'R', 'I', 'F', 'F'},
  };
  for (const auto& bytes : bad) EXPECT_EQ(DecodePicture(bytes), nullptr) << bytes.size();
}

// The colours of GifTable(1) and of a GIF without any table.
display::Pixel Table(int i) {
  // Must stay in step with the entries GifTable writes, since the expected pixels below are built
  // from it.
  return display::Rgb(static_cast<std::uint8_t>(i), 100, static_cast<std::uint8_t>(200 - i));
}
display::Pixel Grey(int i) {
  const auto v = static_cast<std::uint8_t>(i);
  return display::Rgb(v, v, v);
}

// Each case changes one or two parts of the default GIF and lists the resulting screen pixel by
// pixel. The default indexes 1, 2, 3, 0 all differ, so a swapped row or column shows up.
TEST(Pictures, GifFramesDecodeWhateverTablesAndBlocksTheyHave) {
  // A graphic control block: four data bytes, the first with its low bit set to turn transparency
  // on, the last naming index 2 as the transparent one, then the closing zero.
  const std::string transparent_2 = std::string("\x21\xF9\x04\x01\0\0\x02\0", 8);
  // The zero length that ends a block comes straight after the label here, so a reader that
  // expects at least one data sub-block would lose its place before the frame.
  const std::string empty_comment = std::string("\x21\xFE\0", 3);
  const std::string empty_application = std::string("\x21\xFF\0", 3);
  struct Case {
    const char* what;
    GifParts parts;
    // Where the mask is 0 the entry is a filler and is not compared. In the interlaced case the
    // file holds rows 0, 2, 1, 3 and this list has them back in screen order.
    std::vector<display::Pixel> pixels;  // the screen, top row first
    // 255 for a drawn pixel, 0 for one that is transparent or outside the frame. The 1 x 1 frame
    // at (1, 1) of a 2 x 2 screen fills entry 1 * 2 + 1 = 3 and leaves the others 0.
    std::vector<std::uint8_t> mask;
  } cases[] = {
      {"global table", {}, {Table(1), Table(2), Table(3), Table(0)}, {255, 255, 255, 255}},
      {"local table only",
       {.global_table = false, .local_table = true},
       {Table(1), Table(2), Table(3), Table(0)},
       {255, 255, 255, 255}},
      {"no table at all: grey",
       {.global_table = false},
       {Grey(1), Grey(2), Grey(3), Grey(0)},
       {255, 255, 255, 255}},
      {"empty comment and application blocks",
       {.before_frame = empty_comment + empty_application},
       {Table(1), Table(2), Table(3), Table(0)},
       {255, 255, 255, 255}},
      {"transparent index 2 after an empty comment",
       {.before_frame = empty_comment + transparent_2},
       {Table(1), 0, Table(3), Table(0)},
       {255, 0, 255, 255}},
      {"interlaced rows",
       {.screen_width = 1,
        .screen_height = 4,
        .width = 1,
        .height = 4,
        .interlaced = true,
        .indexes = {0, 2, 1, 3}},  // rows 0, 2, 1, 3
       {Table(0), Table(1), Table(2), Table(3)},
       {255, 255, 255, 255}},
      {"a 1 x 1 frame inside the screen",
       {.screen_width = 2,
        .screen_height = 2,
        .left = 1,
        .top = 1,
        .width = 1,
        .height = 1,
        .indexes = {3}},
       {0, 0, 0, Table(3)},
       {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = DecodePicture(ToBytes(MakeGif(c.parts)));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width() * picture->height(), static_cast<int>(c.pixels.size()));
    for (size_t i = 0; i < c.pixels.size(); ++i) {
      // Read even for opaque cases, so a decoded GIF is expected to carry a full mask; an opaque
      // bitmap, in a later test, is expected to have an empty one.
      EXPECT_EQ(picture->mask[i], c.mask[i]) << i;
      if (c.mask[i] != 0) {
        EXPECT_EQ(picture->pixels.pixels()[i], c.pixels[i]) << i;
      }
    }
  }
}

TEST(Pictures, CmykJpegsShowTheirColoursWithAndWithoutAdobesInvertedInks) {
  // Left half red (no cyan, full magenta and yellow), right half blue (full cyan and magenta).
  const int w = 16, h = 8;
  for (bool adobe : {true, false}) {
    SCOPED_TRACE(adobe ? "inverted inks" : "plain inks");
    std::vector<std::uint8_t> cmyk;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Cyan, magenta, yellow, black, with 255 as full ink. Magenta and yellow together show
        // red; the right half swaps yellow for cyan and shows blue.
        std::uint8_t inks[4] = {0, 255, 255, 0};
        if (x >= w / 2) {
          inks[0] = 255;
          inks[2] = 0;
        }
        // Inverted files store 255 for no ink, so red becomes 255, 0, 0, 255. Mixing up the two
        // conventions would give quite different colours and fail the bounds below.
        for (std::uint8_t ink : inks) cmyk.push_back(adobe ? 255 - ink : ink);
      }
    }
    auto picture = DecodePicture(EncodeCmykJpeg(cmyk, w, h, adobe));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width(), w);
    // Points inside each half, away from the seam at x = 8. The bounds leave room for JPEG's
    // rounding.
    const display::Pixel red = picture->pixels.Get(2, 4), blue = picture->pixels.Get(13, 4);
    EXPECT_GT(display::Red(red), 230);
    EXPECT_LT(display::Green(red), 25);
    EXPECT_LT(display::Blue(red), 25);
    EXPECT_LT(display::Red(blue), 25);
    EXPECT_LT(display::Green(blue), 25);
    EXPECT_GT(display::Blue(blue), 230);
  }
}

// An icon file with one image, `image` (a bitmap without its file header, or a PNG).
Bytes Icon(const std::string& image, int width, int height) {
  // Zero, type 1 for an icon, and a count of one image, each a 16-bit field. A single 16-byte
  // directory entry follows.
  std::string out = std::string("\0\0\1\0\1\0", 6);
  out += {static_cast<char>(width), static_cast<char>(height), 0, 0};
  // One plane and 32 bits, whatever the image really holds. The 4-bit and PNG cases pass through
  // here too, so they decode only if the depth comes from the image itself.
  out += Le16(1) + Le16(32);
  // The size is a 32-bit field, written as its low half and then its high half.
  out += Le16(static_cast<int>(image.size() & 0xFFFF)) + Le16(static_cast<int>(image.size() >> 16));
  // Where the image starts: 6 bytes of header and 16 of directory entry make 22.
  out += Le16(22) + Le16(0);
  return ToBytes(out + image);
}

// Bitmap rows are stored bottom first and padded to four bytes, so the row strings begin with blue
// and black unless the height is negative. In the 4-bit case 0x30 is the bottom row, entries 3 and
// 0, and 0x12 the top row, entries 1 and 2. The 16-bit case uses 0x001F for blue, 0x7C00 for red
// and 0x03E0 for green.
TEST(Pictures, BitmapsAndIconsDecodeWithTheirColoursAndMasks) {
  using testing::BmpParts;
  using testing::MakeBmp;
  // Palette: 0 black, 1 red, 2 green, 3 blue (blue, green, red, unused).
  const std::string palette("\0\0\0\0\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0", 16);
  const display::Pixel k = display::Rgb(0, 0, 0), r = display::Rgb(255, 0, 0),
                       g = display::Rgb(0, 255, 0), b = display::Rgb(0, 0, 255);
  // Every picture is 2 × 2: red green / blue black, unless it says otherwise.
  struct Case {
    const char* what;
    // Icon images lose the 14-byte file header and state a height of 4 for a 2-row picture,
    // because colour rows and mask rows are counted together. In the 4-bit icon the mask byte 0x40
    // clears the second pixel of the bottom row; in the 32-bit one the mask rows are all zero and
    // that pixel is clear through its alpha of 0.
    Bytes bytes;
    std::vector<display::Pixel> pixels;
    std::vector<std::uint8_t> mask;  // empty: opaque
  } cases[] = {
      {"24 bits",
       ToBytes(MakeBmp({.width = 2,
                        .height = 2,
                        .bits = 24,
                        .rows = std::string("\xFF\0\0\0\0\0\0\0"
                                            "\0\0\xFF\0\xFF\0\0\0",
                                            16)})),
       {r, g, b, k},
       {}},
      {"32 bits, top down, 124-byte header",
       ToBytes(MakeBmp({.info_size = 124,
                        .width = 2,
                        .height = -2,
                        .bits = 32,
                        .rows = std::string("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0\0\0\0\0", 16)})),
       {r, g, b, k},
       {}},
      {"16 bits (5 a channel)",
       ToBytes(MakeBmp({.width = 2,
                        .height = 2,
                        .bits = 16,
                        .rows = std::string("\x1F\0\0\0"
                                            "\0\x7C\xE0\x03",
                                            8)})),
       {r, g, b, k},
       {}},
      {"8 bits, 4-entry palette",
       ToBytes(MakeBmp({.width = 2,
                        .height = 2,
                        .bits = 8,
                        .colours_used = 4,
                        .palette = palette,
                        .rows = std::string("\3\0\0\0\1\2\0\0", 8)})),
       {r, g, b, k},
       {}},
      {"4 bits",
       ToBytes(MakeBmp({.width = 2,
                        .height = 2,
                        .bits = 4,
                        .colours_used = 4,
                        .palette = palette,
                        .rows = std::string("\x30\0\0\0\x12\0\0\0", 8)})),
       {r, g, b, k},
       {}},
      {"1 bit, 108-byte header",
       ToBytes(MakeBmp({.info_size = 108,
                        .width = 2,
                        .height = 2,
                        .bits = 1,
                        .palette = palette.substr(0, 8),
                        .rows = std::string("\x40\0\0\0\x80\0\0\0", 8)})),
       {r, k, k, r},
       {}},
      {"icon, 4 bits with a mask",
       Icon(MakeBmp({.width = 2,
                     .height = 4,
                     .bits = 4,
                     .colours_used = 4,
                     .palette = palette,
                     .rows = std::string("\x30\0\0\0\x12\0\0\0"  // colour rows
                                         "\x40\0\0\0\0\0\0\0",   // mask: bottom right clear
                                         16)})
                .substr(14),
            2, 2),
       {r, g, b, k},
       {255, 255, 255, 0}},
      {"icon, 32 bits with alpha",
       Icon(MakeBmp({.width = 2,
                     .height = 4,
                     .bits = 32,
                     .rows = std::string("\xFF\0\0\xFF\0\0\0\0"
                                         "\0\0\xFF\xFF\0\xFF\0\xFF",
                                         16) +
                             std::string(8, '\0')})
                .substr(14),
            2, 2),
       {r, g, b, k},
       {255, 255, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = DecodePicture(c.bytes);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width(), 2);
    ASSERT_EQ(picture->height(), 2);
    // Colours are compared under clear pixels too, unlike in the GIF test, so the bottom right
    // must be black in both icons.
    EXPECT_EQ(std::vector<display::Pixel>(picture->pixels.pixels().begin(),
                                          picture->pixels.pixels().end()),
              c.pixels);
    EXPECT_EQ(picture->mask, c.mask);
  }
  // An icon may hold a PNG instead of a bitmap.
  const std::string png = ZeroPng(3, 2);
  auto from_png = DecodePicture(Icon(png, 3, 2));
  ASSERT_NE(from_png, nullptr);
  EXPECT_EQ(from_png->width(), 3);
  // The last pixel of the 3 x 2 picture, which lies inside a partly used byte of its row.
  EXPECT_EQ(from_png->pixels.Get(2, 1), display::Rgb(0, 0, 0));
}

TEST(Pictures, RefusalsSayWhy) {
  // The two oversized GIFs test separate checks: one has a huge screen, the other keeps a 2 x 2
  // screen and has a huge frame. Neither carries pixel data to match, so the refusal has to come
  // from the stated sizes.
  struct Case {
    Bytes bytes;
    // A part of the message that sets this refusal apart from the others; the full text may hold
    // more.
    const char* reason;
  } cases[] = {
      {ToBytes(testing::MakeBmp({.width = 2,
                                 .height = 2,
                                 .bits = 8,
                                 .compression = 1,
                                 .palette = std::string(1024, '\0'),
                                 .rows = std::string("\2\1\0\1", 4)})),
       "8-bit run-length compression"},
      {Icon(testing::MakeBmp({.info_size = 12}).substr(14), 1, 1), "icon: bitmap information"},
      {ToBytes(MakeGif({.screen_width = 8192, .screen_height = 8192})), "GIF screen: picture of"},
      {ToBytes(MakeGif({.width = 5000, .height = 5000})), "GIF frame: picture of 5000 x 5000"},
      {ToBytes(ZeroPng(8192, 8192)), "PNG: picture of 8192 x 8192 pixels is over the limit"},
      {{'R', 'I', 'F', 'F'}, "not a picture the loader knows"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DecodePicture(c.bytes), nullptr) << c.reason;
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test, and nothing else may be printed before the message.
    EXPECT_EQ(said.rfind("forms: picture not decoded: ", 0), 0u) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
  }
}

// A JPEG whose frame header claims `width` × `height`, followed by a small picture's data.
Bytes JpegClaiming(int width, int height) {
  // Must be a baseline file: the search below looks for marker FF C0, and a progressive file uses
  // another marker for its frame header.
  Bytes jpeg = EncodeJpeg(TwoColours(16, 16).pixels, false);
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // start of frame: length, precision, h, w
      // The offset skips two marker bytes, two length bytes and the precision. Both sizes are high
      // byte first, so 65000 is written as FD E8.
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

// Pictures whose few bytes claim a huge size are refused before anything is allocated for
// them: decoding each in a child process leaves its peak memory where it was. The same
// measure sees a picture that is really decoded.
TEST(Pictures, AFewBytesNeverCostMoreMemoryThanThePictureLimitAllows) {
  const std::string gif_bomb = MakeGif({.screen_width = 8192,
                                        .screen_height = 8192,
                                        .table_bits = 0,
                                        .width = 1,
                                        .height = 1,
                                        .indexes = {1}});
  // 13 bytes of header, 6 of a two-colour table, 10 of frame header, 5 of image data and the
  // closing semicolon. It confirms how little input asks for 67 million pixels.
  ASSERT_EQ(gif_bomb.size(), 35u);
  const std::string png_bomb = ZeroPng(8192, 8192);
  // The rows come to 8192 * 1025 bytes, about 8 MiB, before compression.
  EXPECT_LT(png_bomb.size(), 70'000u);
  const struct {
    const char* what;
    Bytes bytes;
  } bombs[] = {
      {"GIF of an 8192 x 8192 screen", ToBytes(gif_bomb)},
      {"PNG of 8192 x 8192 zeros", ToBytes(png_bomb)},
      {"JPEG claiming 65000 x 65000", JpegClaiming(65000, 65000)},
      {"BMP claiming 60000 x 60000", ToBytes(testing::MakeBmp({.width = 60000, .height = 60000}))},
  };
  constexpr std::int64_t kSmallKiB = 8 * 1024;
  for (const auto& bomb : bombs) {
    const std::int64_t grew = testing::PeakMemoryGrowthKiB([&] {
      // A failed expectation inside the child would not reach this process, so a wrong result ends
      // the child and shows up as a negative growth.
      if (DecodePicture(bomb.bytes) != nullptr) std::abort();  // it must be refused
    });
    EXPECT_GE(grew, 0) << bomb.what << ": the child failed or decoded it";
    EXPECT_LT(grew, kSmallKiB) << bomb.what;
  }
  // 2048 × 2048 really decoded: 4 Mi pixels of at least 8 bytes on the way.
  const Bytes real = ToBytes(ZeroPng(2048, 2048));
  // Guards the checks above: a measure that reported no growth at all would let every bomb pass.
  // The bound is 4 Mi pixels times 8 bytes, which is 32768 KiB.
  const std::int64_t grew = testing::PeakMemoryGrowthKiB([&] {
    if (DecodePicture(real) == nullptr) std::abort();
  });
  EXPECT_GT(grew, 4 * 1024 * 8) << "the measure sees a decoded picture";
}

TEST(Pictures, ImagesTakeThePictureSizeUnlessStretched) {
  Form form("MainForm");
  Control* image = form.Create(Kind::Image, "cmdNext");
  auto face = DecodePicture(EncodeGif(TwoColours(137, 23)));
  image->SetPicture(face);
  // Control sizes are in units of 15 to the pixel here: 137 * 15 = 2055 and 23 * 15 = 345.
  EXPECT_EQ(image->width(), 2055);
  EXPECT_EQ(image->height(), 345);
  image->SetPicture(EmptyPicture());
  EXPECT_EQ(image->width(), 2055) << "an empty picture keeps the size";
  Control* back = form.Create(Kind::Image, "imgBack");
  // Set before the picture arrives, since SetPicture is what would otherwise replace the width of
  // 300 with 2055.
  back->stretch = true;
  back->SetWidth(300);
  back->SetPicture(face);
  EXPECT_EQ(back->width(), 300);
}

}  // namespace
}  // namespace platform::forms
