// PNG reading and writing through libpng's simplified API.
#include <png.h>

#include <string>

#include "platform/display.h"
#include "platform/files.h"

namespace platform::display {

// Packs the pixels as three bytes each, encodes them in memory, and only then hands the finished
// bytes to the file writer, so an encoding error never touches the path.
Status SavePng(const Framebuffer& frame, const fs::path& path) {
  if (frame.width() == 0 || frame.height() == 0) {
    return Error{"cannot save an empty picture as " + path.string()};
  }
  std::vector<png_byte> rgb;
  rgb.reserve(static_cast<size_t>(frame.width()) * frame.height() * 3);
  for (Pixel p : frame.pixels()) {
    rgb.push_back(Red(p));
    rgb.push_back(Green(p));
    rgb.push_back(Blue(p));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width());
  image.height = static_cast<png_uint_32>(frame.height());
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no output buffer libpng only reports the size needed; the second call does the writing.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    return Error{std::string("cannot encode PNG: ") + image.message};
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) {
    return Error{std::string("cannot encode PNG: ") + image.message};
  }
  // The second call sets size to the bytes really written.
  bytes.resize(size);
  return files::WriteFileAtomic(path, bytes);
}

Result<Framebuffer> LoadPng(const fs::path& path) {
  auto bytes = files::ReadFile(path);
  if (!bytes) return Error{bytes.error()};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())) {
    return Error{path.string() + ": not a PNG picture: " + image.message};
  }
  image.format = PNG_FORMAT_RGB;
  // Bounded so a hostile header cannot ask for gigabytes.
  constexpr png_uint_32 kMaxSide = 16384;
  if (image.width > kMaxSide || image.height > kMaxSide) {
    // The reader opened above still holds memory; png_image_finish_read would release it, but this
    // path never gets there.
    png_image_free(&image);
    return Error{path.string() + ": picture too large"};
  }
  // At the limit this is 16384 * 16384 * 3 = 805306368 bytes, which still fits in 32 bits. The
  // zeroed buffer also serves as a black background for transparent pixels, since no background
  // colour is passed below.
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    return Error{path.string() + ": broken PNG: " + image.message};
  }
  Framebuffer frame(static_cast<int>(image.width), static_cast<int>(image.height));
  auto pixels = frame.pixels();
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = Rgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  }
  return frame;
}

}  // namespace platform::display
