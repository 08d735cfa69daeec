#include "installer/install/interrupted_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "installer/install/temp_folders.h"
#include "installer/removal/removal.h"
#include "platform/process.h"
#include "platform/registry.h"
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

// A rollback that is itself cut short, at either half, is finished by the next start the same
// way: a user's file it has put back is never taken for one the run wrote; the registry values
// the run set are as they were; the unfinished files of whole-file writes go too.
TEST_F(InterruptedRunTest, ARollBackCutShortFinishesTheSameWay) {
  namespace reg = platform::registry;
  constexpr char kKey[] = "SOFTWARE\\TarnwellWorks\\Castellan";
  constexpr char kUninstall[] = "Software\\Uninstall\\Castellan";
  enum Stop { BeforeUndo, AfterUndo, AfterPutBack };
  for (Stop stop : {BeforeUndo, AfterUndo, AfterPutBack}) {
    SCOPED_TRACE(stop);
    fs::remove_all(root_.path());
    WriteBytes(C("Games/Castellan/engine.exe"), "my engine");
    WriteBytes(C("Users/Player/Desktop/mine.lnk"), "my link");
    fs::create_directories(C("Users/Player/Temp"));
    ASSERT_TRUE(reg::WriteString(reg::Hive::CurrentUser, kKey, "InstallDir", "C:\\Old").ok());
    const auto before = TreeListing(C(""));
    {
      InstallJournal run;
      ASSERT_TRUE(run.Begin("C:\\Games\\Castellan"));
      auto engine = run.BeforeWrite("C:\\Games\\Castellan\\engine.exe");
      ASSERT_TRUE(engine) << engine.error();
      WriteBytes(C("Games/Castellan/engine.exe"), "the game's engine");
      ASSERT_TRUE(run.BeforeWrite("C:\\Games\\Castellan\\install.log").ok());
      WriteBytes(C("Games/Castellan/.install.log.Xy12Zw"), "half");
      ASSERT_TRUE(
          run.BeforeWrite("C:\\Users\\Player\\Desktop\\Castellan.lnk", "C:\\Users\\Player\\Desktop")
              .ok());
      WriteBytes(C("Users/Player/Desktop/.Castellan.lnk.Ab34Cd"), "half");
      ASSERT_TRUE(run.BeforeRegistryWrite(reg::Hive::CurrentUser, kKey, "InstallDir").ok());
      ASSERT_TRUE(reg::WriteString(reg::Hive::CurrentUser, kKey, "InstallDir", "C:\\New").ok());
      ASSERT_TRUE(run.BeforeRegistryWrite(reg::Hive::LocalMachine, kUninstall, "Name").ok());
      ASSERT_TRUE(reg::WriteString(reg::Hive::LocalMachine, kUninstall, "Name", "x").ok());
      // The rollback, cut short where the case says (the object dropped as a kill drops it).
      if (stop != BeforeUndo) {
        RemoveListedPaths(RemovalScope("C:\\Games\\Castellan"), run.WrittenInFolder(),
                          run.FoldersBefore());
        ASSERT_TRUE(run.UndoWrites());
      }
      if (stop == AfterPutBack) {
        ASSERT_TRUE(run.PutBack());
      }
    }
    EXPECT_TRUE(UndoWhatKilledStartsLeft());
    EXPECT_FALSE(UndoWhatKilledStartsLeft());
    EXPECT_EQ(TreeListing(C("")), before);
    EXPECT_EQ(ReadBytes(C("Games/Castellan/engine.exe")), "my engine");
    EXPECT_EQ(*reg::ReadString(reg::Hive::CurrentUser, kKey, "InstallDir"), "C:\\Old");
    EXPECT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, kUninstall));
  }
}

// A file of the user's whose name differs only in case is written over under the user's
// spelling, and comes back under it.
TEST_F(InterruptedRunTest, TheUsersSpellingStays) {
  WriteBytes(C("Games/Castellan/Readme.Txt"), "mine");
  InstallJournal run;
  ASSERT_TRUE(run.Begin("C:\\Games\\Castellan"));
  auto spelled = run.BeforeWrite("C:\\Games\\Castellan\\README.txt");
  ASSERT_TRUE(spelled) << spelled.error();
  EXPECT_EQ(*spelled, "C:\\Games\\Castellan\\Readme.Txt");
  WriteBytes(C("Games/Castellan/Readme.Txt"), "the game's");
  ASSERT_TRUE(RollBack(run));
  EXPECT_EQ(TreeListing(C("Games")),
            (std::map<std::string, std::string>{{"Castellan", "<folder>"},
                                                {"Castellan/Readme.Txt", "mine"}}));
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
