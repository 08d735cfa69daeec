// Encoding pictures as GIF and JPEG: for the tools that make artwork at build time and for
// tests that need encoded bytes. Programs only decode (DecodePicture in platform/forms.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/forms.h"

namespace platform::forms {

// GIF89a of `picture`; pixels whose mask byte is 0 become the transparent colour. More than 255
// colours are reduced to a 6×6×6 colour cube. Empty on failure.
std::vector<std::uint8_t> EncodeGif(const Picture& picture);
// Baseline JPEG, or progressive when asked. Empty on failure.
std::vector<std::uint8_t> EncodeJpeg(const display::Framebuffer& pixels, bool progressive,
                                     int quality = 85);
// A CMYK JPEG of `width` × `height` from `cmyk` (4 bytes a pixel, stored as given). With
// `adobe_marker` the file says its inks are stored inverted (255 is no ink), as Adobe's writers
// do; without, they are plain. Empty on failure.
std::vector<std::uint8_t> EncodeCmykJpeg(const std::vector<std::uint8_t>& cmyk, int width,
                                         int height, bool adobe_marker);

}  // namespace platform::forms
