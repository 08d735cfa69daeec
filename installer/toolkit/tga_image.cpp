#include "installer/toolkit/tga_image.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/pictures.h"

namespace installer::toolkit {
namespace {

constexpr std::size_t kTgaHeaderSize = 18;  // the pixels follow the fixed header directly
constexpr std::uint8_t kTgaTrueColour = 2;
constexpr std::uint8_t kTgaGrey = 3;            // read as colour when it has 24 or 32 bits
constexpr std::uint8_t kTgaOriginRight = 0x10;  // descriptor: the first pixel of a row is its right
constexpr std::uint8_t kTgaOriginTop = 0x20;    // descriptor: the first row is the top one

std::uint16_t ReadU16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// Draw alpha as the 0..256 weight the blends use.
int Weight(float alpha) {
  return static_cast<int>(256.0f * alpha);
}

// 24-bit onto 24-bit: every channel mixed by the draw alpha.
void BlendBgr(std::uint8_t* dst, const std::uint8_t* src, int pixels, float alpha) {
  const int a = Weight(alpha);
  const int b = static_cast<int>(256.0f * (1.0f - alpha));
  if (a == 256 && b == 0) {  // alpha 1 is a plain copy
    std::memcpy(dst, src, static_cast<std::size_t>(pixels) * 3);
    return;
  }
  for (int i = 0; i < pixels * 3; ++i) {
    dst[i] = static_cast<std::uint8_t>((dst[i] * b + src[i] * a) >> 8);
  }
}

// 32-bit onto 24-bit: the pixel's own alpha scaled by the draw alpha; the destination has none.
void BlendBgra(std::uint8_t* dst, const std::uint8_t* src, int pixels, float alpha) {
  const int weight = Weight(alpha);
  for (int i = 0; i < pixels; ++i, dst += 3, src += 4) {
    const int a = (weight * src[3]) >> 8;
    if (a == 0) continue;  // (d * 256) >> 8 == d
    for (int c = 0; c < 3; ++c) {
      dst[c] = static_cast<std::uint8_t>((dst[c] * (256 - a) + src[c] * a) >> 8);
    }
  }
}

using BlendRow = void (*)(std::uint8_t*, const std::uint8_t*, int, float);

BlendRow ChooseBlend(std::uint32_t source_format, std::uint32_t dest_format) {
  if (dest_format != kFormatBgr) return nullptr;
  if (source_format == kFormatBgra) return BlendBgra;
  if (source_format == kFormatBgr) return BlendBgr;
  return nullptr;
}

}  // namespace

UiRect Intersect(const UiRect& a, const UiRect& b) {
  // 64-bit so that rectangles near the int32 limits cannot overflow their right or bottom edge.
  const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
  const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
  const std::int64_t right =
      std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  if (right <= left || bottom <= top)
    return UiRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), 0, 0};
  return UiRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

std::size_t BytesPerPixel(std::uint32_t format) {
  switch (format) {
    case kFormatBgra:
      return 4;
    case kFormatBgr:
      return 3;
    default:
      return 0;
  }
}

void TgaImage::Create(std::uint16_t width, std::uint16_t height, std::uint32_t format,
                      bool pad_rows) {
  const std::size_t bytes_per_pixel = BytesPerPixel(format);
  assert(bytes_per_pixel != 0);
  const std::size_t row = std::size_t{width} * bytes_per_pixel;
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = pad_rows ? (row + 3) & ~std::size_t{3} : row;
  // resize() keeps the buffer (and its contents) when the byte size is unchanged.
  pixels_.resize(stride_ * height_);
}

void TgaImage::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
}

std::uint8_t* TgaImage::PixelAddress(int x, int row) {
  return pixels_.data() + static_cast<std::size_t>(x) * BytesPerPixel(format_) +
         static_cast<std::size_t>(row) * stride_;
}

const std::uint8_t* TgaImage::PixelAddress(int x, int row) const {
  return const_cast<TgaImage*>(this)->PixelAddress(x, row);
}

