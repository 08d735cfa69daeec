// Unpacks arbitrary update packages, as LW_decompress does once the publisher's signature has
// been checked, in a temporary game folder. Nothing may be written outside it, whatever the
// entries' names; the updater is never started here.
//
// Input: byte 0 picks the form. Even: the rest is what a package unpacks to (entries of a
// 128-byte "<path> <size>" header and the bytes), packed here first, so the fuzzer works on the
// entries rather than on the packing. Odd: the rest is the package as it stands.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/common/contained_game.h"
#include "host/engine.h"
#include "host/heap.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/transfers/update_package.h"

namespace {

namespace fs = std::filesystem;

const fuzz::ContainedGame* g_game = nullptr;

std::string Packed(std::string_view entries) {
  unsigned char* block = nullptr;
  int size = 0;
  if (!CompressData(&block, &size, reinterpret_cast<const unsigned char*>(entries.data()),
                    static_cast<int>(entries.size()))) {
    return {};
  }
  std::string packed(reinterpret_cast<char*>(block), static_cast<std::size_t>(size));
  _ExFree(block);
  return packed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_game = new fuzz::ContainedGame("update");
  sxpbrowser::SetGameFolderForTesting(g_game->game());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string package = (data[0] & 1) ? std::string(rest) : Packed(rest);
  // Each input starts from an empty update folder, so what one left does not hide the next.
  std::error_code error;
  fs::remove_all(g_game->game() / "Upload", error);
  sxpbrowser::UnpackUpdatePackage(package);
  g_game->CheckNothingEscaped();
  return 0;
}
