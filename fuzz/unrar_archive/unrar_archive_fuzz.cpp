// Feeds arbitrary bytes to "unrar.dll" as an archive, through its seven entry points the way
// the installer calls them (open, set the callbacks, read each header, extract it, close),
// into a fresh fake root; and to the header walk that vouches for each entry's data.
// Nothing may be written outside the destination folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "outside/unrar/rar_headers.h"
#include "outside/unrar/unrar.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;

int KeepGoing(unsigned char*, int) {
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)unrar::ReadEntryChecks(bytes);

  static platform::testing::TempDir root;
  static platform::testing::ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  const fs::path drive = root.path() / "drive_c";
  fs::remove_all(drive);
  fs::create_directories(drive / "in");
  platform::testing::WriteBytes(drive / "in/a.rar", bytes);

  RAROpenArchiveData open{};
  open.ArcName = "C:\\in\\a.rar";
  open.OpenMode = RAR_OM_EXTRACT;
  void* handle = RAROpenArchive(&open);
  if (!handle) return 0;
  RARSetProcessDataProc(handle, KeepGoing);
  RARSetChangeVolProc(handle, nullptr);
  RARSetPassword(handle, nullptr);
  char destination[] = "C:\\out";
  RARHeaderData header{};
  for (int entries = 0; entries < 256 && RARReadHeader(handle, &header) == ERAR_SUCCESS; ++entries)
    RARProcessFile(handle, RAR_EXTRACT, destination, nullptr);
  RARCloseArchive(handle);
  for (const auto& item : fs::directory_iterator(drive)) {
    const std::string name = item.path().filename().string();
    if (name != "in" && name != "out") std::abort();  // written beside the destination
  }
  return 0;
}