bool TgaImage::Load(std::string_view path, bool defer) {
  file_name_ = std::string(path);
  if (defer) return true;
  return ReadTga(file_name_);
}

void TgaImage::EnsureLoaded() {
  if (!pixels_.empty() || file_name_.empty()) return;
  // Tried again at every draw: a file that was refused has said why once, at its load.
  auto bytes = platform::files::ReadFile(platform::paths::AnsiToHostPath(file_name_));
  if (bytes) (void)Decode(*bytes);
}

bool TgaImage::ReadTga(std::string_view path) {
  auto bytes = platform::files::ReadFile(platform::paths::AnsiToHostPath(path));
  if (!bytes) {
    Reset();
    return false;
  }
  auto read = Decode(*bytes);
  if (!read) {
    std::fprintf(stderr, "Setup: picture %.*s not read: %s\n", static_cast<int>(path.size()),
                 path.data(), read.error().c_str());
  }
  return read.ok();
}

bool TgaImage::ReadTgaBytes(std::string_view bytes) {
  auto read = Decode(bytes);
  if (!read) std::fprintf(stderr, "Setup: TGA picture not read: %s\n", read.error().c_str());
  return read.ok();
}

platform::Status TgaImage::Decode(std::string_view bytes) {
  Reset();
  if (bytes.size() < kTgaHeaderSize) return platform::Error{"shorter than a TGA header"};
  const auto id_length = static_cast<std::uint8_t>(bytes[0]);
  const auto colour_map_type = static_cast<std::uint8_t>(bytes[1]);
  const auto image_type = static_cast<std::uint8_t>(bytes[2]);
  if (colour_map_type != 0) return platform::Error{"TGA with a colour map is not read"};
  if (image_type != kTgaTrueColour && image_type != kTgaGrey) {
    return platform::Error{"TGA image type " + std::to_string(image_type) +
                           " is not read (2 and 3, uncompressed, are)"};
  }
  const std::uint16_t width = ReadU16(bytes, 12);
  const std::uint16_t height = ReadU16(bytes, 14);
  const auto bits = static_cast<std::uint8_t>(bytes[16]);
  const auto descriptor = static_cast<std::uint8_t>(bytes[17]);
  const std::uint32_t format = bits == 32 ? kFormatBgra : bits == 24 ? kFormatBgr : kFormatNone;
  if (format == kFormatNone) {
    return platform::Error{"TGA of " + std::to_string(bits) + " bits per pixel is not read"};
  }
  if (auto fits = platform::pictures::CheckPixelCount(width, height); !fits) {
    return platform::Error{fits.error()};
  }
  // Checked against what the file holds before anything is allocated: a short file or a header
  // that promises more pixels than follow is refused rather than read past its end. The pixels
  // follow the image ID field, whose length is the header's first byte.
  const std::size_t start = kTgaHeaderSize + id_length;
  const std::size_t row = std::size_t{width} * BytesPerPixel(format);
  const std::size_t size = row * height;
  if (bytes.size() < start || bytes.size() - start < size) {
    return platform::Error{"TGA shorter than its " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels"};
  }
  Create(width, height, format, false);
  // Memory holds the bottom row first; the descriptor says where the file's first row and
  // first column are.
  const bool top_first = (descriptor & kTgaOriginTop) != 0;
  const bool right_first = (descriptor & kTgaOriginRight) != 0;
  const std::size_t bytes_per_pixel = BytesPerPixel(format);
  for (std::size_t r = 0; r < height; ++r) {
    const char* source = bytes.data() + start + r * row;
    std::uint8_t* target = PixelAddress(0, static_cast<int>(top_first ? height - 1 - r : r));
    if (!right_first) {
      std::memcpy(target, source, row);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      std::memcpy(target + (width - 1 - x) * bytes_per_pixel, source + x * bytes_per_pixel,
                  bytes_per_pixel);
    }
  }
  return platform::Ok();
}

void TgaImage::Reset() {
  width_ = height_ = 0;
  stride_ = 0;
  format_ = kFormatNone;
  pixels_.clear();
  pixels_.shrink_to_fit();
}

bool TgaImage::Blit(TgaImage& source, int x, int y, float alpha, const UiRect& clip) {
  source.EnsureLoaded();
  return BlendInto(source, UiRect{x, y, source.width_, source.height_}, 0, 0, alpha, clip);
}

bool TgaImage::BlitPart(TgaImage& source, int x, int y, const UiRect& source_rect, float alpha,
                        const UiRect& clip) {
  source.EnsureLoaded();
  return BlendInto(source, UiRect{x, y, source_rect.width, source_rect.height}, source_rect.x,
                   source_rect.y, alpha, clip);
}

bool TgaImage::BlendInto(TgaImage& source, const UiRect& placed, int source_x, int source_bottom,
                         float alpha, const UiRect& clip) {
  const BlendRow blend = ChooseBlend(source.format_, format_);
  if (blend == nullptr || source.empty() || empty()) return false;
  // Where the source's own pixels would land: a part that reaches beyond the source draws
  // only what the source holds. The memory row r of the source lands on the top-down row
  // placed.y + placed.height - 1 - (r - source_bottom).
  const UiRect source_area{placed.x - source_x,
                           placed.y + placed.height - source.height_ + source_bottom, source.width_,
                           source.height_};
  UiRect drawn = Intersect(placed, clip);
  drawn = Intersect(drawn, UiRect{0, 0, width_, height_});
  drawn = Intersect(drawn, source_area);
  if (drawn.width <= 0 || drawn.height <= 0) return true;

  const int skipped_left = drawn.x - placed.x;
  const int cut_bottom = (placed.y + placed.height) - (drawn.y + drawn.height);
  const int dest_bottom = height_ - drawn.y - drawn.height;
  const int source_row = source_bottom + cut_bottom;
  const int source_column = source_x + skipped_left;
  for (int k = 0; k < drawn.height; ++k) {
    blend(PixelAddress(drawn.x, dest_bottom + k),
          source.PixelAddress(source_column, source_row + k), drawn.width, alpha);
  }
  return true;
}

platform::Result<std::string> EncodeTga(const TgaImage& image) {
  const std::size_t bytes_per_pixel = BytesPerPixel(image.format());
  if (image.empty() || bytes_per_pixel == 0) {
    return platform::Error{"cannot write an empty picture as TGA"};
  }
  std::string out(kTgaHeaderSize, '\0');
  out[2] = static_cast<char>(kTgaTrueColour);
  out[12] = static_cast<char>(image.width() & 0xFF);
  out[13] = static_cast<char>(image.width() >> 8);
  out[14] = static_cast<char>(image.height() & 0xFF);
  out[15] = static_cast<char>(image.height() >> 8);
  out[16] = static_cast<char>(bytes_per_pixel * 8);
  out[17] = static_cast<char>(bytes_per_pixel == 4 ? 8 : 0);  // alpha bits; origin lower left
  const std::size_t row = std::size_t{image.width()} * bytes_per_pixel;
  out.reserve(kTgaHeaderSize + row * image.height());
  for (int r = 0; r < image.height(); ++r) {
    out.append(reinterpret_cast<const char*>(image.PixelAddress(0, r)), row);
  }
  return out;
}

platform::Status WriteTga(const TgaImage& image, std::string_view path) {
  auto bytes = EncodeTga(image);
  if (!bytes) return platform::Error{bytes.error()};
  const std::filesystem::path host_path = platform::paths::AnsiToHostPath(path);
  std::error_code error;
  if (host_path.has_parent_path())
    std::filesystem::create_directories(host_path.parent_path(), error);
  if (error)
    return platform::Error{"cannot create the folder of " + host_path.string() + ": " +
                           error.message()};
  return platform::files::WriteFileAtomic(host_path, *bytes);
}

}  // namespace installer::toolkit
