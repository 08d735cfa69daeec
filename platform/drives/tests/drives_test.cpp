/*
 * Runs the drive functions against a small tree in a temporary folder that CASTELLAN_ROOT names as
 * the fake root. The fixture builds the tree anew for each test, so a test may add links or change
 * the current folder without touching the others.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing.h"

namespace platform::drives {
namespace {

using platform::testing::ScopedCurrentDir;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

class DrivesTest : public ::testing::Test {
 protected:
  DrivesTest() : root_("CASTELLAN_ROOT", dir_.path().string()) {
    WriteBytes(dir_ / "drive_c/Games/save1.sav", "1");
    WriteBytes(dir_ / "drive_c/Games/Readme.TXT", "r");
    std::filesystem::create_directories(dir_ / "drive_c/Games/Maps");
    std::filesystem::create_directories(dir_ / "drive_d");
    std::filesystem::create_directories(dir_ / "drive_cd");  // not a drive
    WriteBytes(dir_ / "drive_e", "a file, not a drive");
  }
  // Declared before root_, whose initializer reads its path, and therefore also destroyed after
  // it.
  TempDir dir_;
  ScopedEnv root_;
};

// "drive_cd" has two letters and "drive_e" is a file, so neither is listed.
TEST_F(DrivesTest, DrivesAreTheDriveFoldersOfTheRoot) {
  EXPECT_EQ(LogicalDrives(), (std::vector<std::string>{"C:\\", "D:\\"}));
}

TEST_F(DrivesTest, CurrentFolderInDriveForm) {
  {
    ScopedCurrentDir cwd(dir_ / "drive_c/Games");
    EXPECT_EQ(CurrentFolder(), "C:\\Games");
  }
  TempDir elsewhere;
  ScopedCurrentDir cwd(elsewhere.path());
  EXPECT_EQ(CurrentFolder(), std::nullopt);
}

TEST_F(DrivesTest, DriveFoldersStayOnTheirDrive) {
  // The link points at the root above the drive, so a path through it reaches drive_d without any
  // ".." part.
  std::filesystem::create_symlink(dir_.path(), dir_ / "drive_c/up");
  EXPECT_EQ(DriveFolder("C:"), dir_ / "drive_c");
  EXPECT_EQ(DriveFolder("c:\\"), dir_ / "drive_c");
  // Mixed separators and wrong case still find the real folder.
  EXPECT_EQ(DriveFolder("C:/games\\maps"), dir_ / "drive_c/Games/Maps");
  for (const char* refused : {"games", "\\games", "C:\\games\\..\\..", "C:..", "C:\\up\\drive_d"}) {
    EXPECT_EQ(DriveFolder(refused), std::nullopt) << refused;
  }
}

TEST_F(DrivesTest, FindFilesMatchesTheMaskByName) {
  auto all = FindFiles(dir_ / "drive_c/Games", "*.*");
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 3u);
  // Bytewise order puts upper case before lower: Maps, Readme.TXT, save1.sav.
  EXPECT_EQ((*all)[0].name, "Maps");
  EXPECT_TRUE((*all)[0].folder);
  EXPECT_EQ((*all)[1].name, "Readme.TXT");
  EXPECT_FALSE((*all)[1].folder);
  auto texts = FindFiles(dir_ / "drive_c/Games", "*.txt");
  ASSERT_TRUE(texts.ok());
  ASSERT_EQ(texts->size(), 1u);
  // A missing folder is an error, distinct from a folder without matches.
  EXPECT_FALSE(FindFiles(dir_ / "drive_c/none", "*").ok());

  // "?" needs exactly one character, "*" may stand for none, and an empty mask does not match "x".
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"save1.sav", "save?.sav", true},
      {"save12.sav", "save?.sav", false},
      {"a.b.c", "*.c", true},
      {"abc", "*.*", true},
      {"abc", "a*b*c*", true},
      {"abd", "a*c", false},
      {"", "*", true},
      {"x", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

}  // namespace
}  // namespace platform::drives
