// PNG through libpng's simplified reader. The header is read first, and the size checked against
// the pixel limit, before the one buffer the rows go into is allocated; libpng's own bounds keep
// what it allocates for ancillary chunks small.
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/picture_decoders.h"

namespace platform::forms::decoders {

Decoded DecodePng(Bytes bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return Error{std::string("PNG header: ") + image.message};
  }
  if (auto fits = pictures::CheckPixelCount(image.width, image.height); !fits) {
    png_image_free(&image);
    return Error{"PNG: " + fits.error()};
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    std::string reason = std::string("PNG data: ") + image.message;
    png_image_free(&image);
    return Error{reason};
  }
  auto picture = std::make_shared<Picture>();
  picture->pixels = display::Framebuffer::ForOverwrite(static_cast<int>(image.width),
                                                       static_cast<int>(image.height));
  picture->mask.resize(static_cast<size_t>(image.width) * image.height);
  bool any_clear = false;
  for (size_t i = 0; i < picture->mask.size(); ++i) {
    const std::uint8_t* p = &rgba[4 * i];
    picture->pixels.pixels()[i] = display::Rgb(p[0], p[1], p[2]);
    picture->mask[i] = p[3] >= 128 ? 255 : 0;
    any_clear |= p[3] < 128;
  }
  if (!any_clear) picture->mask.clear();
  return picture;
}

}  // namespace platform::forms::decoders
