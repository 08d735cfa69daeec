#include "installer/removal/removal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/codepage.h"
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
  RemovalScope scope_{"C:\\Games\\Demo", {"Studio\\Castellan", {"Castellan"}}};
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
      {"C:\\Games\\Demo\\.\\x", false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan\\.\\x.lnk", false},
      {"C:\\Windows\\system.ini", false},
      {"D:\\Games\\Demo\\x", false},
      // Only the game's own shortcut on the desktop, and its own program group.
      {"C:\\Users\\Player\\Desktop\\Castellan.lnk", true},
      {"c:\\users\\player\\desktop\\CASTELLAN.LNK", true},
      {"C:\\Users\\Player\\Desktop\\OtherApp.lnk", false},
      {"C:\\Users\\Player\\Desktop\\notes.txt", false},
      {"C:\\Users\\Player\\Desktop\\Sub\\Castellan.lnk", false},
      {"C:\\Users\\Player\\Desktop", false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan", true},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan\\Play.lnk", true},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan\\Sub\\x.lnk", true},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Studio", false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Other\\x.lnk", false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\OtherApp", false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\OtherApp.lnk", false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Startup", false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\Startup\\OtherApp.lnk", false},
      {"C:\\Users\\Player\\Start Menu\\Programs", false},
      {"C:\\Users\\Player\\Start Menu", false},
      {"C:\\Games\\Demo\\a\tb", false},  // no control characters in Windows names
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
  // A NUL would cut the path short at the install folder on its way to the disk.
  constexpr char kCut[] = "C:\\Games\\Demo\\\0\\Data";
  EXPECT_FALSE(scope_.Allows(std::string(kCut, sizeof kCut - 1)));
  EXPECT_FALSE(RemovalScope("C:\\").Allows("C:\\x"));
  EXPECT_FALSE(RemovalScope("").Allows("C:\\x"));
  // Without its own names (the rollback) nothing outside the install folder is allowed.
  RemovalScope bare("C:\\Games\\Demo");
  EXPECT_TRUE(bare.Allows("C:\\Games\\Demo\\x"));
  EXPECT_FALSE(bare.Allows("C:\\Users\\Player\\Desktop\\Castellan.lnk"));
  EXPECT_FALSE(bare.Allows("C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan"));
}

