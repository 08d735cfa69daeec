/*
 * Checks the name rules with a table of strings, then how a program group is worked out from text
 * alone, then how links in a real folder tree change the answer. The last two tests point
 * CASTELLAN_ROOT at a temporary folder, whose drive_c stands for drive C: and where the third test
 * builds its folders.
 */
#include "installer/names/disc_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing.h"

namespace installer::names {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;

// Windows form of the folder the link test creates as drive_c/Users/Player/Start Menu/Programs;
// the expected groups are this text plus a backslash and the name.
constexpr char kPrograms[] = "C:\\Users\\Player\\Start Menu\\Programs";

// What each check says of names a damaged or hostile disc can give.
TEST(DiscNames, HostileNamesTable) {
  // The answers loosen from left to right: in these rows a plain name is also relative, and a
  // relative one has only real parts. "Studio\Game" loses just the first, while "C:x" keeps just
  // the last.
  struct Case {
    std::string_view name;
    bool plain;     // a shortcut's text, one folder level
    bool relative;  // a name below a folder
    // Control characters fail this too: the tab and NUL rows expect false without any dot part.
    bool real;      // a path from a list: no "." or ".." part
  } cases[] = {
      {"Castellan", true, true, true},
      {"Castellan Édition", true, true, true},
      {"<U+002E>", true, true, true},  // an escaped dot is text, not the folder itself
      {"a..b", true, true, true},
      {"...", true, true, true},
      {"Studio\\Game", false, true, true},
      {"Data/game.pak", false, true, true},
      {"", false, false, true},
      {".", false, false, false},
      {"..", false, false, false},
      {"..\\x", false, false, false},
      {"Studio\\.\\Game", false, false, false},
      {"Studio\\..", false, false, false},
      {"..\\Start Menu\\Programs\\Startup\\OtherApp", false, false, false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\.\\Startup\\Other.lnk", false, false, false},
      {"C:\\Users\\Player\\Start Menu\\Programs\\.\\OtherApp", false, false, false},
      {"C:\\Games\\Castellan\\", false, false, true},
      {"C:\\Games\\\\Castellan", false, false, true},
      {"C:x", false, false, true},
      {"\\Windows", false, false, true},
      {"Studio\\", false, false, true},
      {"Studio\\\\Game", false, false, true},
      {"a\tb", false, false, false},
      {std::string_view("Game\0x", 6), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainName(c.name), c.plain) << c.name;
    EXPECT_EQ(IsRelativeName(c.name), c.relative) << c.name;
    EXPECT_EQ(HasOnlyRealParts(c.name), c.real) << c.name;
  }
}

TEST(DiscNames, ProgramGroupIsNeverProgramsOrStartup) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  const std::string programs = kPrograms;
  EXPECT_EQ(*ProgramGroup("Castellan"), programs + "\\Castellan");
  // A forward slash separates parts and comes out as a backslash, so "Startup/Deep" must be
  // refused below just like "STARTUP\Deep".
  EXPECT_EQ(*ProgramGroup("Studio/Game"), programs + "\\Studio\\Game");
  for (const char* refused :
       {"", ".", "..", "..\\x", "\\Users", "C:\\Windows", "Studio\\.", "Startup", "startup",
        "STARTUP\\Deep", "Startup/Deep", "Studio\\..\\Startup"}) {
    EXPECT_FALSE(ProgramGroup(refused).ok()) << refused;
  }
  // The comparison is with a whole part: a name that merely begins with "Startup" passes.
  EXPECT_TRUE(ProgramGroup("Startup Tools").ok());
  EXPECT_NE(ProgramGroup("Startup").error().find("Startup folder"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "drive_c")) << "the check makes no folder";
}

TEST(DiscNames, LinksOnTheWayAreFound) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  const fs::path programs = root / "drive_c/Users/Player/Start Menu/Programs";
  fs::create_directories(programs / "Startup");
  fs::create_directories(programs / "Real/Deep");
  // "Studio" looks harmless as text but leads into Startup, which a check of the name alone can't
  // see.
  fs::create_directory_symlink(programs / "Startup", programs / "Studio");
  const std::string base = kPrograms;
  EXPECT_FALSE(PassesThroughLink(base, base + "\\Real\\Deep"));
  // Parts that don't exist yet are no links, so a new group can still be made.
  EXPECT_FALSE(PassesThroughLink(base, base + "\\Missing\\Game"));
  EXPECT_TRUE(PassesThroughLink(base, base + "\\Studio"));
  // The link is found in the middle of a path and in another letter case than on disk.
  EXPECT_TRUE(PassesThroughLink(base, base + "\\studio\\Game"));
  EXPECT_TRUE(ProgramGroupToMake("Real\\Deep").ok());
  EXPECT_FALSE(ProgramGroupToMake("Studio\\Game").ok());
  EXPECT_FALSE(ProgramGroupToMake("Studio").ok());
}

}  // namespace
}  // namespace installer::names
