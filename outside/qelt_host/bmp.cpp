// Pictures from uncompressed 24- and 32-bit .bmp files.
#include <cstring>

#include "outside/qelt_host/internal.h"

namespace qelt_host::internal {
namespace {

constexpr int kMaxSide = 8192;  // larger than any screen this host shows

std::uint32_t Read32(std::string_view bytes, size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t Read16(std::string_view bytes, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

bool ReadBmp(std::string_view bytes, SQPicture& picture) {
  constexpr size_t kHeaders = 14 + 40;
  if (bytes.size() < kHeaders || bytes.substr(0, 2) != "BM") return false;
  std::uint32_t data_offset = Read32(bytes, 10);
  std::uint32_t info_size = Read32(bytes, 14);
  auto width = static_cast<std::int32_t>(Read32(bytes, 18));
  auto height = static_cast<std::int32_t>(Read32(bytes, 22));
  std::uint16_t bits = Read16(bytes, 28);
  std::uint32_t compression = Read32(bytes, 30);
  bool top_down = height < 0;
  if (top_down) height = height == INT32_MIN ? 0 : -height;
  if (info_size < 40 || compression != 0 || (bits != 24 && bits != 32) || width <= 0 ||
      height <= 0 || width > kMaxSide || height > kMaxSide)
    return false;
  size_t pixel_bytes = bits / 8;
  size_t stride = (width * pixel_bytes + 3) / 4 * 4;
  if (data_offset > bytes.size() || (bytes.size() - data_offset) / stride < size_t(height))
    return false;

  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    size_t source = data_offset + (top_down ? row : height - 1 - row) * stride;
    for (int column = 0; column < width; ++column, source += pixel_bytes) {
      // Blue, green, red; a 32-bit file's fourth byte is not an alpha here.
      std::uint32_t blue = static_cast<unsigned char>(bytes[source]);
      std::uint32_t green = static_cast<unsigned char>(bytes[source + 1]);
      std::uint32_t red = static_cast<unsigned char>(bytes[source + 2]);
      picture.pixels[static_cast<size_t>(row) * width + column] =
          0xFF000000 | red << 16 | green << 8 | blue;
    }
  }
  return true;
}

}  // namespace qelt_host::internal
