// The picture loader: GIF through giflib, JPEG through libjpeg, PNG through libpng. Each decoder
// turns every failure into nullptr; libjpeg's default error handler would end the process, so
// it gets one that jumps back instead.
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>

// clang-format off
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include "platform/forms.h"

namespace platform::forms {
namespace {

constexpr int kMaxSide = 8192;  // larger pictures are refused before anything is allocated

bool SizeOk(long width, long height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// ----- GIF -----------------------------------------------------------------------------------

struct GifReader {
  std::span<const std::uint8_t> bytes;
  size_t at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* out, int wanted) {
  auto* reader = static_cast<GifReader*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(wanted), reader->bytes.size() - reader->at);
  std::memcpy(out, reader->bytes.data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

PicturePtr DecodeGif(std::span<const std::uint8_t> bytes) {
  GifReader reader{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadGif, &error);
  if (!gif) return nullptr;
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int e = 0;
      DGifCloseFile(gif, &e);
    }
  } closer{gif};
  if (!SizeOk(gif->SWidth, gif->SHeight)) return nullptr;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) return nullptr;
  const SavedImage& image = gif->SavedImages[0];
  const ColorMapObject* colors =
      image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  if (!colors) return nullptr;
  int transparent = -1;
  GraphicsControlBlock gcb;
  if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparent = gcb.TransparentColor;

  auto picture = std::make_shared<Picture>();
  picture->pixels = display::Framebuffer(gif->SWidth, gif->SHeight);
  picture->mask.assign(static_cast<size_t>(gif->SWidth) * gif->SHeight, 0);
  const GifImageDesc& d = image.ImageDesc;
  for (int y = 0; y < d.Height; ++y) {
    for (int x = 0; x < d.Width; ++x) {
      int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
      int sx = d.Left + x, sy = d.Top + y;
      if (index == transparent || index >= colors->ColorCount) continue;
      if (!picture->pixels.Contains(sx, sy)) continue;
      const GifColorType& c = colors->Colors[index];
      picture->pixels.Set(sx, sy, display::Rgb(c.Red, c.Green, c.Blue));
      picture->mask[static_cast<size_t>(sy) * gif->SWidth + sx] = 255;
    }
  }
  return picture;
}

// ----- JPEG ----------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// libjpeg's errors jump back into this frame, so it holds nothing that has a destructor.
bool ReadJpeg(std::span<const std::uint8_t> bytes, Picture& picture,
              std::vector<std::uint8_t>& row) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      !SizeOk(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  picture.pixels = display::Framebuffer(info.output_width, info.output_height);
  row.resize(static_cast<size_t>(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    int y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    auto out = picture.pixels.row(y);
    for (size_t x = 0; x < out.size(); ++x)
      out[x] = display::Rgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

PicturePtr DecodeJpeg(std::span<const std::uint8_t> bytes) {
  auto picture = std::make_shared<Picture>();
  std::vector<std::uint8_t> row;
  if (!ReadJpeg(bytes, *picture, row)) return nullptr;
  return picture;
}

// ----- PNG -----------------------------------------------------------------------------------

PicturePtr DecodePng(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
  if (!SizeOk(image.width, image.height)) {
    png_image_free(&image);
    return nullptr;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  auto picture = std::make_shared<Picture>();
  picture->pixels = display::Framebuffer(image.width, image.height);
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

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

PicturePtr DecodePicture(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, "GIF8")) return DecodeGif(bytes);
  if (StartsWith(bytes, "\xFF\xD8")) return DecodeJpeg(bytes);
  if (StartsWith(bytes, "\x89PNG")) return DecodePng(bytes);
  return nullptr;
}

PicturePtr EmptyPicture() {
  static const PicturePtr empty = std::make_shared<Picture>();
  return empty;
}

}  // namespace platform::forms
