// The decoders behind DecodePicture, one file each. Each gives the picture or the reason it
// refused the bytes; none allocates for a picture before its size has passed the shared pixel
// limit (platform/pictures.h). Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/forms.h"
#include "platform/pictures.h"
#include "platform/result.h"

namespace platform::forms::decoders {

using Bytes = std::span<const std::uint8_t>;
using Decoded = Result<std::shared_ptr<Picture>>;

// GIF: the first frame on its logical screen; the rest of the screen is clear.
Decoded DecodeGif(Bytes bytes);
// JPEG: baseline and progressive; grey, colour and CMYK (Adobe's inverted form as well).
Decoded DecodeJpeg(Bytes bytes);
// PNG, with its transparency.
Decoded DecodePng(Bytes bytes);
// A .bmp file.
Decoded DecodeBmp(Bytes bytes);
// An icon file: its first image, a bitmap with its mask or a PNG.
Decoded DecodeIcon(Bytes bytes);

}  // namespace platform::forms::decoders
