#include "sxpbrowser/bmp/bmp_files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/heap.h"
#include "host/r_files.h"
#include "platform/pictures.h"

namespace sxpbrowser::bmp {
namespace {

constexpr int kHeaderBytes = 54;
constexpr int kPaletteEntries = 256;
constexpr int kPaletteBytes = kPaletteEntries * 4;            // blue, green, red, 0
constexpr int kPaletteOffset = kHeaderBytes + kPaletteBytes;  // 1078
// Larger sides are refused before any size is computed, so no product below can overflow.
constexpr std::int64_t kMaxSide = 1 << 24;
constexpr int kMaxSizedSide = 0xFFFF;  // stored in 16 bits by ReadBmp8Sized

// An R-file that is closed when it goes out of scope.
class OpenFile {
 public:
  explicit OpenFile(RFile file) : file_(file) {}
  ~OpenFile() { RClose(file_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool ok() const { return file_ != kBadRFile; }
  RFile get() const { return file_; }

 private:
  RFile file_;
};

std::int64_t Stride(std::int64_t rowBytes) {
  return (rowBytes + 3) & ~std::int64_t{3};
}

// Reads `count` bytes at `offset`; false when the file ends before.
bool ReadAt(RFile file, std::uint64_t offset, void* buffer, int count) {
  return offset <= INT_MAX && RSeek(file, static_cast<int>(offset)) &&
         RBlockRead(file, buffer, count) == count;
}

void Refuse(const char* path, const std::string& reason) {
  std::fprintf(stderr, "sxpbrowser: %s: %s\n", path, reason.c_str());
}

// Reads the header into `*header` (zeroed first, so a short file leaves zeros) and learns where
// the palette and the rows lie. A file that cannot be read exactly, or that has another bit
// count than `bits`, is refused with a line on standard error. A top-down file's header comes
// back with its height made positive: the rows are handed over top first either way.
std::optional<platform::pictures::BitmapLayout> ReadLayout(RFile file, const char* path,
                                                           BmpHeader* header, int bits) {
  std::memset(header, 0, sizeof *header);
  std::uint8_t head[platform::pictures::kBmpHeadBytes] = {};
  const int got = RSeek(file, 0) ? RBlockRead(file, head, sizeof head) : 0;
  std::memcpy(header, head, kHeaderBytes);
  const int fileSize = RFileSize(file);
  if (fileSize < 0) return std::nullopt;
  auto layout = platform::pictures::ReadBmpLayout(
      {head, static_cast<std::size_t>(std::max(got, 0))}, static_cast<std::uint64_t>(fileSize));
  if (!layout) {
    Refuse(path, layout.error());
    return std::nullopt;
  }
  if (layout->bits != bits) {
    Refuse(path, std::to_string(layout->bits) + " bits per pixel where " + std::to_string(bits) +
                     " are read");
    return std::nullopt;
  }
  header->height = layout->height;
  return *layout;
}

// Reads the rows into a new host-heap block, top row first, behind `prefix` bytes that the
// caller fills. The layout has checked that the file holds every row, so the block is never
// larger than the file. Null when a read fails all the same.
std::uint8_t* ReadRows(RFile file, const platform::pictures::BitmapLayout& layout, int prefix) {
  const std::int64_t rowBytes = std::int64_t{layout.width} * layout.bits / 8;
  const std::int64_t total = rowBytes * layout.height + prefix;
  if (total > INT_MAX) return nullptr;
  auto* block = static_cast<std::uint8_t*>(_ExMalloc(static_cast<int>(total)));
  for (std::int32_t y = 0; y < layout.height; ++y) {
    if (!ReadAt(file, layout.RowOffset(y), block + prefix + y * rowBytes,
                static_cast<int>(rowBytes))) {
      _ExFree(block);
      return nullptr;
    }
  }
  return block;
}

// The palette as the map view keeps it: 256 entries of blue, green, red. Entries the file does
// not have stay 0.
void ReadPalette(RFile file, const platform::pictures::BitmapLayout& layout,
                 std::uint8_t* palette) {
  std::uint8_t entries[kPaletteBytes] = {};
  ReadAt(file, layout.palette_offset, entries, layout.palette_entries * 4);
  for (int i = 0; i < kPaletteEntries; ++i) std::memcpy(palette + i * 3, entries + i * 4, 3);
}

bool ReadPicture(const char* path, BmpHeader* header, int bits, std::uint8_t** pixels,
                 std::uint8_t* palette) {
  *pixels = nullptr;
  if (palette != nullptr) std::memset(palette, 0, kPaletteEntries * 3);
  OpenFile file(RReset(path));
  if (!file.ok()) return false;
  const auto layout = ReadLayout(file.get(), path, header, bits);
  if (!layout) return false;
  if (palette != nullptr) ReadPalette(file.get(), *layout, palette);
  *pixels = ReadRows(file.get(), *layout, 0);
  return *pixels != nullptr;
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

// Builds the whole file in memory and writes it in one block, so that no half-built header
// reaches the disk. `palette` (red, green, blue) is written for 8-bit pictures.
bool WritePicture(const char* path, int width, int height, int bytesPerPixel,
                  const std::uint8_t* pixels, const std::uint8_t* palette) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || pixels == nullptr) {
    return false;
  }
  const std::int64_t rowBytes = std::int64_t{width} * bytesPerPixel;
  const std::int64_t stride = Stride(rowBytes);
  const std::int64_t offset = palette != nullptr ? kPaletteOffset : kHeaderBytes;
  const std::int64_t size = offset + stride * height;
  if (size > INT_MAX) return false;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<std::uint32_t>(size));
  Put32(out, 10, static_cast<std::uint32_t>(offset));
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<std::uint32_t>(width));
  Put32(out, 22, static_cast<std::uint32_t>(height));
  Put16(out, 26, 1);
  Put16(out, 28, static_cast<std::uint32_t>(bytesPerPixel * 8));
  if (palette != nullptr) {
    for (int i = 0; i < kPaletteEntries; ++i) {
      out[kHeaderBytes + i * 4 + 0] = palette[i * 3 + 2];
      out[kHeaderBytes + i * 4 + 1] = palette[i * 3 + 1];
      out[kHeaderBytes + i * 4 + 2] = palette[i * 3 + 0];
    }
  }
  for (std::int64_t row = 0; row < height; ++row) {
    const std::uint8_t* source = pixels + (height - 1 - row) * rowBytes;
    std::copy(source, source + rowBytes, out.begin() + offset + row * stride);
  }
  OpenFile file(RRewrite(path));
  if (!file.ok()) return false;
  return RBlockWrite(file.get(), out.data(), static_cast<int>(size)) == size;
}

}  // namespace

