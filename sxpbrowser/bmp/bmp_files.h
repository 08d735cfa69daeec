// Uncompressed BMP pictures (a 14-byte file header, an information header, a palette for 8-bit
// pictures, rows padded to a multiple of 4 bytes) read and written through the host's R-files.
// The map view reads its 8-bit layer pictures with their palettes and its nations picture, and
// writes the nations picture back. The writers write 40-byte headers and rows bottom first.
//
// Pixel buffers come from the host heap and belong to the caller afterwards (free them with
// _ExFree). They hold the rows top to bottom without padding: 1 byte per pixel for 8-bit
// pictures, 3 for 24-bit ones in the file's order (blue, green, red).
//
// The pictures come from servers, so the header is not trusted. The readers read exactly what
// they accept: information headers of 40, 108 and 124 bytes, rows stored bottom first or top
// first, a palette of up to 256 entries, and the rows where the file header's pixel offset puts
// them. They refuse (false, the file closed, nothing allocated, a line on standard error) a file
// that does not open, is not "BM" with the expected bit count, is compressed (run-length or
// otherwise), has a header size they do not know, a palette that runs into the rows, a width or
// height below 1, more pixels than the shared picture limit, or fewer bytes than its rows need.
// The header handed back is the file's first 54 bytes, except that a top-down file's height
// comes back positive, since the rows are handed over top first either way.
// Writers return false, having written nothing, when the file cannot be created or the size is
// empty. Host thread only.
#pragma once

#include <bit>
#include <cstdint>

namespace sxpbrowser::bmp {

static_assert(std::endian::native == std::endian::little, "the header is read as stored");

#pragma pack(push, 1)
// The 54 header bytes exactly as stored in the file.
struct BmpHeader {
  char signature[2];  // "BM"
  std::uint32_t fileSize;
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint32_t pixelOffset;  // where the rows start
  std::uint32_t headerSize;   // 40, or 108 and 124 for the longer headers (read, never written)
  std::int32_t width;
  std::int32_t height;  // in a file, positive: rows bottom first; negative: top first
  std::uint16_t planes;
  std::uint16_t bitsPerPixel;
  std::uint32_t compression;
  std::uint32_t imageSize;
  std::int32_t xResolution;
  std::int32_t yResolution;
  std::uint32_t coloursUsed;
  std::uint32_t coloursImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpHeader) == 54);

// 8-bit picture.
bool ReadBmp8(const char* path, BmpHeader* header, std::uint8_t** pixels);
// The same, with the palette: 768 bytes, 256 entries of blue, green, red (the file's order
// without the fourth byte); entries the file does not have, and every entry of a refused file,
// are 0.
bool ReadBmp8Palette(const char* path, BmpHeader* header, std::uint8_t** pixels,
                     std::uint8_t palette[768]);
// Writes an 8-bit picture; `palette` is 256 entries of red, green, blue.
bool WriteBmp8(const char* path, int width, int height, const std::uint8_t* pixels,
               const std::uint8_t palette[768]);

// 24-bit picture; the writer puts the rows at 54.
bool WriteBmp24(const char* path, int width, int height, const std::uint8_t* pixels);
bool ReadBmp24(const char* path, BmpHeader* header, std::uint8_t** pixels);
// A 24-bit picture as grey: each pixel the integer mean of its three bytes.
bool ReadBmp24Grey(const char* path, int* width, int* height, std::uint8_t** grey);

// 8-bit picture in one block: the width and the height as two 16-bit values, then the rows.
// Sizes above 65535 are refused, since they do not fit.
bool ReadBmp8Sized(const char* path, std::uint8_t** block);

// The value of an 8-bit width × height picture enlarged to targetWidth × targetHeight at the
// target point (x, y), interpolated between the four nearest source pixels. When reducing, a
// source cell may cover no target pixel in a direction: that direction adds nothing. Sizes
// below 1 give 0.
int SampleBilinear(const std::uint8_t* pixels, int width, int height, int targetWidth,
                   int targetHeight, int x, int y);

// Sum of the file's bytes modulo 65536; 0 when it does not open.
int FileByteSum(const char* path);

}  // namespace sxpbrowser::bmp
