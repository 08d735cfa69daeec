// Every file the libraries read, read by the real engine with a named pipe or a 1 TiB sparse file
// in its place: the engine never waits for a writer and never runs out of memory, it goes on as
// when the file is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "platform/testing.h"
#include "sxpbrowser/road/tests/game_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Runs engine.exe in `game` for a few frames with `request` as its first request; its exit code.
int RunEngine(const fs::path& game, const std::string& request) {
  platform::process::StartOptions options;
  options.working_folder = game;
  auto engine =
      platform::process::Start("/bin/sh",
                               {"-c", "exec \"$0\" \"$@\" 2> /dev/null",
                                (game / "engine.exe").string(), "--frames", "3", "--open", request},
                               options);
  return engine.ok() ? engine->Wait() : -1;
}

TEST(LibraryReads, APipeOrAHugeFileInAnyReadFilesPlaceNeitherBlocksNorAborts) {
  struct Case {
    const char* file;  // below the game folder
    const char* request;
  };
  const Case cases[] = {
      // The update package, its signature and the settings holding the key, read in that order.
      {"Internet/Cash/Upload/pkg.bin", "TW|LW_decompress&pkg.bin"},
      {"Internet/Cash/Upload/pkg.bin.sig", "TW|LW_decompress&pkg.bin"},
      {"Internet/transfer.ini", "TW|LW_decompress&pkg.bin"},
      // The sealed account cookie, read for every request the page sends.
      {"Internet/Cash/Cookies/%GV_VE_FTP_NAME", "TW|get&x"},
      // The request server's settings, read when it starts.
      {"Internet/vrimc.ini", "TW|get&x"},
  };
  TempDir game;
  sxpbrowser::testing::CopyGame(platform::process::OwnFolder(), game.path());
  ScopedEnv root("CASTELLAN_ROOT", (game / "root").string());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  for (const Case& c : cases) {
    for (const bool pipe : {true, false}) {
      WriteBytes(game / "Internet/Cash/Upload/pkg.bin", "package");
      WriteBytes(game / "Internet/Cash/Upload/pkg.bin.sig", std::string(64, 's'));
      WriteBytes(game / "Internet/Cash/Cookies/keep", "");
      const fs::path file = game / c.file;
      fs::remove(file);
      int code = -1;
      if (pipe) {
        platform::testing::MakeFifo(file);
        EXPECT_TRUE(platform::testing::EndsWithoutAWriter(file, [&] {
          code = RunEngine(game.path(), c.request);
        })) << c.file;
      } else {
        platform::testing::MakeSparseFile(file, std::uint64_t{1} << 40);
        code = RunEngine(game.path(), c.request);
      }
      EXPECT_EQ(code, 0) << c.file << (pipe ? " as a pipe" : " as a sparse file");
      fs::remove(file);
    }
  }
}

}  // namespace
