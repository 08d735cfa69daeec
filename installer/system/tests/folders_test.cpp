/*
 * Checks the folder, disk-space, text and shortcut helpers by calling them with Windows paths and
 * looking at what lands on the host disk. Each test that touches the disk builds its own FakeRoot,
 * where drive C: is the folder drive_c, so results can be compared through std::filesystem. The
 * current folder and the platform setting belong to the whole process, so tests that depend on
 * them hold a scoped object, declared after the root and therefore destroyed before it. The
 * shortcut checks run once per platform setting, because the branches differ in stored text and
 * error output.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "installer/system/helpers.h"
#include "installer/system/tests/fake_root.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScopedCurrentDir;
using platform::testing::ScopedEnv;
using testing::FakeRoot;

fs::path CurrentFolder() {
  return fs::current_path();
}

// The return value and the current folder are separate results: Castellan and Data are made, yet
// the process ends up in Tarnwell, the last level that was there before the call.
TEST(MakeFolderChain, CreatesTheMissingLevelsAndStopsInTheDeepestExistingOne) {
  FakeRoot root;
  fs::create_directories(root / "drive_c/Games/Tarnwell");
  ScopedCurrentDir keep(root.path());
  EXPECT_TRUE(MakeFolderChain("C:\\Games\\Tarnwell\\Castellan\\Data"));
  EXPECT_TRUE(fs::is_directory(root / "drive_c/Games/Tarnwell/Castellan/Data"));
  EXPECT_EQ(CurrentFolder(), root / "drive_c/Games/Tarnwell");
}

TEST(MakeFolderChain, ExistingOrSeparatorEndedPathsReportTheLastCreationFailed) {
  FakeRoot root;
  fs::create_directories(root / "drive_c/Games");
  ScopedCurrentDir keep(root.path());
  // False here means that no new last level was made, not that the folder is unusable: the chain
  // still enters C:\Games.
  EXPECT_FALSE(MakeFolderChain("C:\\Games"));
  EXPECT_EQ(CurrentFolder(), root / "drive_c/Games");

  // The final separator turns the result to false although New and Deeper are both created, so a
  // caller can't take false to mean that the folder is missing.
  EXPECT_FALSE(MakeFolderChain("C:/Games/New/Deeper/"));
  EXPECT_TRUE(fs::is_directory(root / "drive_c/Games/New/Deeper"));
  EXPECT_EQ(CurrentFolder(), root / "drive_c/Games");
}

TEST(MakeFolderChain, RelativePathWithNothingToEnterStartsAtItsFirstLevel) {
  FakeRoot root;
  ScopedCurrentDir keep(root.path());
  EXPECT_TRUE(MakeFolderChain("One\\Two"));
  EXPECT_TRUE(fs::is_directory(root / "One/Two"));
  EXPECT_EQ(CurrentFolder(), root.path());
}

TEST(MakeFolderChain, RefusesNullAndOverlongPathsWithoutTouchingAnything) {
  FakeRoot root;
  ScopedCurrentDir keep(root.path());
  EXPECT_FALSE(MakeFolderChain(nullptr));
  // The three characters of "C:\" plus kMaxPathChars - 3 letters give exactly kMaxPathChars; the
  // added "b" goes one past it.
  std::string longest = "C:\\" + std::string(kMaxPathChars - 3, 'a');
  std::string too_long = longest + "b";
  EXPECT_FALSE(MakeFolderChain(too_long.c_str()));
  std::error_code ec;
  // substr(3) drops "C:\" to get the host name. A name this long can exceed what the host accepts,
  // and the error_code overload then gives false where the other one would throw.
  EXPECT_FALSE(fs::exists(root / "drive_c" / too_long.substr(3), ec));
  EXPECT_EQ(CurrentFolder(), root.path());
}

TEST(CreateFolderPath, CreatesEveryLevelAndReportsTheLastOne) {
  FakeRoot root;
  EXPECT_TRUE(CreateFolderPath(u"C:\\Menu\\Tarnwell\\Castellan"));
  EXPECT_TRUE(fs::is_directory(root / "drive_c/Menu/Tarnwell/Castellan"));
  EXPECT_FALSE(CreateFolderPath(u"C:\\Menu\\Other\\"));
  EXPECT_TRUE(fs::is_directory(root / "drive_c/Menu/Other"));
  // The drive prefix comes on top of kMaxPathChars letters, so this path is three characters over.
  EXPECT_FALSE(CreateFolderPath(u"C:\\" + std::u16string(kMaxPathChars, u'x')));
  // UTF-16 names reach the disk as UTF-8, like ANSI ones.
  EXPECT_TRUE(CreateFolderPath(u"C:\\Men\u00fc"));
  EXPECT_TRUE(fs::is_directory(root / "drive_c/Men\xc3\xbc"));
  EXPECT_TRUE(FileExists("C:\\Men\xfc"));  // the same folder by its CP1252 name
}

TEST(FileExists, FindsFilesAndFoldersWhateverTheSeparators) {
  FakeRoot root;
  platform::testing::WriteBytes(root / "drive_c/Game/install.log", "x");
  EXPECT_TRUE(FileExists("C:\\Game//install.log"));
  EXPECT_TRUE(FileExists("c:\\GAME"));
  EXPECT_FALSE(FileExists("C:\\Game//uninstall.exe"));
  EXPECT_FALSE(FileExists(nullptr));
}

TEST(SpecialFolders, DesktopAndProgramsAreWindowsFormPathsThatExist) {
  FakeRoot root;
  std::u16string desktop = GetDesktopFolder();
  std::u16string programs = GetProgramsFolder();
  EXPECT_EQ(desktop, u"C:\\Users\\Player\\Desktop");
  EXPECT_EQ(programs, u"C:\\Users\\Player\\Start Menu\\Programs");
  // A fresh root has no Start Menu, as the end of the shortcut test shows, so asking for the
  // folder has to create it.
  EXPECT_TRUE(fs::is_directory(HostPathOfWide(programs)));
}

TEST(GetFreeDiskSpace, GivesTheFull64BitCountOfTheDrive) {
  FakeRoot root;
  auto expected = platform::files::FreeDiskSpace(root.path());
  ASSERT_TRUE(expected.ok());
  std::uint64_t free = GetFreeDiskSpace("C:\\Program Files\\Castellan");
  // The drive's free space moves while other tests write; it stays within a few megabytes.
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(*expected), 64.0 * (1 << 20));
  // A drive whose folder is not made yet is answered by the file system that will hold it.
  EXPECT_GT(GetFreeDiskSpace("E:\\Games"), 0u);
  EXPECT_EQ(GetFreeDiskSpace(""), 0u);
  // A count of at most 2^32 = 4294967296 bytes can't prove that the upper half survives, so the
  // remaining checks need a drive with more room.
  if (*expected <= (std::uint64_t{1} << 32)) GTEST_SKIP() << "less than 4 GiB free here";
  for (const char* platform_version : {"nt:5.1", "9x:4.10"}) {
    ScopedEnv version("CASTELLAN_PLATFORM", platform_version);
    EXPECT_GT(GetFreeDiskSpace("C:\\"), std::uint64_t{1} << 32) << platform_version;
  }
}

TEST(ToWide, ConvertsFromTheAnsiCodePage) {
  // Byte 0x80 tells CP1252 from Latin-1: the first maps it to the euro sign U+20AC, the second to
  // a control character.
  EXPECT_EQ(ToWide("Caf\xe9 \x80"), u"Caf\u00e9 \u20ac");
  EXPECT_EQ(ToWide(""), u"");
}

struct ShortcutCase {
  const char* platform;
  bool logs_error_on_failure;  // the older branch shows a failed save
  // UTF-8, as ReadShortcut returns it: U+0416 is the two bytes D0 96.
  std::string expected_description;
};

class CreateShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(CreateShortcutTest, WritesTheLinkAndAlwaysLogsItsPath) {
  const ShortcutCase& c = GetParam();
  FakeRoot root;
  ScopedEnv version("CASTELLAN_PLATFORM", c.platform);
  std::vector<std::u16string> logged;
  auto log = [&](std::u16string_view path) { logged.emplace_back(path); };

  std::u16string desktop = GetDesktopFolder();
  ComResult result = CreateShortcut(u"C:\\Games\\Castellan\\Castellan.exe", u"Castellan \u0416",
                                    u"C:\\Games\\Castellan", desktop, log);
  EXPECT_EQ(result, kComOk);
  ASSERT_EQ(logged.size(), 1u);
  // The link's file name keeps U+0416 under each setting, even where the stored description loses
  // it to "?".
  EXPECT_EQ(logged[0], desktop + u"\\Castellan \u0416.lnk");
  auto shortcut = platform::shell::ReadShortcut(HostPathOfWide(logged[0]));
  ASSERT_TRUE(shortcut.ok()) << shortcut.error();
  EXPECT_EQ(shortcut->target, "C:\\Games\\Castellan\\Castellan.exe");
  EXPECT_EQ(shortcut->description, c.expected_description);
  EXPECT_EQ(shortcut->working_folder, "C:\\Games\\Castellan");

  // A folder that does not exist: not saved, still logged.
  ::testing::internal::CaptureStderr();
  result = CreateShortcut(u"C:\\x.exe", u"Gone", u"", u"C:\\Missing", log);
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, kComFailed);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1], u"C:\\Missing\\Gone.lnk");
  // rfind with position 0 can match only at the start, so this is a prefix test, and its result
  // must equal the flag in both directions.
  EXPECT_EQ(errors.rfind("Error: ", 0) == 0, c.logs_error_on_failure) << errors;

  // A name that is not one plain file name writes nothing anywhere and records nothing.
  for (const char16_t* name :
       {u"..\\Start Menu\\Programs\\Startup\\OtherApp", u"Sub/x", u"", u".", u"..", u"C:x"}) {
    ::testing::internal::CaptureStderr();
    // Unlike the failed save above, a refused name never reaches the log callback, so the count
    // stays at 2.
    EXPECT_EQ(CreateShortcut(u"C:\\x.exe", name, u"", desktop, log), kComFailed);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("refusing the shortcut name"),
              std::string::npos);
  }
  EXPECT_EQ(logged.size(), 2u);
  // From the desktop, the first name would lead into Start Menu\Programs\Startup, so even the
  // parent folder must not appear.
  EXPECT_FALSE(fs::exists(HostPathOfAnsi("C:\\Users\\Player\\Start Menu")));
  // The one entry is the link saved at the start; a leftover of a refused name would raise the
  // count.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(HostPathOfWide(desktop)), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, CreateShortcutTest,
    ::testing::Values(ShortcutCase{"nt:5.1", false, "Castellan \xd0\x96"},
                      // The older shell took ANSI texts: a character CP1252 lacks became '?'.
                      ShortcutCase{"9x:4.10", true, "Castellan ?"},
                      ShortcutCase{"nt:4.0", true, "Castellan ?"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "nt:5.1"
      // becomes "nt_5_1".
      std::string name = info.param.platform;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
}  // namespace installer
