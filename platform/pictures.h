// What a picture file may ask for before a reader allocates anything for it, and where the
// parts of a device-independent bitmap (a .bmp file, or a picture inside an icon) lie.
//
// Every picture reader of the system (the browser's BMP files, the installer's TGA files, the
// wizard's picture loader) asks here, so that the pixel limit and the bitmap rules are one
// rule each. A reader refuses what these functions refuse, and logs the reason they give.
// Pure functions over bytes: any thread.
#pragma once

#include <cstdint>
#include <span>

#include "platform/result.h"

namespace platform::pictures {

// The most pixels one picture may have (4096 × 4096). The largest pictures of the game and the
// wizard (screens, map levels, backgrounds) are far smaller; at 4 bytes a pixel a picture stays
// within 64 MiB whatever a few bytes of header claim.
inline constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

// Ok when width and height are at least 1 and width × height is at most kMaxPixels; else an
// error that names the size. Ask before allocating anything the size decides.
Status CheckPixelCount(std::int64_t width, std::int64_t height);

// Where the parts of an uncompressed bitmap lie, all offsets from the start of the bytes that
// were given. Only what a reader can read exactly is described: no compression, an information
// header of 40, 108 or 124 bytes, a palette that lies before the rows.
struct BitmapLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows of the picture, always positive
  bool top_down = false;    // the first stored row is the top one (a negative stored height)
  int bits = 0;             // bits per pixel: 1, 4, 8, 16 (5 bits a channel), 24 or 32
  std::uint64_t palette_offset = 0;  // first palette entry: blue, green, red, unused
  int palette_entries = 0;           // 0 above 8 bits per pixel
  std::uint64_t pixel_offset = 0;    // the first stored row
  std::uint64_t stride = 0;          // bytes from one stored row to the next
  std::uint64_t mask_offset = 0;     // icons: the 1-bit transparency rows (0: none)
  std::uint64_t mask_stride = 0;

  // Offset of picture row `y`, counted from the top.
  std::uint64_t RowOffset(std::int32_t y) const {
    return pixel_offset + static_cast<std::uint64_t>(top_down ? y : height - 1 - y) * stride;
  }
  // The same for the icon mask's row `y` (stored in the colour rows' order).
  std::uint64_t MaskRowOffset(std::int32_t y) const {
    return mask_offset + static_cast<std::uint64_t>(top_down ? y : height - 1 - y) * mask_stride;
  }
};

// The bytes of the 14-byte file header and the longest information header a .bmp file can start
// with: read this much (or the whole file when it is shorter) to learn its layout.
inline constexpr std::size_t kBmpHeadBytes = 14 + 124;

// A .bmp file: `head` is the file's start (at least the file and information headers; the rest
// of the file may follow) and `file_size` the whole file's length. The rows are placed where the
// file header's pixel offset says; the file must hold every row.
Result<BitmapLayout> ReadBmpLayout(std::span<const std::uint8_t> head, std::uint64_t file_size);

// A bitmap picture inside an icon: `image` is the whole entry (information header, palette,
// colour rows, then the 1-bit mask rows; the stored height counts both sets of rows).
Result<BitmapLayout> ReadIconBitmapLayout(std::span<const std::uint8_t> image);

}  // namespace platform::pictures
