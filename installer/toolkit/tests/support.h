// Small helpers shared by the toolkit's tests: pictures of one colour, raw TGA bytes and
// pixel reads in top-down coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "installer/toolkit/tga_image.h"

namespace installer::toolkit::testing {

using Bgr = std::array<std::uint8_t, 3>;

// A picture of `width` x `height` in `format`, every pixel (b, g, r[, a]).
inline TgaImage Solid(int width, int height, std::uint32_t format, Bgr colour,
                      std::uint8_t alpha = 255) {
  TgaImage image;
  image.Create(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), format,
               false);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.PixelAddress(x, row);
      p[0] = colour[0];
      p[1] = colour[1];
      p[2] = colour[2];
      if (format == kFormatBgra) p[3] = alpha;
    }
  }
  return image;
}

// The pixel at (x, y) counted from the top, as blue, green, red.
inline Bgr At(const TgaImage& image, int x, int y) {
  const std::uint8_t* p = image.PixelAddress(x, image.height() - 1 - y);
  return Bgr{p[0], p[1], p[2]};
}

// Sets the pixel at (x, y) counted from the top.
inline void Put(TgaImage& image, int x, int y, Bgr colour, std::uint8_t alpha = 255) {
  std::uint8_t* p = image.PixelAddress(x, image.height() - 1 - y);
  p[0] = colour[0];
  p[1] = colour[1];
  p[2] = colour[2];
  if (image.format() == kFormatBgra) p[3] = alpha;
}

// A TGA file: the 18-byte header with the given fields, then `pixels`.
inline std::string TgaFile(std::uint8_t colour_map, std::uint8_t type, int width, int height,
                           std::uint8_t bits, const std::string& pixels) {
  std::string bytes(18, '\0');
  bytes[1] = static_cast<char>(colour_map);
  bytes[2] = static_cast<char>(type);
  bytes[12] = static_cast<char>(width & 0xFF);
  bytes[13] = static_cast<char>(width >> 8);
  bytes[14] = static_cast<char>(height & 0xFF);
  bytes[15] = static_cast<char>(height >> 8);
  bytes[16] = static_cast<char>(bits);
  return bytes + pixels;
}

}  // namespace installer::toolkit::testing
