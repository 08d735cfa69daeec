// Feeds arbitrary bytes to the BMP readers as a picture file, then samples whatever 8-bit
// picture they accept at a target size and point taken from the input, so reads past a row,
// a block or the file are caught.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/heap.h"
#include "sxpbrowser/bmp/bmp_files.h"
#include "sxpbrowser/commands/cache_names.h"

namespace {

// Global because the exit handler is a captureless lambda and still needs the path.
std::filesystem::path g_root;
constexpr const char* kFile = "picture.bmp";

// Reads one input byte as signed, -128 to 127; a position past the end gives 0, so short inputs
// still drive every call.
int Byte(const std::uint8_t* data, size_t size, size_t at) {
  return at < size ? static_cast<std::int8_t>(data[at]) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root =
      std::filesystem::temp_directory_path() / ("castellan-fuzz-bmp-" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_root);
  std::filesystem::current_path(g_root);
  sxpbrowser::SetGameFolderForTesting(g_root);
  std::atexit([] {
    std::error_code error;
    // Leaves the folder before deleting it; the error-code overloads keep a failure from throwing
    // during exit.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
    std::filesystem::remove_all(g_root, error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace sxpbrowser::bmp;
  {
    // The inner scope closes the stream, so the bytes are flushed before the readers open the file
    // by name.
    std::ofstream file(g_root / kFile, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) std::abort();
  }

  BmpHeader header;
  std::uint8_t* pixels = nullptr;
  std::uint8_t palette[768];
  if (ReadBmp8Palette(kFile, &header, &pixels, palette)) {
    // The mask turns the signed byte into 0..63 (-1 gives 63), so this target is never smaller
    // than the picture. The factor 5 spreads the sample point over -640..635, reaching both sides
    // of it.
    const int target_width = header.width + (Byte(data, size, 0) & 0x3F);
    const int target_height = header.height + (Byte(data, size, 1) & 0x3F);
    SampleBilinear(pixels, header.width, header.height, target_width, target_height,
                   Byte(data, size, 2) * 5, Byte(data, size, 3) * 5);
    // Here the target is only 1 to 8 in each direction, which covers strong shrinking.
    SampleBilinear(pixels, header.width, header.height, 1 + (Byte(data, size, 4) & 7),
                   1 + (Byte(data, size, 5) & 7), Byte(data, size, 6), Byte(data, size, 7));
    _ExFree(pixels);
  }
  std::uint8_t* block = nullptr;
  if (ReadBmp8Sized(kFile, &block)) _ExFree(block);
  int width = 0, height = 0;
  if (ReadBmp24Grey(kFile, &width, &height, &block)) _ExFree(block);
  FileByteSum(kFile);
  return 0;
}
