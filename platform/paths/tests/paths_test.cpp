#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace platform::paths {
namespace {

using platform::testing::ScopedCurrentDir;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

TEST(Paths, DrivePathsMapUnderTheFakeRoot) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  EXPECT_EQ(ToHostPath("C:\\Games\\Castellan"), root / "drive_c/Games/Castellan");
  EXPECT_EQ(ToHostPath("d:/Setup/x.rar"), root / "drive_d/Setup/x.rar");
  EXPECT_EQ(ToHostPath("\\Temp\\a"), root / "drive_c/Temp/a");
  EXPECT_EQ(ToWindowsPath(root / "drive_c/Games/Castellan"), "C:\\Games\\Castellan");
  EXPECT_EQ(ToWindowsPath(root / "drive_c"), "C:\\");
  EXPECT_EQ(ToWindowsPath("/elsewhere/x"), std::nullopt);
}

TEST(Paths, ExistingComponentsMatchWithoutCase) {
  TempDir dir;
  WriteBytes(dir / "Internet/Cash/Page.zep", "x");
  ScopedCurrentDir cwd(dir.path());
  EXPECT_EQ(ToHostPath("internet\\CASH\\page.ZEP"), "Internet/Cash/Page.zep");
  // The first missing component and everything after it stay as written.
  EXPECT_EQ(ToHostPath("INTERNET\\New\\File.txt"), "Internet/New/File.txt");
  EXPECT_EQ(ToHostPath(".\\internet"), "Internet");
}

