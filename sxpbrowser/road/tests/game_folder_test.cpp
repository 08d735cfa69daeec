// The game folder is the folder that holds engine.exe, wherever the engine was started from: an
// engine started with another current folder reads, writes and logs every name a page gives
// inside its own folder, and never touches the folder it was started from.
#include "sxpbrowser/road/tests/game_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;
using sxpbrowser::testing::CopyGame;

// Every file below `folder`, as "name=bytes" lines.
std::string Listing(const fs::path& folder) {
  std::string listing;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      listing +=
          entry.path().lexically_relative(folder).string() + "=" + ReadBytes(entry.path()) + "\n";
  return listing;
}

TEST(GameFolder, AnEngineStartedFromAnotherFolderKeepsEveryPageNameInItsOwnFolder) {
  TempDir game, elsewhere;
  CopyGame(platform::process::OwnFolder(), game.path());
  WriteBytes(game / "dolog.dat", "");
  WriteBytes(game / "Internet" / "Cash" / "page.zep", "game page");
  WriteBytes(game / "Internet" / "Cash" / "part.txt", "game part");
  // The folder the engine is started from holds files of the same names, as a home folder
  // might, and a log switch of its own.
  WriteBytes(elsewhere / "dolog.dat", "");
  WriteBytes(elsewhere / "Internet" / "Cash" / "page.zep", "elsewhere page");
  WriteBytes(elsewhere / "Internet" / "Cash" / "part.txt", "elsewhere part");
  const std::string elsewhere_before = Listing(elsewhere.path());

  ScopedEnv root("CASTELLAN_ROOT", (game / "root").string());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  platform::process::StartOptions options;
  options.working_folder = elsewhere.path();
  // "\5C" is the text form's escape of a backslash.
  auto engine = platform::process::Start(
      game / "engine.exe",
      {"--frames", "3", "--open",
       "TW|LW_new|LW_file&Internet\\5CCash\\5Cpage.zep|LW_compose&joined.txt&part.txt|"
       "LW_cfile&delivered&got.txt"},
      options);
  ASSERT_TRUE(engine.ok()) << engine.error();
  EXPECT_EQ(engine->Wait(), 0);

  EXPECT_EQ(ReadBytes(game / "Internet" / "Cash" / "tmpzep_0000.zep"), "game page");
  EXPECT_EQ(ReadBytes(game / "Internet" / "Cash" / "joined.txt"), "game part");
  EXPECT_EQ(ReadBytes(game / "Internet" / "Cash" / "got.txt"), "delivered");
  EXPECT_NE(ReadBytes(game / "s.log").find("LW_file"), std::string::npos);
  EXPECT_EQ(Listing(elsewhere.path()), elsewhere_before);
}

// The settings named from a page of the real engine: nothing of them is shown, copied into the
// cache or logged, and the request that carries six of the password's characters is refused.
TEST(GameFolder, TheRealEngineShowsCopiesAndLogsNothingOfTheSettings) {
  TempDir game;
  CopyGame(platform::process::OwnFolder(), game.path());
  WriteBytes(game / "dolog.dat", "");
  WriteBytes(game / "Internet" / "transfer.ini", "UploadLogin guest\nUploadPassword Pw-9f3k2m8x\n");
  fs::create_directories(game / "Internet" / "Cash" / "Upload");
  ScopedEnv root("CASTELLAN_ROOT", (game / "root").string());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  platform::process::StartOptions options;
  options.working_folder = game.path();
  auto engine = platform::process::Start(
      game / "engine.exe",
      {"--frames", "3", "--open",
       "TW|LW_new|LW_file&Internet\\5Ctransfer.ini|LW_compress&s.pak&Internet/transfer.ini|"
       "LW_gvar&%f&Internet\\5Ctransfer.ini|leak&<@%f>&9f3k2m8"},
      options);
  ASSERT_TRUE(engine.ok()) << engine.error();
  EXPECT_EQ(engine->Wait(), 0);
  for (const fs::path& file : {game / "s.log", game / "Internet" / "Cash" / "tmpzep_0000.zep"}) {
    EXPECT_EQ(ReadBytes(file).find("f3k2m8"), std::string::npos) << file;
  }
  EXPECT_NE(ReadBytes(game / "s.log").find("request refused"), std::string::npos);
}

}  // namespace
