/*
 * Turns pixels into GIF bytes through giflib and into JPEG bytes through libjpeg, wholly in
 * memory. The GIF path goes over the pixels twice: once to settle the palette, once to write
 * palette indexes, with giflib handing its output to a callback that appends to a vector. The JPEG
 * paths let libjpeg grow a buffer of its own, which is copied into the returned vector and then
 * freed. No state is shared between calls, and pictures without any area give an empty vector
 * before a library is touched.
 */
#include "platform/forms/picture_writer.h"

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <map>

// clang-format off
#include <gif_lib.h>
#include <jpeglib.h>
// clang-format on

namespace platform::forms {
namespace {

// giflib's output callback: UserData is the vector whose address was given to EGifOpen, so that
// vector must outlive the GIF handle. giflib takes a count other than `length` as a failed write.
int WriteGif(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

}  // namespace

std::vector<std::uint8_t> EncodeGif(const Picture& picture) {
  const int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) return {};
  // Palette: index 0 is the transparent colour; the rest the picture's colours.
  std::map<display::Pixel, int> palette;
  // Only pixels that will be seen claim a palette entry. Collecting stops at 256 colours, one more
  // than fits beside the transparent index, which is enough to tell that the cube is needed.
  for (size_t i = 0; i < picture.pixels.pixels().size(); ++i) {
    if (!picture.mask.empty() && !picture.mask[i]) continue;
    if (palette.size() <= 255) palette.emplace(picture.pixels.pixels()[i], 0);
  }
  const bool cube = palette.size() > 255;
  std::vector<GifColorType> colors(256, GifColorType{0, 0, 0});
  // Entry 1 + i holds the cube colour whose red, green and blue steps are the base-6 digits of i,
  // each step being 51. For i = 157 the digits are 4, 2, 1, giving the colour 204, 102, 51.
  if (cube) {
    for (int i = 0; i < 216; ++i)
      colors[1 + i] = {static_cast<GifByteType>(i / 36 * 51),
                       static_cast<GifByteType>(i / 6 % 6 * 51),
                       static_cast<GifByteType>(i % 6 * 51)};
  } else {
    int next = 1;
    // The map hands out its colours in ascending pixel order, so indexes depend on which colours
    // occur and not on where they lie in the picture.
    for (auto& [pixel, index] : palette) {
      index = next;
      colors[next++] = {display::Red(pixel), display::Green(pixel), display::Blue(pixel)};
    }
  }
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteGif, &error);
  if (!gif) return {};
  // The graphic control extension that carries the transparent index belongs to GIF89a, so the
  // version is set before the screen descriptor writes the header.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
  // The extension must come before the image descriptor, as it applies to the frame that follows.
  // Without a mask it is left out, and index 0 then goes unused.
  if (ok && !picture.mask.empty()) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = 0;
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&gcb, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
         GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(w);
  for (int y = 0; ok && y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      // Adding 25 before dividing by 51 rounds a channel to its nearest cube step: 200, 100, 30
      // becomes steps 4, 2, 1 and index 1 + 144 + 12 + 1 = 158. Without the cube, each unmasked
      // pixel is sure to be in the map already.
      display::Pixel p = picture.pixels.pixels()[i];
      if (!picture.mask.empty() && !picture.mask[i])
        line[x] = 0;
      else if (cube)
        line[x] = static_cast<GifPixelType>(1 + (display::Red(p) + 25) / 51 * 36 +
                                            (display::Green(p) + 25) / 51 * 6 +
                                            (display::Blue(p) + 25) / 51);
      else
        line[x] = static_cast<GifPixelType>(palette[p]);
    }
    ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
  }
  // giflib works from its own copy of the colour map, so this one is freed here whether or not the
  // writing succeeded.
  if (map) GifFreeMapObject(map);
  // Closing writes the trailer through the callback, so `out` is complete only after this, and a
  // failure here also makes the result empty.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> EncodeJpeg(const display::Framebuffer& pixels, bool progressive,
                                     int quality) {
  if (pixels.width() <= 0 || pixels.height() <= 0) return {};
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  // Starting from a null buffer makes libjpeg allocate one with malloc and replace it as it grows.
  // The pointer and size are final only after jpeg_finish_compress.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = pixels.width();
  info.image_height = pixels.height();
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; quality and progression
  // adjust the defaults and must follow them, before compression starts.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<size_t>(pixels.width()) * 3);
  while (info.next_scanline < info.image_height) {
    auto in = pixels.row(info.next_scanline);
    for (size_t x = 0; x < in.size(); ++x) {
      row[3 * x] = display::Red(in[x]);
      row[3 * x + 1] = display::Green(in[x]);
      row[3 * x + 2] = display::Blue(in[x]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// The ink bytes go in unchanged and the marker only tells a reader how to take them: four zero
// bytes decode as white without it and as black with it.
std::vector<std::uint8_t> EncodeCmykJpeg(const std::vector<std::uint8_t>& cmyk, int width,
                                         int height, bool adobe_marker) {
  if (width <= 0 || height <= 0 || cmyk.size() != static_cast<size_t>(width) * height * 4) {
    return {};
  }
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, JCS_CMYK);
  // jpeg_set_colorspace sets this flag itself for CMYK, so the caller's choice has to be stored
  // after that call.
  info.write_Adobe_marker = adobe_marker ? TRUE : FALSE;
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, but compression only reads the samples, so rows are passed
    // straight from the caller's vector without a copy.
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(cmyk.data()) +
                        static_cast<size_t>(info.next_scanline) * width * 4};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace platform::forms
