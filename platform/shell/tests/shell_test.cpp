#include "platform/shell.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/testing.h"

namespace platform::shell {
namespace {

using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

TEST(Shell, SpecialFoldersLiveUnderTheFakeRoot) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  auto desktop = SpecialFolderPath(SpecialFolder::Desktop);
  ASSERT_TRUE(desktop.ok());
  EXPECT_EQ(*desktop, "C:\\Users\\Player\\Desktop");
  EXPECT_TRUE(fs::is_directory(root / "drive_c/Users/Player/Desktop"));
  EXPECT_EQ(*SpecialFolderPath(SpecialFolder::ProgramFiles), "C:\\Program Files");
  EXPECT_EQ(*SpecialFolderPath(SpecialFolder::Startup),
            "C:\\Users\\Player\\Start Menu\\Programs\\Startup");
}

TEST(Shell, ShortcutsRoundTrip) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  Shortcut shortcut{"C:\\Games\\Castellan\\launcher.exe", "Castellan \"Gold\"",
                    "C:\\Games\\Castellan"};
  fs::path file = root / "Castellan.lnk";
  ASSERT_TRUE(WriteShortcut(file, shortcut).ok());
  std::string entry = ReadBytes(file);
  EXPECT_NE(entry.find("Exec=\"" + (root / "drive_c/Games/Castellan/launcher.exe").string()),
            std::string::npos)
      << entry;
  auto read = ReadShortcut(file);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->target, shortcut.target);
  EXPECT_EQ(read->description, shortcut.description);
  EXPECT_EQ(read->working_folder, shortcut.working_folder);
  EXPECT_EQ(read->arguments, "");

  // Arguments travel as one argument, quoted and escaped, and read back as written.
  shortcut.arguments = "/6/1/2027 9:00:00 AM /game=A \"$x\"  /url=https://h/r";
  ASSERT_TRUE(WriteShortcut(file, shortcut).ok());
  EXPECT_NE(ReadBytes(file).find("launcher.exe\" \"/6/1/2027 9:00:00 AM /game=A \\\\\"\\\\$x"),
            std::string::npos)
      << ReadBytes(file);
  EXPECT_EQ(ReadShortcut(file)->arguments, shortcut.arguments);
  WriteBytes(root / "plain.lnk", "not a shortcut");
  EXPECT_FALSE(ReadShortcut(root / "plain.lnk").ok());

  // A web address becomes a link to open, not a program path.
  Shortcut site{"https://castellan.example/", "Castellan on the Web", ""};
  ASSERT_TRUE(WriteShortcut(root / "site.lnk", site).ok());
  entry = ReadBytes(root / "site.lnk");
  EXPECT_NE(entry.find("Type=Link\nName=Castellan on the Web\nURL=https://castellan.example/\n"),
            std::string::npos)
      << entry;
  EXPECT_EQ(entry.find("Exec="), std::string::npos);
  EXPECT_EQ(ReadShortcut(root / "site.lnk")->target, site.target);
}

TEST(Shell, OpensOnlyDocumentsAndWebAddresses) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  ScopedEnv log("CASTELLAN_SHELL_LOG", (root / "opened.txt").string());
  WriteBytes(root / "drive_c/Games/manual.pdf", "%PDF");
  WriteBytes(root / "drive_c/Games/setup.exe", "MZ");
  EXPECT_TRUE(Open("https://example.invalid/register").ok());
  EXPECT_TRUE(Open("C:\\Games\\manual.pdf").ok());
  EXPECT_FALSE(Open("C:\\Games\\setup.exe").ok());
  EXPECT_FALSE(Open("C:\\Games\\missing.pdf").ok());
  EXPECT_FALSE(Open("file:///etc/passwd").ok());
  EXPECT_FALSE(Open("javascript:alert(1)").ok());
  EXPECT_EQ(
      ReadBytes(root / "opened.txt"),
      "https://example.invalid/register\n" + (root / "drive_c/Games/manual.pdf").string() + "\n");
}

TEST(Shell, PrivateTempFoldersAreFreshAndOwnerOnly) {
  auto first = MakePrivateTempFolder("castellan-test-");
  auto second = MakePrivateTempFolder("castellan-test-");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);
  EXPECT_EQ(fs::status(*first).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::remove(*first);
  fs::remove(*second);
}

}  // namespace
}  // namespace platform::shell
