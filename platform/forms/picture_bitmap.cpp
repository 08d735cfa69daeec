// Bitmaps (.bmp files) and icons. The layout of both comes from the one bitmap reader of
// platform/pictures.h, which refuses what cannot be read exactly (compression, header sizes it
// does not know, palettes that run into the rows, more pixels than the limit); this file only
// turns the rows it has placed into pixels. An icon shows its first image: a bitmap whose 1-bit
// mask (or, at 32 bits, alpha) says what is clear, or a PNG.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/picture_decoders.h"

namespace platform::forms::decoders {
namespace {

using pictures::BitmapLayout;

std::uint32_t Read32(Bytes bytes, size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Read16(Bytes bytes, size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// A 5-bit channel as 8 bits.
std::uint8_t Widen5(unsigned value) {
  return static_cast<std::uint8_t>((value & 31) * 255 / 31);
}

// The pixels of a placed bitmap; `alpha` gets each pixel's fourth byte at 32 bits.
std::shared_ptr<Picture> ReadPixels(Bytes bytes, const BitmapLayout& layout,
                                    std::vector<std::uint8_t>* alpha) {
  std::vector<display::Pixel> palette(static_cast<size_t>(layout.palette_entries));
  for (size_t i = 0; i < palette.size(); ++i) {
    const std::uint8_t* entry = bytes.data() + layout.palette_offset + 4 * i;
    palette[i] = display::Rgb(entry[2], entry[1], entry[0]);
  }
  auto picture = std::make_shared<Picture>();
  picture->pixels = display::Framebuffer::ForOverwrite(layout.width, layout.height);
  if (alpha != nullptr && layout.bits == 32) {
    alpha->resize(static_cast<size_t>(layout.width) * layout.height);
  }
  for (int y = 0; y < layout.height; ++y) {
    const std::uint8_t* row = bytes.data() + layout.RowOffset(y);
    auto out = picture->pixels.row(y);
    for (int x = 0; x < layout.width; ++x) {
      display::Pixel pixel = 0;
      if (layout.bits <= 8) {
        const int per_byte = 8 / layout.bits;
        const int shift = 8 - layout.bits * (x % per_byte + 1);
        const unsigned index = (row[x / per_byte] >> shift) & ((1u << layout.bits) - 1);
        pixel = index < palette.size() ? palette[index] : 0;  // past the palette: black
      } else if (layout.bits == 16) {
        const unsigned value = row[2 * x] | row[2 * x + 1] << 8;
        pixel = display::Rgb(Widen5(value >> 10), Widen5(value >> 5), Widen5(value));
      } else {
        const std::uint8_t* p = row + static_cast<size_t>(x) * (layout.bits / 8);
        pixel = display::Rgb(p[2], p[1], p[0]);
        if (layout.bits == 32 && alpha != nullptr) {
          (*alpha)[static_cast<size_t>(y) * layout.width + x] = p[3];
        }
      }
      out[static_cast<size_t>(x)] = pixel;
    }
  }
  return picture;
}

// An icon's bitmap: its colours, and what is clear from its alpha when a 32-bit image has any
// (older icons leave that byte 0 and use the mask), else from its mask (a set bit is clear).
std::shared_ptr<Picture> ReadIconBitmap(Bytes image, const BitmapLayout& layout) {
  std::vector<std::uint8_t> alpha;
  auto picture = ReadPixels(image, layout, &alpha);
  picture->mask.assign(static_cast<size_t>(layout.width) * layout.height, 255);
  const bool has_alpha = std::any_of(alpha.begin(), alpha.end(), [](auto a) { return a != 0; });
  for (int y = 0; y < layout.height; ++y) {
    const std::uint8_t* mask_row = image.data() + layout.MaskRowOffset(y);
    for (int x = 0; x < layout.width; ++x) {
      const size_t at = static_cast<size_t>(y) * layout.width + x;
      const bool clear = has_alpha ? alpha[at] < 128 : (mask_row[x / 8] >> (7 - x % 8) & 1) != 0;
      if (clear) picture->mask[at] = 0;
    }
  }
  if (std::all_of(picture->mask.begin(), picture->mask.end(), [](auto m) { return m == 255; })) {
    picture->mask.clear();
  }
  return picture;
}

}  // namespace

Decoded DecodeBmp(Bytes bytes) {
  auto layout = pictures::ReadBmpLayout(bytes, bytes.size());
  if (!layout) return Error{layout.error()};
  return ReadPixels(bytes, *layout, nullptr);
}

Decoded DecodeIcon(Bytes bytes) {
  constexpr size_t kHeader = 6, kEntry = 16;
  constexpr std::uint16_t kIconType = 1;
  if (bytes.size() < kHeader + kEntry || Read16(bytes, 2) != kIconType || Read16(bytes, 4) < 1) {
    return Error{"icon without an image"};
  }
  // The first entry of the directory: its size and where it lies.
  const std::uint32_t size = Read32(bytes, kHeader + 8);
  const std::uint32_t offset = Read32(bytes, kHeader + 12);
  if (offset > bytes.size() || size > bytes.size() - offset) {
    return Error{"icon image at byte " + std::to_string(offset) + " (" + std::to_string(size) +
                 " bytes) lies past the end of the file"};
  }
  const Bytes image = bytes.subspan(offset, size);
  if (image.size() >= 4 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' &&
      image[3] == 'G') {
    return DecodePng(image);
  }
  auto layout = pictures::ReadIconBitmapLayout(image);
  if (!layout) return Error{"icon: " + layout.error()};
  return ReadIconBitmap(image, *layout);
}

}  // namespace platform::forms::decoders
