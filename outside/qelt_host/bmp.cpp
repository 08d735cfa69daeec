// Pictures from uncompressed 24- and 32-bit .bmp files, placed by the shared bitmap layout
// reader (which also holds them to the shared picture limit).
#include <cstdio>
#include <span>

#include "outside/qelt_host/internal.h"
#include "platform/pictures.h"

namespace qelt_host::internal {

bool ReadBmp(std::string_view bytes, SQPicture& picture) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  auto layout = platform::pictures::ReadBmpLayout(data, data.size());
  if (!layout) {
    std::fprintf(stderr, "qelt: picture not read: %s\n", layout.error().c_str());
    return false;
  }
  if (layout->bits != 24 && layout->bits != 32) {
    std::fprintf(stderr, "qelt: picture not read: %d bits per pixel (24 or 32 are read)\n",
                 layout->bits);
    return false;
  }
  const size_t pixel_bytes = static_cast<size_t>(layout->bits / 8);
  picture.width = layout->width;
  picture.height = layout->height;
  picture.pixels.resize(static_cast<size_t>(layout->width) * layout->height);
  for (int row = 0; row < layout->height; ++row) {
    const std::uint8_t* source = data.data() + layout->RowOffset(row);
    for (int column = 0; column < layout->width; ++column, source += pixel_bytes) {
      // Blue, green, red; a 32-bit file's fourth byte is not an alpha here.
      picture.pixels[static_cast<size_t>(row) * layout->width + column] =
          0xFF000000 | std::uint32_t{source[2]} << 16 | std::uint32_t{source[1]} << 8 | source[0];
    }
  }
  return true;
}

}  // namespace qelt_host::internal
