// GIF through giflib, read record by record rather than whole (DGifSlurp): the first frame is
// all that is shown, nothing is allocated for a frame or a screen before the pixel limit has
// passed it, and an extension whose first data block is empty ends there.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/picture_decoders.h"

namespace platform::forms::decoders {
namespace {

struct GifReader {
  Bytes bytes;
  size_t at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* out, int wanted) {
  auto* reader = static_cast<GifReader*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(wanted), reader->bytes.size() - reader->at);
  std::memcpy(out, reader->bytes.data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

Error GifError(const char* what, int code) {
  const char* text = GifErrorString(code);
  return Error{std::string("GIF ") + what + ": " + (text ? text : "unknown error")};
}

// Skips an extension, keeping the transparent colour of a graphic control block. A block whose
// first data block is empty has no more: asking for the next would take the next record's
// first byte for a block length.
bool ReadExtension(GifFileType* gif, int* transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  constexpr int kTransparentFlag = 0x01;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
    *transparent = (block[1] & kTransparentFlag) != 0 ? block[4] : -1;
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// The rows of a frame in the order they are stored: interlaced frames store every 8th row from
// 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  return order;
}

Decoded ReadFrame(GifFileType* gif, int transparent) {
  const GifImageDesc& frame = gif->Image;
  if (auto fits = pictures::CheckPixelCount(frame.Width, frame.Height); !fits) {
    return Error{"GIF frame: " + fits.error()};
  }
  // A GIF may have no colour table at all; its indexes are then shown as shades of grey.
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  auto picture = std::make_shared<Picture>();
  picture->pixels = display::Framebuffer(gif->SWidth, gif->SHeight);
  picture->mask.assign(static_cast<size_t>(gif->SWidth) * gif->SHeight, 0);
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  for (int row : StoredRowOrder(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
      return GifError("frame cut short", gif->Error);
    }
    const int y = frame.Top + row;
    for (int x = 0; x < frame.Width; ++x) {
      const int index = line[static_cast<size_t>(x)];
      const int sx = frame.Left + x;
      if (index == transparent || !picture->pixels.Contains(sx, y)) continue;
      display::Pixel colour =
          display::Rgb(static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index),
                       static_cast<std::uint8_t>(index));
      if (colours != nullptr) {
        if (index >= colours->ColorCount) continue;  // outside the table: left clear
        const GifColorType& c = colours->Colors[index];
        colour = display::Rgb(c.Red, c.Green, c.Blue);
      }
      picture->pixels.Set(sx, y, colour);
      picture->mask[static_cast<size_t>(y) * gif->SWidth + sx] = 255;
    }
  }
  return picture;
}

}  // namespace

Decoded DecodeGif(Bytes bytes) {
  GifReader reader{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadGif, &error);
  if (!gif) return GifError("header", error);
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int e = 0;
      DGifCloseFile(gif, &e);
    }
  } closer{gif};
  if (auto fits = pictures::CheckPixelCount(gif->SWidth, gif->SHeight); !fits) {
    return Error{"GIF screen: " + fits.error()};
  }
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GifError("record", gif->Error);
    switch (type) {
      case EXTENSION_RECORD_TYPE:
        if (!ReadExtension(gif, &transparent)) return GifError("extension", gif->Error);
        break;
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif) == GIF_ERROR) return GifError("frame header", gif->Error);
        return ReadFrame(gif, transparent);
      default:
        return Error{"GIF without a frame"};
    }
  }
}

}  // namespace platform::forms::decoders
