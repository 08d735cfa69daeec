#include "installer/install/install_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing.h"

namespace installer::install {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

class InstallJournalTest : public ::testing::Test {
 protected:
  fs::path C(const std::string& relative) const { return root_.path() / "drive_c" / relative; }
  fs::path JournalFolder() const { return C("Users/Player/Temp/Castellan Setup"); }

  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
  InstallJournal journal_;
};

TEST_F(InstallJournalTest, BeginNamesTheFoldersToMakeAndNotesThoseThere) {
  fs::create_directories(C("Games"));
  auto missing = journal_.Begin("C:\\Games\\Studio\\\\Castellan\\");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(*missing,
            (std::vector<std::string>{"C:\\Games\\Studio", "C:\\Games\\Studio\\Castellan"}));
  EXPECT_EQ(journal_.FoldersBefore(), (std::set<std::string>{"C:\\Games"}));
  EXPECT_TRUE(fs::is_regular_file(JournalFolder() / "journal"));
}

// A file written over is kept in the journal's own folder, never beside it under a name an
// archive could use too; it comes back, or goes once the run is complete. A file of the user's
// or of the archive that merely looks like a kept copy is never taken for one.
TEST_F(InstallJournalTest, ReplacedFilesComeBackOrGo) {
  for (bool roll_back : {true, false}) {
    SCOPED_TRACE(roll_back);
    fs::remove_all(C(""));
    WriteBytes(C("Games/Castellan/Data/a.pak"), "mine");
    WriteBytes(C("Games/Castellan/Data/a.pak.~kept1"), "also mine");
    ASSERT_TRUE(journal_.Begin("C:\\Games\\Castellan"));
    ASSERT_TRUE(journal_.BeforeWrite("C:\\Games\\Castellan\\Data\\a.pak").ok());
    ASSERT_TRUE(journal_.BeforeWrite("C:\\Games\\Castellan\\New\\b.pak").ok());
    EXPECT_FALSE(fs::exists(C("Games/Castellan/Data/a.pak")));
    EXPECT_EQ(std::distance(fs::directory_iterator(C("Games/Castellan/Data")), {}), 1);
    EXPECT_EQ(journal_.FoldersBefore(), (std::set<std::string>{"C:\\Games", "C:\\Games\\Castellan",
                                                               "C:\\Games\\Castellan\\Data"}));
    WriteBytes(C("Games/Castellan/Data/a.pak"), "the game's");
    fs::create_directories(C("Games/Castellan/New"));
    if (roll_back) {
      EXPECT_TRUE(journal_.UndoWrites());
      EXPECT_TRUE(journal_.PutBack());
      journal_.Close();
      EXPECT_EQ(ReadBytes(C("Games/Castellan/Data/a.pak")), "mine");
      EXPECT_FALSE(fs::exists(C("Games/Castellan/New")));
      EXPECT_EQ(ReadBytes(C("Games/Castellan/Data/a.pak.~kept1")), "also mine");
    } else {
      // The archive holds a file of that name too: written over like any other, and kept.
      ASSERT_TRUE(journal_.BeforeWrite("C:\\Games\\Castellan\\Data\\a.pak.~kept1").ok());
      WriteBytes(C("Games/Castellan/Data/a.pak.~kept1"), "the game's too");
      journal_.Discard();
      EXPECT_EQ(ReadBytes(C("Games/Castellan/Data/a.pak")), "the game's");
      EXPECT_EQ(ReadBytes(C("Games/Castellan/Data/a.pak.~kept1")), "the game's too");
      EXPECT_TRUE(fs::exists(C("Games/Castellan/New")));
    }
    EXPECT_FALSE(fs::exists(JournalFolder()));
    // Once over, the journal notes nothing more.
    EXPECT_TRUE(journal_.BeforeWrite("C:\\Games\\Castellan\\Data\\a.pak").ok());
    EXPECT_TRUE(fs::exists(C("Games/Castellan/Data/a.pak")));
  }
}

TEST_F(InstallJournalTest, OnlyPathsInTheRunsFolderAreWritten) {
  EXPECT_TRUE(journal_.BeforeWrite("C:\\Elsewhere\\x").ok());  // no run begun
  ASSERT_TRUE(journal_.Begin("C:\\Games\\Castellan"));
  for (const char* path :
       {"C:\\Games\\Other\\x", "C:\\Games\\Castellan", "C:\\Games\\CastellanX"}) {
    EXPECT_FALSE(journal_.BeforeWrite(path).ok()) << path;
  }
}

// Another process (the next start) reads what the run saw, escaped names included (names with
// control characters are refused before they reach the journal); a line the run never finished
// writing counts for nothing.
TEST_F(InstallJournalTest, ANewStartResumesWhatTheRunSaw) {
  fs::create_directories(C("Games"));
  WriteBytes(C("Games/Castellan/100% x.cfg"), "mine");
  ASSERT_TRUE(journal_.Begin("C:\\Games\\Castellan"));
  ASSERT_TRUE(journal_.BeforeWrite("C:\\Games\\Castellan\\100% x.cfg").ok());
  ASSERT_TRUE(journal_.BeforeWrite("C:\\Games\\Castellan\\Data\\b.pak").ok());
  std::ofstream(JournalFolder() / "journal", std::ios::app) << "W C:\\Games\\Castellan\\cut";

  InstallJournal next;
  ASSERT_TRUE(next.Resume());
  EXPECT_EQ(next.RunFolder(), "C:\\Games\\Castellan");
  EXPECT_EQ(next.FoldersBefore(), (std::set<std::string>{"C:\\Games", "C:\\Games\\Castellan"}));
  EXPECT_EQ(next.WrittenInFolder(),
            (std::vector<std::string>{"C:\\Games\\Castellan\\100% x.cfg",
                                      "C:\\Games\\Castellan\\Data\\b.pak"}));
  EXPECT_TRUE(next.PutBack());
  EXPECT_EQ(ReadBytes(C("Games/Castellan/100% x.cfg")), "mine");

  // Until the journal is closed no new run may begin: the old one could not be undone.
  EXPECT_FALSE(InstallJournal().Begin("C:\\Games\\Castellan"));
  next.Close();
  EXPECT_FALSE(InstallJournal().Resume());
  EXPECT_TRUE(InstallJournal().Begin("C:\\Games\\Castellan"));
}

}  // namespace
}  // namespace installer::install
