#include "installer/removal/removal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/testing.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

class RemovalTest : public ::testing::Test {
 protected:
  fs::path C(const std::string& relative) const { return root_ / "drive_c" / relative; }

  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
  RemovalScope scope_{"C:\\Games\\Demo"};
};

TEST_F(RemovalTest, ScopeRules) {
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"C:\\Games\\Demo\\Data\\a.pak", true},
      {"c:\\games\\DEMO\\x", true},
      {"C:\\Games\\Demo", true},
      {"C:\\Games\\Demo\\", true},
      {"C:\\Games", false},
      {"C:\\Games\\Demo2\\x", false},
      {"C:\\Games\\Demo\\..\\Other\\x", false},
      {"C:\\Windows\\system.ini", false},
      {"D:\\Games\\Demo\\x", false},
      {"C:\\Users\\Player\\Desktop\\Castellan.lnk", true},
      {"C:\\Users\\Player\\Desktop\\notes.txt", false},
      {"C:\\Users\\Player\\Desktop\\Sub\\x.lnk", false},
      {"C:\\Users\\Player\\Desktop", false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan", true},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan\\Play.lnk", true},
      {"C:\\Users\\Player\\Start Menu\\Programs", false},
  };
  for (const Case& c : cases) EXPECT_EQ(scope_.Allows(c.path), c.allowed) << c.path;
  // Above the install folder only its own chain, never a drive, and only ever when empty.
  for (const char* above : {"C:\\Games", "C:\\Games\\", "c:\\GAMES"}) {
    EXPECT_TRUE(scope_.IsFolderAbove(above)) << above;
  }
  for (const char* other : {"C:\\", "C:", "C:\\Games\\Demo", "C:\\Games\\Other",
                            "C:\\Games\\Demo\\Data", "C:\\Games\\..", "D:\\Games"}) {
    EXPECT_FALSE(scope_.IsFolderAbove(other)) << other;
  }
  EXPECT_FALSE(RemovalScope("C:\\").Allows("C:\\x"));
  EXPECT_FALSE(RemovalScope("").Allows("C:\\x"));
}

TEST_F(RemovalTest, AbsoluteOrRelativeRule) {
  EXPECT_EQ(scope_.Resolve("Data\\a.pak"), "C:\\Games\\Demo\\Data\\a.pak");
  EXPECT_EQ(scope_.Resolve("C:\\Games\\Demo\\"), "C:\\Games\\Demo\\");
  EXPECT_EQ(scope_.Resolve("C:\\"), "C:\\Games\\Demo\\C:\\");  // three characters: relative
  EXPECT_EQ(scope_.Resolve(""), "C:\\Games\\Demo\\");
}

