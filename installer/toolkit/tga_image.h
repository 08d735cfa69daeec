// TgaImage: a picture held in memory the way the installer draws it, read from an uncompressed
// TGA file, and the blends that put one picture onto another.
//
// Pixels are stored bottom row first (as in TGA files and bottom-up bitmaps), in one of two
// formats: kFormatBgra (32-bit, blue green red alpha) or kFormatBgr (24-bit, blue green red).
// Only two blends exist: 32-bit onto 24-bit and 24-bit onto 24-bit; any other pair draws nothing.
//
// Sizes and strides are size_t and every size that comes from a file is checked against the
// file and the shared picture limit, so a wide or lying header can neither overflow the buffer
// nor ask for more memory than the file could fill. Every blit is cut to the clip rectangle, to the
// destination and to the source, whatever rectangles it is given.
//
// Not thread-safe: one thread draws at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace installer::toolkit {

// x, y, width, height in pixels, origin top-left, y growing downwards.
struct UiRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const UiRect&) const = default;
};

// The part of `a` that also lies in `b`; width or height 0 when they do not meet.
UiRect Intersect(const UiRect& a, const UiRect& b);

constexpr std::uint32_t kFormatNone = 0;  // an empty image
constexpr std::uint32_t kFormatBgra = 4;  // 32 bits: blue, green, red, alpha
constexpr std::uint32_t kFormatBgr = 5;   // 24 bits: blue, green, red

// Bytes per pixel of a format code; 0 for anything else.
std::size_t BytesPerPixel(std::uint32_t format);

class TgaImage {
 public:
  TgaImage() = default;
  virtual ~TgaImage() = default;
  TgaImage(const TgaImage&) = default;
  TgaImage& operator=(const TgaImage&) = default;
  TgaImage(TgaImage&&) = default;
  TgaImage& operator=(TgaImage&&) = default;

  // Sizes the image. The stride is the row's bytes, rounded up to a multiple of 4 when
  // `pad_rows`. The buffer is reallocated only when its byte size changes; the contents are
  // not cleared.
  void Create(std::uint16_t width, std::uint16_t height, std::uint32_t format, bool pad_rows);
  // Every byte of the buffer becomes 0.
  void Clear();
  // Address of pixel `x` of memory row `row` (row 0 is the bottom row of the picture).
  std::uint8_t* PixelAddress(int x, int row);
  const std::uint8_t* PixelAddress(int x, int row) const;

  // Keeps `path` (Windows form, relative to the current folder) as the file name; reads it at
  // once unless `defer`, in which case it is read by the first EnsureLoaded and true is returned.
  bool Load(std::string_view path, bool defer = false);
  // Reads the file again when the image has a name but no pixels (an earlier read failed).
  void EnsureLoaded();
  // Reads a TGA file: uncompressed true-colour (type 2, or type 3 read as colour) of 24 or 32
  // bits, its image ID field skipped, its rows placed as the descriptor's origin bits say. False
  // (and an empty image) when the file cannot be read; a file it refuses (another type or
  // depth, a colour map, too few bytes, more pixels than the shared picture limit) also says why
  // on standard error.
  bool ReadTga(std::string_view path);
  // The same from the file's bytes.
  bool ReadTgaBytes(std::string_view bytes);

  // Blends the whole of `source` with its top-left corner at (x, y), inside `clip`. False only
  // when there is no blend for the pair of formats (an empty source included).
  bool Blit(TgaImage& source, int x, int y, float alpha, const UiRect& clip);
  // Blends the part `source_rect` of `source`. Its y is a bottom-up memory row: the bottom row
  // of the part, as in a font's glyph table.
  bool BlitPart(TgaImage& source, int x, int y, const UiRect& source_rect, float alpha,
                const UiRect& clip);

  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }
  std::size_t stride() const { return stride_; }
  std::uint32_t format() const { return format_; }
  bool empty() const { return pixels_.empty(); }
  const std::string& file_name() const { return file_name_; }
  std::uint8_t* pixels() { return pixels_.data(); }
  const std::uint8_t* pixels() const { return pixels_.data(); }

 private:
  // The blit shared by Blit and BlitPart: `placed` is where the part lands, `source_bottom` the
  // memory row of its bottom row and `source_x` its left column in the source.
  bool BlendInto(TgaImage& source, const UiRect& placed, int source_x, int source_bottom,
                 float alpha, const UiRect& clip);
  // Reads TGA bytes into the image (emptied first); the error says why they were refused.
  platform::Status Decode(std::string_view bytes);
  void Reset();

  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  std::size_t stride_ = 0;  // bytes from one row to the next
  std::uint32_t format_ = kFormatNone;
  std::vector<std::uint8_t> pixels_;  // stride_ * height_ bytes, bottom row first
  std::string file_name_;             // kept so a failed read can be tried again
};

// The bytes of an uncompressed TGA file (type 2, origin lower left, no image ID) holding
// `image` as it is stored: 24 or 32 bits per pixel, bottom row first, rows unpadded. Fails for
// an empty image. Used to make artwork and test pictures.
platform::Result<std::string> EncodeTga(const TgaImage& image);
// EncodeTga written to a Windows-form path (temporary file + rename), its folders created.
platform::Status WriteTga(const TgaImage& image, std::string_view path);

}  // namespace installer::toolkit