TEST(Paths, ContainmentRule) {
  struct Case {
    const char* name;
    bool contained;
  } cases[] = {
      {"page.zep", true},
      {"sub\\page.zep", true},
      {"sub/x/y", true},
      {"a..b", true},
      {"..", false},
      {"..\\x", false},
      {"sub/../x", false},
      {"sub\\..", false},
      {"\\x", false},
      {"/etc/passwd", false},
      {"C:x", false},
      {"c:\\x", false},
      {"", false},
      {".", false},
      {"./", false},
      {"./page.zep", true},
      {"sub/", true},
      {"./C:/Windows/win.ini", false},
      {"././c:/x", false},
      {".\\C:\\x", false},
      {"a/C:/b", false},
      {"a\\c:x", false},
      {"./\\x", false},
      {"./../x", false},
      // Empty parts after a named part collapse; before one they begin a root.
      {"a//b", true},
      {"a/\\b", true},
      {"a\\\\b\\", true},
      {"Internet/pix//int_elem.gp", true},
      {"//x", false},
      {"\\\\server\\share", false},
      {"a//..//b", false},
      {"a//C:/b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsContainedName(c.name), c.contained) << c.name;
  // A NUL ends the name where the disk sees it; no other control character names a file.
  using namespace std::string_view_literals;
  for (std::string_view name : {"..\0x"sv, "sub/..\0/x"sv, "a\0b"sv, "a\x01"sv, "a\nb"sv, "a\tb"sv,
                                "a\x7f"sv, "a/\x1f/b"sv}) {
    EXPECT_FALSE(IsContainedName(name)) << name.size();
  }
  EXPECT_TRUE(IsContainedName("caf\xc3\xa9 \x80.txt"));
}

TEST(Paths, ResolveInsideRefusesLinksThatLeadOut) {
  TempDir dir;
  std::filesystem::create_directories(dir / "cache/sub");
  std::filesystem::create_directories(dir / "outside");
  std::filesystem::create_directory_symlink(dir / "outside", dir / "cache/out");
  std::filesystem::create_directory_symlink(dir / "cache/sub", dir / "cache/in");
  EXPECT_EQ(ResolveInside(dir / "cache", "SUB\\f.txt"), dir / "cache/sub/f.txt");
  EXPECT_EQ(ResolveInside(dir / "cache", "in\\f.txt"), dir / "cache/in/f.txt");
  EXPECT_EQ(ResolveInside(dir / "cache", "out\\f.txt"), std::nullopt);
  EXPECT_EQ(ResolveInside(dir / "cache", "..\\outside\\f.txt"), std::nullopt);
  // "." parts are dropped from the result; a drive behind them is still refused.
  EXPECT_EQ(ResolveInside(dir / "cache", ".\\SUB\\.\\f.txt"), dir / "cache/sub/f.txt");
  EXPECT_EQ(ResolveInside(dir / "cache", "./C:/Windows/win.ini"), std::nullopt);
}

// A link that leads nowhere would make its target wherever that is when written through, and
// a loop leads nowhere either: both are refused, in any part of the name.
TEST(Paths, LinksThatLeadNowhereAreRefused) {
  TempDir dir;
  std::filesystem::create_directories(dir / "root/sub");
  std::filesystem::create_directories(dir / "outside");
  std::filesystem::create_symlink("../outside/newfile", dir / "root/dangle");
  std::filesystem::create_symlink("missing", dir / "root/sub/inside_dangle");
  std::filesystem::create_directory_symlink("../outside/gone", dir / "root/gone");
  std::filesystem::create_symlink("loop", dir / "root/loop");
  for (const char* name :
       {"dangle", "DANGLE", "sub\\inside_dangle", "gone\\x.txt", "loop", "loop\\x"}) {
    EXPECT_EQ(ResolveInside(dir / "root", name), std::nullopt) << name;
  }
  EXPECT_EQ(ResolveInside(dir / "root", "sub\\new.txt"), dir / "root/sub/new.txt");
}

// A folder resolved inside another keeps that other as the folder its names are opened beneath.
TEST(Paths, InsidePathsKeepTheFolderTheyStayIn) {
  TempDir dir;
  std::filesystem::create_directories(dir / "game/Internet/Cash/Sub");
  auto cache = ResolveInside(dir / "game", "internet\\cash");
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->folder(), dir / "game");
  auto file = ResolveInside(*cache, "sub//f.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, dir / "game/Internet/Cash/Sub/f.txt");
  EXPECT_EQ(file->folder(), dir / "game");
  EXPECT_EQ(file->Below(), "Internet/Cash/Sub/f.txt");
  EXPECT_EQ(file->Holder(), dir / "game/Internet/Cash/Sub");
  EXPECT_EQ(file->Holder().folder(), dir / "game");
  const InsidePath game(dir / "game", dir / "game");
  EXPECT_EQ(game.Below(), "");
  EXPECT_EQ(game.Holder(), dir / "game");
  EXPECT_EQ(InsidePath(dir / "game", dir / "gamer/x").Below(), std::nullopt);
  EXPECT_EQ(InsidePath(dir / "game", dir / "x").Below(), std::nullopt);
}

// A link is told whether the name meets it as written or only whatever its case (found in the
// folder's listing then), at any part of the name.
TEST(Paths, LinksThatLeadOutAreRefusedInEveryPartAndCase) {
  TempDir dir;
  WriteBytes(dir / "outside/secret.txt", "s");
  WriteBytes(dir / "cache/Sub/f.txt", "f");
  std::filesystem::create_directory_symlink(dir / "outside", dir / "cache/Out");
  std::filesystem::create_directory_symlink(dir / "outside", dir / "cache/Sub/Deep");
  std::filesystem::create_symlink(dir / "outside/secret.txt", dir / "cache/Secret.lnk");
  for (const char* name : {"Out\\secret.txt", "OUT\\secret.txt", "out", "sub\\deep\\x.txt",
                           "SUB\\Deep\\secret.txt", "Secret.lnk", "secret.LNK"}) {
    EXPECT_EQ(ResolveInside(dir / "cache", name), std::nullopt) << name;
  }
  EXPECT_EQ(ResolveInside(dir / "cache", "sub\\F.TXT"), dir / "cache/Sub/f.txt");
  EXPECT_EQ(ResolveInside(dir / "cache", "SUB\\new\\x.txt"), dir / "cache/Sub/new/x.txt");
}

// A folder's names, listed once: only a name whose first part none of them matches, whatever its
// case, is told missing; names the lookup refuses, and every name of a folder that cannot be
// listed, are left to the lookup.
TEST(Paths, FolderNamesTellOnlyMissingNames) {
  TempDir dir;
  WriteBytes(dir / "cache/Page.zep", "p");
  WriteBytes(dir / "cache/Sub/f.txt", "f");
  const FolderNames names(dir / "cache");
  struct Case {
    const char* name;
    bool may_hold;
  } cases[] = {
      {"Page.zep", true},      {"PAGE.ZEP", true},     {"sub\\f.txt", true},
      {"SUB/missing", true},   {".\\page.zep", true},  {"missing.txt", false},
      {"Page.zep.txt", false}, {"x\\Page.zep", false}, {"..\\cache\\x", true},
      {"\\missing", true},     {"C:missing", true},    {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(names.MayHold(c.name), c.may_hold) << c.name;
  const FolderNames unlisted(dir / "none");
  EXPECT_TRUE(unlisted.MayHold("missing.txt"));
}

// A folder's names are listed once and kept while only our own creations change it; whatever
// else changes it is seen at the next lookup, even right after one of ours. The other program's
// changes are made here without CreateKnown, which is all that tells them apart.
TEST(Paths, NewNamesAreMatchedWhoeverChangedTheFolder) {
  TempDir dir;
  const std::filesystem::path folder = dir / "cache";
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round)
    WriteBytes(folder / ("Gone" + std::to_string(round) + ".txt"), "g");
  WriteBytes(folder / "Old.txt", "o");
  for (int round = 0; round < kRounds; ++round) {
    const std::string n = std::to_string(round);
    // As a writer does: the name is resolved, then made under the name resolved.
    const auto ours = ResolveInside(folder, "Made" + n + ".txt");
    ASSERT_EQ(ours, folder / ("Made" + n + ".txt"));
    EXPECT_TRUE(CreateKnown(*ours, [&] {
      WriteBytes(*ours, "ours");
      return true;
    }));
    // Another program, in the same moment.
    WriteBytes(folder / ("Foreign" + n + ".TXT"), "theirs");
    std::filesystem::remove(folder / ("Gone" + n + ".txt"));
    struct Case {
      std::string name;
      std::string found;
    } cases[] = {
        {"MADE" + n + ".TXT", "Made" + n + ".txt"},        // ours, in another case
        {"foreign" + n + ".txt", "Foreign" + n + ".TXT"},  // theirs, since our creation
        {"GONE" + n + ".TXT", "GONE" + n + ".TXT"},        // removed: kept as written
        {"old.TXT", "Old.txt"},
        {"never" + n + ".txt", "never" + n + ".txt"},
    };
    for (const Case& c : cases)
      EXPECT_EQ(ResolveInside(folder, c.name), folder / c.found) << c.name;
    // Theirs again, then one of ours with no lookup between: the listing must not take our new
    // stamp as if the change were ours alone.
    WriteBytes(folder / ("Late" + n + ".Txt"), "theirs");
    EXPECT_TRUE(CreateKnown(folder / ("Direct" + n), [&] {
      WriteBytes(folder / ("Direct" + n), "ours");
      return true;
    }));
    EXPECT_EQ(ResolveInside(folder, "LATE" + n + ".TXT"), folder / ("Late" + n + ".Txt"));
    EXPECT_EQ(ResolveInside(folder, "direct" + n), folder / ("Direct" + n));
  }
  // Our removals: of a name, and of one of two names another program made that differ in case.
  WriteBytes(folder / "Dup.txt", "a");
  WriteBytes(folder / "DUP.TXT", "b");
  EXPECT_NE(ResolveInside(folder, "dup.txt"), folder / "dup.txt");
  auto remove = [&](const char* name) {
    return RemoveKnown(folder / name, [&] { return std::filesystem::remove(folder / name); });
  };
  EXPECT_TRUE(remove("Made0.txt"));
  EXPECT_EQ(ResolveInside(folder, "MADE0.TXT"), folder / "MADE0.TXT");
  EXPECT_TRUE(remove("Dup.txt"));
  EXPECT_EQ(ResolveInside(folder, "dup.txt"), folder / "DUP.TXT");
  EXPECT_TRUE(remove("DUP.TXT"));
  EXPECT_EQ(ResolveInside(folder, "dup.txt"), folder / "dup.txt");
  // A failed creation changes nothing that is kept.
  EXPECT_FALSE(CreateKnown(folder / "Failed.txt", [] { return false; }));
  EXPECT_EQ(ResolveInside(folder, "FAILED.TXT"), folder / "FAILED.TXT");
  // Another folder in the same place.
  std::filesystem::remove_all(folder);
  WriteBytes(folder / "Other.txt", "x");
  EXPECT_EQ(ResolveInside(folder, "old.txt"), folder / "old.txt");
  EXPECT_EQ(ResolveInside(folder, "OTHER.TXT"), folder / "Other.txt");
}

// A rename of ours, within a folder and between two, leaves both listings current: the new name is
// matched in any case, the old one is missing, and another program's change made between two
// renames is still seen.
TEST(Paths, RenamesKeepBothFoldersListingsCurrent) {
  TempDir dir;
  const std::filesystem::path here = dir / "here";
  const std::filesystem::path there = dir / "there";
  WriteBytes(here / "Old.txt", "o");
  WriteBytes(there / "Kept.txt", "k");
  // Listed first, so a rename that did not keep the listings would leave them stale.
  ASSERT_EQ(ResolveInside(here, "OLD.TXT"), here / "Old.txt");
  ASSERT_EQ(ResolveInside(there, "KEPT.TXT"), there / "Kept.txt");
  for (int round = 0; round < 20; ++round) {
    const std::string n = std::to_string(round);
    EXPECT_TRUE(CreateKnown(here / (".part" + n), [&] {
      WriteBytes(here / (".part" + n), "p");
      return true;
    }));
    EXPECT_TRUE(RenameKnown(here / (".part" + n), here / ("Within" + n + ".txt")));
    EXPECT_EQ(ResolveInside(here, "WITHIN" + n + ".TXT"), here / ("Within" + n + ".txt"));
    EXPECT_TRUE(RenameKnown(here / ("Within" + n + ".txt"), there / ("Moved" + n + ".Txt")));
    // Another program, right after our rename.
    WriteBytes(here / ("Theirs" + n + ".TXT"), "t");
    struct Case {
      std::filesystem::path folder;
      std::string name;
      std::string found;
    } cases[] = {
        {here, ".PART" + n, ".PART" + n},
        {here, "WITHIN" + n + ".TXT", "WITHIN" + n + ".TXT"},
        {here, "theirs" + n + ".txt", "Theirs" + n + ".TXT"},
        {here, "old.txt", "Old.txt"},
        {there, "MOVED" + n + ".TXT", "Moved" + n + ".Txt"},
        {there, "kept.txt", "Kept.txt"},
    };
    for (const Case& c : cases)
      EXPECT_EQ(ResolveInside(c.folder, c.name), c.folder / c.found) << c.name;
  }
  // A failed rename answers so and changes nothing that is kept.
  errno = 0;
  EXPECT_FALSE(RenameKnown(here / "missing", here / "Failed.txt"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(ResolveInside(here, "FAILED.TXT"), here / "FAILED.TXT");
}

TEST(Paths, ResolveInsideRefusesAnEmptyOrRelativeBase) {
  TempDir dir;
  ScopedCurrentDir here(dir.path());
  std::filesystem::create_directories(dir / "game");
  // ToHostPath(".") is empty: with it as the base every name used to count as inside.
  EXPECT_EQ(ToHostPath("."), std::filesystem::path());
  EXPECT_EQ(ResolveInside(ToHostPath("."), "game\\f.txt"), std::nullopt);
  EXPECT_EQ(ResolveInside("game", "f.txt"), std::nullopt);
  EXPECT_EQ(ResolveInside(dir / "game", "f.txt"), dir / "game/f.txt");
}

TEST(Paths, JoinWindowsUsesOneSeparator) {
  EXPECT_EQ(JoinWindows("C:\\Games", "x.exe"), "C:\\Games\\x.exe");
  EXPECT_EQ(JoinWindows("C:\\Games\\", "\\x.exe"), "C:\\Games\\x.exe");
  EXPECT_EQ(JoinWindows("", "x"), "x");
}

}  // namespace
}  // namespace platform::paths
