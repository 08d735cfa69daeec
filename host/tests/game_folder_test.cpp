// The game folder rule over folders of the test's own: the host's own folder or its "Data" when
// it runs there, its own folder from anywhere else.
#include "host/game_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "platform/testing.h"

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(GameFolder, IsTheCurrentFolderOnlyWhenItIsTheOwnFolderOrItsData) {
  platform::testing::TempDir dir;
  const fs::path own = fs::canonical(dir.path()) / "game";
  const fs::path elsewhere = fs::canonical(dir.path()) / "elsewhere";
  // The folder is made as "data" while the rule looks for "Data", so on a case-sensitive file
  // system the match needs the lookup to ignore case.
  for (const char* folder : {"game/data", "game/Data2", "game/data/sub", "elsewhere/Data", "out"})
    fs::create_directories(dir / folder);
  fs::create_directory_symlink(dir / "out", own / "Linked");
  // Alias leads to the real data folder, so it matches although its name differs; Linked leads to
  // "out" and matches neither folder.
  fs::create_directory_symlink(own / "data", own / "Alias");

  struct Case {
    const char* what;
    fs::path current;
    fs::path game;
  };
  const Case cases[] = {
      {"its own folder", own, own},
      {"its Data folder, whatever the case of its name", own / "data", own / "data"},
      {"the same folder through another name", own / "Alias", own / "Alias"},
      {"a folder below Data", own / "data/sub", own},
      {"another folder of its own", own / "Data2", own},
      {"a link out of its folder", own / "Linked", own},
      {"the Data folder of another folder", elsewhere / "Data", own},
      {"another folder", elsewhere, own},
      {"no current folder", fs::path(), own},
  };
  // Paths compare as text here, so Alias must come back as Alias and not as the folder it leads
  // to.
  for (const Case& c : cases) EXPECT_EQ(GameFolderFor(own, c.current), c.game) << c.what;
  EXPECT_EQ(GameFolderFor(fs::path(), own), fs::path());
}

TEST(GameFolder, TheRunningProgramsFollowsItsCurrentFolder) {
  const fs::path own = platform::process::OwnFolder();
  const fs::path start = fs::current_path();
  platform::testing::TempDir dir;
  fs::current_path(dir.path());
  EXPECT_EQ(RunningGameFolder(), own);
  // The move changes the key of the kept answer, so the second call works it out afresh.
  fs::current_path(own);
  EXPECT_EQ(RunningGameFolder(), own);
  // The current folder is shared by the whole process, so later tests need it put back; EXPECT_EQ
  // lets a failed check still reach this line.
  fs::current_path(start);
}

}  // namespace
}  // namespace host
