#include "sxpbrowser/bmp/bmp_files.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "host/heap.h"
#include "host/r_files.h"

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
bool ReadAt(RFile file, std::int64_t offset, void* buffer, int count) {
  return offset >= 0 && offset <= INT_MAX && RSeek(file, static_cast<int>(offset)) &&
         RBlockRead(file, buffer, count) == count;
}

// Reads the header into `*header` (zeroed first, so a short file leaves zeros) and checks the
// signature and the bit count.
bool ReadHeader(RFile file, BmpHeader* header, int bits) {
  std::memset(header, 0, sizeof *header);
  if (!ReadAt(file, 0, header, kHeaderBytes)) return false;
  return header->signature[0] == 'B' && header->signature[1] == 'M' && header->bitsPerPixel == bits;
}

bool PlausibleSize(const BmpHeader& header) {
  return header.width >= 1 && header.height >= 1 && header.width <= kMaxSide &&
         header.height <= kMaxSide;
}

// Reads the rows of a picture whose bottom row starts at `pixelOffset` into a new host-heap
// block, top row first, behind `prefix` bytes that the caller fills. Null when the file is too
// short for the rows.
std::uint8_t* ReadRows(RFile file, const BmpHeader& header, int bytesPerPixel,
                       std::int64_t pixelOffset, int prefix) {
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  const std::int64_t rowBytes = width * bytesPerPixel;
  const std::int64_t stride = Stride(rowBytes);
  const std::int64_t end = pixelOffset + (height - 1) * stride + rowBytes;
  const int fileSize = RFileSize(file);
  // The block is no larger than the file, so a file that opened bounds what is allocated.
  if (fileSize < 0 || end > fileSize) return nullptr;
  const std::int64_t total = rowBytes * height + prefix;
  if (total > INT_MAX) return nullptr;
  auto* block = static_cast<std::uint8_t*>(_ExMalloc(static_cast<int>(total)));
  for (std::int64_t i = 0; i < height; ++i) {
    if (!ReadAt(file, pixelOffset + (height - 1 - i) * stride, block + prefix + i * rowBytes,
                static_cast<int>(rowBytes))) {
      _ExFree(block);
      return nullptr;
    }
  }
  return block;
}

bool ReadPicture(const char* path, BmpHeader* header, int bits, std::int64_t pixelOffset,
                 std::uint8_t** pixels, std::uint8_t* palette) {
  *pixels = nullptr;
  OpenFile file(RReset(path));
  if (!file.ok()) return false;
  bool ok = ReadHeader(file.get(), header, bits);
  if (palette != nullptr) {
    // The palette is taken before the header is judged, as the map view has always had it.
    std::uint8_t entries[kPaletteBytes] = {};
    if (RSeek(file.get(), kHeaderBytes)) RBlockRead(file.get(), entries, kPaletteBytes);
    for (int i = 0; i < kPaletteEntries; ++i) std::memcpy(palette + i * 3, entries + i * 4, 3);
  }
  if (!ok || !PlausibleSize(*header)) return false;
  *pixels = ReadRows(file.get(), *header, bits / 8, pixelOffset, 0);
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
  return ReadPicture(path, header, 8, kPaletteOffset, pixels, nullptr);
}

bool ReadBmp8Palette(const char* path, BmpHeader* header, std::uint8_t** pixels,
                     std::uint8_t palette[768]) {
  return ReadPicture(path, header, 8, kPaletteOffset, pixels, palette);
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
  return ReadPicture(path, header, 24, kHeaderBytes, pixels, nullptr);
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
  if (!ReadHeader(file.get(), &header, 8) || !PlausibleSize(header) ||
      header.width > kMaxSizedSide || header.height > kMaxSizedSide) {
    return false;
  }
  *block = ReadRows(file.get(), header, 1, header.pixelOffset, 4);
  if (*block == nullptr) return false;
  std::uint16_t size[2] = {static_cast<std::uint16_t>(header.width),
                           static_cast<std::uint16_t>(header.height)};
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
