#include "installer/install/interrupted_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "installer/install/temp_folders.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace installer::install {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::TreeListing;
using platform::testing::WriteBytes;

class InterruptedRunTest : public ::testing::Test {
 protected:
  fs::path C(const std::string& relative) const { return root_.path() / "drive_c" / relative; }

  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
};

// A run that ends wherever it ends without rolling back (its process killed: the journal object
// is simply dropped) is undone by the next start: the user's files are back, whatever the run
// wrote, half wrote or made is gone, and so is the journal.
TEST_F(InterruptedRunTest, TheNextStartUndoesARunThatEndedAnywhere) {
  enum Stop { AfterBegin, AfterFirstKeep, MidEntry, AfterEverything };
  for (Stop stop : {AfterBegin, AfterFirstKeep, MidEntry, AfterEverything}) {
    SCOPED_TRACE(stop);
    fs::remove_all(C(""));
    WriteBytes(C("Games/Castellan/config.xml"), "my settings");
    WriteBytes(C("Games/Castellan/engine.exe"), "my engine");
    WriteBytes(C("Games/Castellan/Saves/one.sav"), "my game");
    fs::create_directories(C("Users/Player/Temp"));
    const auto before = TreeListing(C(""));
    {
      InstallJournal run;
      ASSERT_TRUE(run.Begin("C:\\Games\\Castellan"));
      if (stop != AfterBegin) {
        ASSERT_TRUE(run.BeforeWrite("C:\\Games\\Castellan\\config.xml").ok());
        WriteBytes(C("Games/Castellan/config.xml"), "the game's settings");
      }
      if (stop == MidEntry || stop == AfterEverything) {
        ASSERT_TRUE(run.BeforeWrite("C:\\Games\\Castellan\\Data\\a.pak").ok());
        WriteBytes(C("Games/Castellan/Data/.a.pak.partial-Ab12Cd"), "half");
      }
      if (stop == AfterEverything) {
        fs::rename(C("Games/Castellan/Data/.a.pak.partial-Ab12Cd"),
                   C("Games/Castellan/Data/a.pak"));
        ASSERT_TRUE(run.BeforeWrite("C:\\Games\\Castellan\\engine.exe").ok());
        WriteBytes(C("Games/Castellan/engine.exe"), "the game's engine");
      }
    }
    EXPECT_TRUE(UndoWhatKilledStartsLeft());
    EXPECT_EQ(TreeListing(C("")), before);
    EXPECT_FALSE(UndoWhatKilledStartsLeft());
  }
}

// Kept copies of a run that completed but ended before it could delete them are nobody's: they
// go, and nothing is put back.
TEST_F(InterruptedRunTest, KeptCopiesWithoutAJournalGo) {
  WriteBytes(C("Users/Player/Temp/Castellan Setup/kept/1"), "old");
  WriteBytes(C("Games/Castellan/config.xml"), "the game's");
  EXPECT_FALSE(UndoWhatKilledStartsLeft());
  EXPECT_FALSE(fs::exists(C("Users/Player/Temp/Castellan Setup")));
  EXPECT_EQ(ReadBytes(C("Games/Castellan/config.xml")), "the game's");
}

// Only folders of ours whose every owner has ended go; a folder another installer still uses
// (by its maker or by an owner it passed to), and anything not ours, stays.
TEST_F(InterruptedRunTest, OnlyStaleTemporaryFoldersOfOursGo) {
  using platform::process::OwnIdentity;
  const auto self = OwnIdentity();
  const std::string ended = std::to_string(self.pid) + "-" + std::to_string(self.start_ticks + 1);
  const fs::path temp = C("Users/Player/Temp");
  auto made = MakeSetupTempFolder();
  ASSERT_TRUE(made) << made.error();
  WriteBytes(*made / "unrar.dll", "x");
  WriteBytes(temp / ("Castellan-" + ended + "-Ab12Cd") / "unrar.dll", "x");
  WriteBytes(temp / ("Castellan-" + ended + "-Ef34Gh") / "unrar.dll", "x");
  ASSERT_TRUE(AddTempFolderOwner(temp / ("Castellan-" + ended + "-Ef34Gh"), self).ok());
  WriteBytes(temp / ("Castellan-" + ended + "-Ij56Kl") / "owners", "1 2\nnonsense\n");
  WriteBytes(temp / "Castellan-Mn78Op/unrar.dll", "x");
  WriteBytes(temp / "elsewhere/keep.txt", "x");
  fs::create_directory_symlink(temp / "elsewhere", temp / ("Castellan-" + ended + "-Qr90St"));

  EXPECT_FALSE(UndoWhatKilledStartsLeft());
  EXPECT_TRUE(fs::exists(*made / "unrar.dll"));
  EXPECT_FALSE(fs::exists(temp / ("Castellan-" + ended + "-Ab12Cd")));
  EXPECT_TRUE(fs::exists(temp / ("Castellan-" + ended + "-Ef34Gh")));
  EXPECT_FALSE(fs::exists(temp / ("Castellan-" + ended + "-Ij56Kl")));
  EXPECT_TRUE(fs::exists(temp / "Castellan-Mn78Op"));
  EXPECT_TRUE(fs::exists(temp / "elsewhere/keep.txt"));
  EXPECT_TRUE(fs::is_symlink(temp / ("Castellan-" + ended + "-Qr90St")));
}

}  // namespace
}  // namespace installer::install
