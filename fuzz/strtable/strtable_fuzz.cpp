// Loads arbitrary bytes as strings.txt and looks texts up, checking that every value stays
// inside the pool and every ANSI result inside its buffer.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "strtable/resstringtable.h"
#include "strtable/string_pool.h"

namespace {

std::filesystem::path g_root;
std::filesystem::path g_file;

bool InPool(const char16_t* text) {
  return strtable::PoolContains(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The table takes Windows-form paths, so the file lives at C:\strings.txt of a fake root.
  g_root = std::filesystem::temp_directory_path() /
           ("castellan-fuzz-strtable-" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_root / "drive_c");
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(g_root, error);
  });
  ::setenv("CASTELLAN_ROOT", g_root.c_str(), 1);
  g_file = g_root / "drive_c" / "strings.txt";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(g_file.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  strtable::ResStringTable table;
  if (!table.Load("C:\\strings.txt")) std::abort();
  if (strtable::PoolFill() < 1 || strtable::PoolFill() > strtable::kMaxPoolUnits) std::abort();

  // The empty key, keys of the installer's kind and the first word of the input.
  std::string first_word(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
  first_word = first_word.substr(0, first_word.find_first_of(std::string("\t \r\n\0", 5)));
  for (const char* key : {"", "STR_APP_TITLE", "DEL_FILE_NAME_0", first_word.c_str()}) {
    const char16_t* wide = table.GetW(key);
    if (!InPool(wide)) std::abort();
    if (std::strlen(table.GetA(key)) > 255) std::abort();
  }
  return 0;
}