TEST_F(RemovalTest, PassesRemoveNestedFilesAndTheirFoldersOnly) {
  WriteBytes(C("Games/Demo/Data/Maps/deep/a.map"), "a");
  WriteBytes(C("Games/Demo/Data/b.pak"), "b");
  WriteBytes(C("Games/Demo/game.exe"), "x");
  WriteBytes(C("Games/Demo/MsgBox.exe"), "m");
  WriteBytes(C("Games/Demo/Saves/player.sav"), "keep");  // not listed: stays
  WriteBytes(C("Games/other.txt"), "keep");
  WriteBytes(C("Users/Player/Start Menu/Programs/Studio/Castellan/Play.lnk"), "l");
  WriteBytes(C("Users/Player/Start Menu/Programs/keep.lnk"), "keep");
  std::vector<std::string> entries = {
      "C:\\Games\\Demo\\game.exe",
      "C:\\Games\\Demo\\",
      "Data\\Maps\\deep\\a.map",
      "Data\\b.pak",
      "MsgBox.exe",
      "Saves",
      "C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan\\",
      "C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan\\Play.lnk",
      "..\\other.txt",
      "C:\\Windows\\win.ini",
      ""};
  WriteBytes(C("Windows/win.ini"), "keep");
  RemovalReport report = RemoveListedPaths(scope_, entries, {"C:\\Games\\Demo\\MsgBox.exe"});
  EXPECT_FALSE(fs::exists(C("Games/Demo/Data")));
  EXPECT_FALSE(fs::exists(C("Games/Demo/game.exe")));
  EXPECT_TRUE(fs::exists(C("Games/Demo/MsgBox.exe")));  // held open by the caller
  EXPECT_TRUE(fs::exists(C("Games/Demo/Saves/player.sav")));
  EXPECT_TRUE(fs::exists(C("Games/other.txt")));
  EXPECT_TRUE(fs::exists(C("Windows/win.ini")));
  // The emptied group goes; the folder above it is not listed, so it may have been there before.
  EXPECT_FALSE(fs::exists(C("Users/Player/Start Menu/Programs/Studio/Castellan")));
  EXPECT_TRUE(fs::exists(C("Users/Player/Start Menu/Programs/Studio")));
  EXPECT_TRUE(fs::exists(C("Users/Player/Start Menu/Programs/keep.lnk")));
  EXPECT_EQ(report.refused, (std::vector<std::string>{"..\\other.txt", "C:\\Windows\\win.ini"}));
  EXPECT_TRUE(report.remaining.empty());
}

TEST_F(RemovalTest, LinksAreRemovedAsLinksAndNeverPassedThrough) {
  WriteBytes(C("Outside/secret.txt"), "keep");
  WriteBytes(C("Outside/sub/x.txt"), "keep");
  fs::create_directories(C("Games/Demo"));
  fs::create_directory_symlink(C("Outside"), C("Games/Demo/link"));
  fs::create_symlink(C("Outside/secret.txt"), C("Games/Demo/file.lnk2"));
  RemovalReport report =
      RemoveListedPaths(scope_, {"link\\secret.txt", "link\\sub\\x.txt", "file.lnk2", "link"});
  EXPECT_TRUE(fs::exists(C("Outside/secret.txt")));
  EXPECT_TRUE(fs::exists(C("Outside/sub/x.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(C("Games/Demo/file.lnk2"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(C("Games/Demo/link"))));
  EXPECT_EQ(report.refused, (std::vector<std::string>{"link\\secret.txt", "link\\sub\\x.txt"}));
}

TEST_F(RemovalTest, FilesThatStayAreReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete from read-only folders";
  WriteBytes(C("Games/Demo/ro/locked.dat"), "x");
  fs::permissions(C("Games/Demo/ro"), fs::perms::owner_read | fs::perms::owner_exec);
  RemovalReport report = RemoveListedPaths(scope_, {"ro\\locked.dat"});
  fs::permissions(C("Games/Demo/ro"), fs::perms::owner_all);
  EXPECT_EQ(report.remaining, (std::vector<std::string>{"C:\\Games\\Demo\\ro\\locked.dat"}));
}

TEST_F(RemovalTest, DeleteFileOrTreeTakesReadOnlyContentButNothingOutside) {
  WriteBytes(C("Games/Demo/Cache/a/b.dat"), "x");
  WriteBytes(C("Outside/keep.txt"), "keep");
  fs::create_directory_symlink(C("Outside"), C("Games/Demo/Cache/out"));
  fs::permissions(C("Games/Demo/Cache/a/b.dat"), fs::perms::owner_read);
  fs::permissions(C("Games/Demo/Cache/a"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(DeleteFileOrTree(scope_, "C:\\Games\\Demo\\Cache"));
  EXPECT_FALSE(fs::exists(C("Games/Demo/Cache")));
  EXPECT_TRUE(fs::exists(C("Outside/keep.txt")));
  EXPECT_FALSE(DeleteFileOrTree(scope_, "C:\\Outside"));
  EXPECT_TRUE(fs::exists(C("Outside/keep.txt")));
}

}  // namespace
}  // namespace installer
