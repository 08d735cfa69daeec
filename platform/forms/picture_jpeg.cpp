// JPEG through libjpeg. Its default error handler would end the process, so it gets one that
// jumps back instead; the size is checked against the pixel limit after the header and before
// decompression starts, which is where libjpeg allocates for the whole picture.
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/forms/picture_decoders.h"

namespace platform::forms::decoders {
namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// CMYK samples as red, green, blue. Adobe's writers store the inks inverted (255 is no ink),
// and mark the file so; plain CMYK stores the inks as they are.
display::Pixel CmykToRgb(const std::uint8_t* cmyk, bool inverted) {
  // The share of each colour that no ink takes away, 255 for all of it.
  auto clear = [inverted](std::uint8_t ink) { return inverted ? ink : 255 - ink; };
  const int k = clear(cmyk[3]);
  return display::Rgb(static_cast<std::uint8_t>(clear(cmyk[0]) * k / 255),
                      static_cast<std::uint8_t>(clear(cmyk[1]) * k / 255),
                      static_cast<std::uint8_t>(clear(cmyk[2]) * k / 255));
}

// libjpeg's errors jump back into this frame, so nothing with a destructor lives in it while
// libjpeg runs; the reason for a refusal is left in `reason`.
bool ReadJpeg(Bytes bytes, Picture& picture, std::vector<std::uint8_t>& row, std::string& reason) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  if (setjmp(error.jump)) {
    reason = "JPEG data is damaged or cut short";
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    reason = "JPEG without a picture";
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (auto fits = pictures::CheckPixelCount(info.image_width, info.image_height); !fits) {
    reason = "JPEG: " + fits.error();
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  picture.pixels = display::Framebuffer::ForOverwrite(static_cast<int>(info.output_width),
                                                      static_cast<int>(info.output_height));
  const int components = info.output_components;
  row.resize(static_cast<size_t>(info.output_width) * components);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    auto out = picture.pixels.row(y);
    for (size_t x = 0; x < out.size(); ++x) {
      const std::uint8_t* p = &row[x * components];
      out[x] = cmyk ? CmykToRgb(p, info.saw_Adobe_marker) : display::Rgb(p[0], p[1], p[2]);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

Decoded DecodeJpeg(Bytes bytes) {
  auto picture = std::make_shared<Picture>();
  std::vector<std::uint8_t> row;
  std::string reason;
  if (ReadJpeg(bytes, *picture, row, reason)) return picture;
  return Error{reason};
}

}  // namespace platform::forms::decoders