bool ReadBmp8(const char* path, BmpHeader* header, std::uint8_t** pixels) {
  return ReadPicture(path, header, 8, pixels, nullptr);
}

bool ReadBmp8Palette(const char* path, BmpHeader* header, std::uint8_t** pixels,
                     std::uint8_t palette[768]) {
  return ReadPicture(path, header, 8, pixels, palette);
}

bool WriteBmp8(const char* path, int width, int height, const std::uint8_t* pixels,
               const std::uint8_t palette[768]) {
  if (palette == nullptr) return false;
  return WritePicture(path, width, height, 1, pixels, palette);
}

bool WriteBmp24(const char* path, int width, int height, const std::uint8_t* pixels) {
  return WritePicture(path, width, height, 3, pixels, nullptr);
}

bool ReadBmp24(const char* path, BmpHeader* header, std::uint8_t** pixels) {
  return ReadPicture(path, header, 24, pixels, nullptr);
}

bool ReadBmp24Grey(const char* path, int* width, int* height, std::uint8_t** grey) {
  *grey = nullptr;
  BmpHeader header;
  std::uint8_t* colour = nullptr;
  if (!ReadBmp24(path, &header, &colour)) return false;
  const int count = header.width * header.height;  // bounded by the file's size
  *grey = static_cast<std::uint8_t*>(_ExMalloc(count));
  for (int i = 0; i < count; ++i) {
    (*grey)[i] =
        static_cast<std::uint8_t>((colour[i * 3] + colour[i * 3 + 1] + colour[i * 3 + 2]) / 3);
  }
  _ExFree(colour);
  *width = header.width;
  *height = header.height;
  return true;
}

bool ReadBmp8Sized(const char* path, std::uint8_t** block) {
  *block = nullptr;
  OpenFile file(RReset(path));
  if (!file.ok()) return false;
  BmpHeader header;
  const auto layout = ReadLayout(file.get(), path, &header, 8);
  if (!layout) return false;
  if (layout->width > kMaxSizedSide || layout->height > kMaxSizedSide) {
    Refuse(path, "a side above 65535 pixels does not fit the block's 16-bit size");
    return false;
  }
  *block = ReadRows(file.get(), *layout, 4);
  if (*block == nullptr) return false;
  std::uint16_t size[2] = {static_cast<std::uint16_t>(layout->width),
                           static_cast<std::uint16_t>(layout->height)};
  std::memcpy(*block, size, sizeof size);
  return true;
}

int SampleBilinear(const std::uint8_t* pixels, int width, int height, int targetWidth,
                   int targetHeight, int x, int y) {
  if (pixels == nullptr || width < 1 || height < 1 || targetWidth < 1 || targetHeight < 1) {
    return 0;
  }
  const std::int64_t w = width, h = height, tw = targetWidth, th = targetHeight;
  const std::int64_t gx = x * w / tw;
  const std::int64_t gy = y * h / th;
  const std::int64_t x0 = gx * tw / w, x1 = (gx + 1) * tw / w;
  const std::int64_t y0 = gy * th / h, y1 = (gy + 1) * th / h;
  auto clamp_x = [&](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, w - 1); };
  auto clamp_y = [&](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, h - 1); };
  auto at = [&](std::int64_t px, std::int64_t py) -> std::int64_t {
    return pixels[clamp_y(py) * w + clamp_x(px)];
  };
  const std::int64_t p00 = at(gx, gy), p10 = at(gx + 1, gy);
  const std::int64_t p01 = at(gx, gy + 1), p11 = at(gx + 1, gy + 1);
  const std::int64_t dx = x - x0, dy = y - y0;
  const std::int64_t wx = x1 - x0, wy = y1 - y0;
  std::int64_t value = p00;
  if (wx != 0) value += dx * (p10 - p00) / wx;
  if (wy != 0) value += dy * (p01 - p00) / wy;
  if (wx != 0 && wy != 0) value -= ((p10 + p01 - p00 - p11) * dx * dy / wx) / wy;
  return static_cast<int>(value);
}

int FileByteSum(const char* path) {
  OpenFile file(RReset(path));
  if (!file.ok()) return 0;
  std::uint32_t sum = 0;
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (;;) {
    int got = RBlockRead(file.get(), chunk.data(), static_cast<int>(chunk.size()));
    if (got <= 0) break;
    for (int i = 0; i < got; ++i) sum += chunk[i];
  }
  return static_cast<int>(sum & 0xFFFF);
}

}  // namespace sxpbrowser::bmp
