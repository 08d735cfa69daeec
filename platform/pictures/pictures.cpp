/*
 * Works out from the header fields where the palette, colour rows and icon mask of an uncompressed
 * bitmap lie, without reading a pixel. Both layout readers start with the shared information
 * header parser, which fills in width, depth, palette and stride but leaves the height and the row
 * positions to them. They then check the pixel count, place the rows, and compare the end of the
 * last row with the bytes available. The pixel count has to pass first, because it bounds the
 * products of stride and height that follow. No state is kept between calls.
 */
#include "platform/pictures.h"

#include <string>

namespace platform::pictures {
namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kNoCompression = 0;
constexpr int kMostPaletteEntries = 256;

// Little-endian, with no bounds check: the caller must have made sure that at + 4 bytes exist.
// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int.
std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Serves the error text only; it is called for nonzero values, so uncompressed needs no case.
const char* CompressionName(std::uint32_t compression) {
  switch (compression) {
    case 1:
      return "8-bit run-length";
    case 2:
      return "4-bit run-length";
    case 3:
    case 6:
      return "bit-field";
    case 4:
      return "embedded JPEG";
    case 5:
      return "embedded PNG";
    default:
      return "unknown";
  }
}

// The information header at `info` (its size, the picture's size and format, its palette);
// the caller places the rows. `stored_height` is what the header says, before icons halve it.
Result<BitmapLayout> ReadInfoHeader(std::span<const std::uint8_t> bytes, std::size_t info,
                                    std::int64_t* stored_height) {
  if (bytes.size() < info + 4) return Error{"bitmap cut short before its information header"};
  const std::uint32_t header_size = Read32(bytes, info);
  if (header_size != 40 && header_size != 108 && header_size != 124) {
    return Error{"bitmap information header of " + std::to_string(header_size) +
                 " bytes is not read (40, 108 or 124 are)"};
  }
  // The fixed-offset reads below have no checks of their own. The last one ends at info + 36,
  // within even the shortest accepted header of 40 bytes.
  if (bytes.size() < info + header_size) return Error{"bitmap cut short in its header"};
  // The cast keeps the sign, so a negative width stays negative until CheckPixelCount refuses it.
  const auto width = static_cast<std::int32_t>(Read32(bytes, info + 4));
  *stored_height = static_cast<std::int32_t>(Read32(bytes, info + 8));
  const int bits = Read16(bytes, info + 14);
  const std::uint32_t compression = Read32(bytes, info + 16);
  const std::uint32_t colours_used = Read32(bytes, info + 32);
  if (compression != kNoCompression) {
    return Error{std::string("bitmap with ") + CompressionName(compression) + " compression (" +
                 std::to_string(compression) + ") is not read"};
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return Error{"bitmap of " + std::to_string(bits) + " bits per pixel is not read"};
  }
  // Checked at every depth, not just for palette pictures: the icon reader uses this count to step
  // over a palette above 8 bits too.
  if (colours_used > kMostPaletteEntries) {
    return Error{"bitmap palette of " + std::to_string(colours_used) + " entries is more than 256"};
  }
  BitmapLayout layout;
  layout.width = width;
  layout.bits = bits;
  layout.palette_offset = info + header_size;
  // A count of 0 means the full palette for the depth, so 4 bits give 1 << 4 = 16 entries.
  if (bits <= 8) layout.palette_entries = colours_used != 0 ? colours_used : 1 << bits;
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, 12 bytes. A negative width gives a meaningless stride here, but both callers refuse it
  // before using the stride.
  layout.stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  return layout;
}

Status CheckRowsFit(std::uint64_t end_of_rows, std::uint64_t size) {
  if (end_of_rows > size) {
    return Error{"bitmap rows end at byte " + std::to_string(end_of_rows) + " of " +
                 std::to_string(size)};
  }
  return Ok();
}

}  // namespace

Status CheckPixelCount(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) {
    return Error{"picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels has no pixels"};
  }
  // Dividing avoids a product that could overflow. For a height of 4097 the quotient is 4095, so a
  // width of 4096 is refused.
  if (width > kMaxPixels / height) {
    return Error{"picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels is over the limit of " + std::to_string(kMaxPixels) + " pixels"};
  }
  return Ok();
}

Result<BitmapLayout> ReadBmpLayout(std::span<const std::uint8_t> head, std::uint64_t file_size) {
  if (head.size() < kFileHeaderBytes || head[0] != 'B' || head[1] != 'M') {
    return Error{"not a BMP file (no \"BM\")"};
  }
  std::int64_t stored_height = 0;
  auto layout = ReadInfoHeader(head, kFileHeaderBytes, &stored_height);
  if (!layout) return layout;
  layout->top_down = stored_height < 0;
  // Negated in 64 bits, because the lowest 32-bit height has no positive 32-bit counterpart. The
  // pixel limit then refuses it, so the narrowing below loses nothing.
  const std::int64_t height = stored_height < 0 ? -stored_height : stored_height;
  if (auto fits = CheckPixelCount(layout->width, height); !fits) return Error{fits.error()};
  layout->height = static_cast<std::int32_t>(height);
  // The rows lie where the file header says: after the palette, which a reader must be able to
  // take whole from between the headers and the rows.
  layout->pixel_offset = Read32(head, 10);
  const std::uint64_t palette_end =
      layout->palette_offset + static_cast<std::uint64_t>(layout->palette_entries) * 4;
  if (layout->pixel_offset < palette_end) {
    return Error{"BMP rows at byte " + std::to_string(layout->pixel_offset) +
                 " overlap its headers or palette (which end at byte " +
                 std::to_string(palette_end) + ")"};
  }
  // The palette ends at or before the rows, so a file that holds every row holds the palette as
  // well, even when `head` stops short of it.
  if (auto fits = CheckRowsFit(layout->pixel_offset + layout->stride * layout->height, file_size);
      !fits) {
    return Error{fits.error()};
  }
  return layout;
}

Result<BitmapLayout> ReadIconBitmapLayout(std::span<const std::uint8_t> image) {
  std::int64_t stored_height = 0;
  auto layout = ReadInfoHeader(image, 0, &stored_height);
  if (!layout) return layout;
  // The stored height counts the colour rows and the mask rows; icons are never top-down.
  if (stored_height < 0) return Error{"icon bitmap with a negative height"};
  // An odd stored height rounds down; a stored height of 1 becomes 0 and is refused as having no
  // pixels.
  layout->height = static_cast<std::int32_t>(stored_height / 2);
  if (auto fits = CheckPixelCount(layout->width, layout->height); !fits) {
    return Error{fits.error()};
  }
  // Without a file header the rows follow the palette directly, which an icon of more than 8
  // bits per pixel may still carry.
  const std::uint64_t entries = layout->bits <= 8 ? layout->palette_entries : Read32(image, 32);
  layout->pixel_offset = layout->palette_offset + entries * 4;
  layout->mask_offset = layout->pixel_offset + layout->stride * layout->height;
  // One bit per pixel with the same 4-byte padding: a width of 33 takes 8 bytes a row.
  layout->mask_stride = (static_cast<std::uint64_t>(layout->width) + 31) / 32 * 4;
  if (auto fits =
          CheckRowsFit(layout->mask_offset + layout->mask_stride * layout->height, image.size());
      !fits) {
    return Error{fits.error()};
  }
  return layout;
}

}  // namespace platform::pictures
