#include "installer/install/install_journal.h"

#include <gtest/gtest.h>

#include <filesystem>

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

  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
  InstallJournal journal_;
};

TEST_F(InstallJournalTest, BeginNamesTheFoldersToMakeAndNotesThoseThere) {
  fs::create_directories(C("Games"));
  EXPECT_EQ(journal_.Begin("C:\\Games\\Studio\\\\Castellan\\"),
            (std::vector<std::string>{"C:\\Games\\Studio", "C:\\Games\\Studio\\Castellan"}));
  EXPECT_EQ(journal_.FoldersBefore(), (std::set<std::string>{"C:\\Games"}));
}

// A file written over is kept aside under a free name and comes back; a complete run drops it.
TEST_F(InstallJournalTest, ReplacedFilesComeBackOrGo) {
  for (bool roll_back : {true, false}) {
    SCOPED_TRACE(roll_back);
    fs::remove_all(C(""));
    WriteBytes(C("Games/Castellan/Data/a.pak"), "mine");
    WriteBytes(C("Games/Castellan/Data/a.pak.~kept1"), "also mine");
    journal_.Begin("C:\\Games\\Castellan");
    ASSERT_TRUE(journal_.BeforeWrite("C:\\Games\\Castellan\\Data\\a.pak").ok());
    ASSERT_TRUE(journal_.BeforeWrite("C:\\Games\\Castellan\\New\\b.pak").ok());
    EXPECT_FALSE(fs::exists(C("Games/Castellan/Data/a.pak")));
    EXPECT_EQ(ReadBytes(C("Games/Castellan/Data/a.pak.~kept2")), "mine");
    EXPECT_EQ(journal_.FoldersBefore(), (std::set<std::string>{"C:\\Games", "C:\\Games\\Castellan",
                                                               "C:\\Games\\Castellan\\Data"}));
    WriteBytes(C("Games/Castellan/Data/a.pak"), "the game's");
    fs::create_directories(C("Games/Castellan/New"));
    if (roll_back) {
      journal_.RemoveFoldersMade();
      journal_.PutBack();
      EXPECT_EQ(ReadBytes(C("Games/Castellan/Data/a.pak")), "mine");
      EXPECT_FALSE(fs::exists(C("Games/Castellan/New")));
    } else {
      journal_.Discard();
      EXPECT_EQ(ReadBytes(C("Games/Castellan/Data/a.pak")), "the game's");
      EXPECT_TRUE(fs::exists(C("Games/Castellan/New")));
    }
    EXPECT_FALSE(fs::exists(C("Games/Castellan/Data/a.pak.~kept2")));
    EXPECT_EQ(ReadBytes(C("Games/Castellan/Data/a.pak.~kept1")), "also mine");
  }
}

TEST_F(InstallJournalTest, OnlyPathsInTheRunsFolderAreWritten) {
  EXPECT_TRUE(journal_.BeforeWrite("C:\\Elsewhere\\x").ok());  // no run begun
  journal_.Begin("C:\\Games\\Castellan");
  for (const char* path :
       {"C:\\Games\\Other\\x", "C:\\Games\\Castellan", "C:\\Games\\CastellanX"}) {
    EXPECT_FALSE(journal_.BeforeWrite(path).ok()) << path;
  }
}

}  // namespace
}  // namespace installer::install