// Names from a damaged or hostile string table reach no other group, Startup or shortcut, and
// an install folder that holds the user's folders does not open them.
TEST_F(RemovalTest, HostileNamesReachNothingButTheirOwn) {
  struct Case {
    const char* install_folder;
    OwnShortcuts own;
    const char* path;
  } cases[] = {
      {"C:\\Games\\Demo",
       {"Startup", {}},
       "C:\\Users\\Player\\Start Menu\\Programs\\Startup\\a.lnk"},
      {"C:\\Games\\Demo",
       {"startup\\Deep", {}},
       "C:\\Users\\Player\\Start Menu\\Programs\\Startup\\Deep"},
      {"C:\\Games\\Demo", {"..\\..\\Desktop", {}}, "C:\\Users\\Player\\Desktop\\a.lnk"},
      {"C:\\Games\\Demo", {"\\Users", {}}, "C:\\Users\\Player\\Start Menu\\Programs\\Users"},
      {"C:\\Games\\Demo", {"C:\\Windows", {}}, "C:\\Windows"},
      {"C:\\Games\\Demo", {"", {}}, "C:\\Users\\Player\\Start Menu\\Programs"},
      {"C:\\Games\\Demo",
       {".", {}},
       "C:\\Users\\Player\\Start Menu\\Programs\\OtherApp\\OtherApp.lnk"},
      {"C:\\Games\\Demo",
       {"Studio\\.", {}},
       "C:\\Users\\Player\\Start Menu\\Programs\\Studio\\OtherApp.lnk"},
      {"C:\\Games\\Demo", {"", {"."}}, "C:\\Users\\Player\\Desktop\\..lnk"},
      {"C:\\Games\\.", {"", {}}, "C:\\Games\\Other\\a.txt"},
      {"C:\\Games\\Demo", {"", {"..\\OtherApp"}}, "C:\\Users\\Player\\OtherApp.lnk"},
      {"C:\\Games\\Demo", {"", {"Sub\\x"}}, "C:\\Users\\Player\\Desktop\\Sub\\x.lnk"},
      {"C:\\Games\\Demo", {"", {""}}, "C:\\Users\\Player\\Desktop\\.lnk"},
      {"C:\\Users", {"", {}}, "C:\\Users\\Player\\Desktop\\OtherApp.lnk"},
      {"C:\\Users", {"", {}}, "C:\\Users\\Player"},
      {"C:\\Users\\Player\\Start Menu", {"", {}}, "C:\\Users\\Player\\Start Menu\\Programs\\x"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(RemovalScope(c.install_folder, c.own).Allows(c.path)) << c.path;
  // The same install folder still allows its own content.
  EXPECT_TRUE(RemovalScope("C:\\Users", OwnShortcuts{}).Allows("C:\\Users\\game.exe"));
}

// The rollback's scope looks at no user folder, so it makes none on a machine without them.
TEST(RemovalScope, TheRollbacksScopeMakesNoFolder) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  WriteBytes(root / "drive_c/Games/Demo/a.pak", "a");
  RemovalReport report = RemoveListedPaths(RemovalScope("C:\\Games\\Demo"), {"a.pak", ""});
  EXPECT_TRUE(report.refused.empty());
  EXPECT_FALSE(fs::exists(root / "drive_c/Games/Demo"));
  EXPECT_FALSE(fs::exists(root / "drive_c/Users"));
}

// A program group that is a link, or lies behind one, leads nowhere else; the installer makes
// folders, never links, so a link in the group's place is someone else's and stays.
TEST_F(RemovalTest, AGroupThatIsALinkLeadsNowhere) {
  WriteBytes(C("Users/Player/Start Menu/Programs/Startup/OtherApp.lnk"), "keep");
  ASSERT_TRUE(scope_.Allows("C:\\Games\\Demo"));  // the user's folders exist now
  fs::create_directories(C("Users/Player/Start Menu/Programs/Studio"));
  fs::create_directory_symlink(C("Users/Player/Start Menu/Programs/Startup"),
                               C("Users/Player/Start Menu/Programs/Studio/Castellan"));
  const std::string group = "C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan";
  EXPECT_FALSE(DeleteFileOrTree(scope_, group + "\\OtherApp.lnk"));
  RemovalReport report = RemoveListedPaths(scope_, {group + "\\", group + "\\OtherApp.lnk"});
  EXPECT_EQ(report.refused, std::vector<std::string>{group + "\\OtherApp.lnk"});
  EXPECT_TRUE(fs::exists(C("Users/Player/Start Menu/Programs/Startup/OtherApp.lnk")));
  EXPECT_TRUE(
      fs::is_symlink(fs::symlink_status(C("Users/Player/Start Menu/Programs/Studio/Castellan"))));
}

// Entries that end in a separator name folders: a file or link found in such a place (the user's
// own, where the installer meant to make a folder) stays, and is not reported as left over.
TEST_F(RemovalTest, AFolderEntryNeverRemovesAFileInItsPlace) {
  WriteBytes(C("Games/Demo/Data"), "the user's file");
  WriteBytes(C("Outside/keep.txt"), "keep");
  fs::create_directory_symlink(C("Outside"), C("Games/Demo/Maps"));
  RemovalReport report = RemoveListedPaths(scope_, {"C:\\Games\\Demo\\Data\\", "Maps\\"});
  EXPECT_TRUE(report.remaining.empty());
  EXPECT_EQ(platform::testing::ReadBytes(C("Games/Demo/Data")), "the user's file");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(C("Games/Demo/Maps"))));
  EXPECT_FALSE(DeleteFileOrTree(scope_, "C:\\Games\\Demo\\Data\\"));
  EXPECT_TRUE(fs::exists(C("Games/Demo/Data")));
  // The rollback's own case: a file where the install folder was to be made.
  WriteBytes(C("Program Files/Castellan"), "the user's file");
  RemovalScope rollback("C:\\Program Files\\Castellan");
  report = RemoveListedPaths(rollback, {"C:\\Program Files\\Castellan\\"});
  EXPECT_TRUE(report.refused.empty());
  EXPECT_EQ(platform::testing::ReadBytes(C("Program Files/Castellan")), "the user's file");
}

// The folders the installer made above a non-ASCII install folder are found by the names rule,
// like every other path of the list.
TEST_F(RemovalTest, FoldersAboveANonAsciiInstallFolderGo) {
  ASSERT_TRUE(platform::codepage::SetAnsi(1251).ok());
  const std::string games = platform::codepage::Ansi().FromUtf8("C:\\Игры");
  const std::string folder = games + platform::codepage::Ansi().FromUtf8("\\Кастеллан");
  WriteBytes(C("Игры/Кастеллан/game.exe"), "g");
  RemovalReport report =
      RemoveListedPaths(RemovalScope(folder), {games + "\\", folder + "\\", "game.exe"});
  (void)platform::codepage::SetAnsi(platform::codepage::kDefaultAnsi);
  EXPECT_TRUE(report.refused.empty());
  EXPECT_FALSE(fs::exists(C("Игры")));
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
  EXPECT_FALSE(fs::exists(C("Users/Player/Start Menu/Programs/Studio/Castellan")));  // emptied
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
