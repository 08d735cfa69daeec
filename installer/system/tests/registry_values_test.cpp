/*
 * Checks the registry values that the installer shares between its programs, and the default
 * folder derived from them. Each FakeRoot gives a test its own registry, while the media folder is
 * kept in memory and moves to and from the registry only when asked. Besides plain writes and
 * reads, the tests cover missing and overlong values and a second process that uses the same
 * registry.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "installer/system/helpers.h"
#include "installer/system/registry_table.h"
#include "installer/system/tests/fake_root.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace installer {
namespace {

namespace reg = platform::registry;
namespace table = registry_table;
using platform::testing::ScopedEnv;
using testing::FakeRoot;

// A missing value becomes a visible text, so a failed comparison prints it and no empty optional
// is dereferenced.
std::string ReadGameValue(const char* name) {
  auto value = reg::ReadString(reg::Hive::CurrentUser, table::kGameKey, name);
  return value ? *value : "<missing>";
}

TEST(RegistryTable, ComposedValuesAreByteExact) {
  // The run-once command quotes the program path because an argument follows it; the uninstall
  // command is the bare path. Keys are spelled out here so that a change in the table fails the
  // test.
  EXPECT_EQ(table::RunOnceCommand("D:\\Setup.exe"), "\"D:\\Setup.exe\" -AdditionalInstall");
  EXPECT_EQ(table::UninstallCommand("C:\\Games\\Castellan"), "C:\\Games\\Castellan\\uninstall.exe");
  EXPECT_STREQ(table::kGameKey, "SOFTWARE\\TarnwellWorks\\Castellan");
  EXPECT_STREQ(table::kUninstallKey,
               "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Castellan");
  EXPECT_STREQ(table::kRunOnceKey, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runonce");
  EXPECT_STREQ(table::kRunOnceName, "__TarnwellAdditionalInstallation__");
}

TEST(RegistryValues, WritersStoreTheGameValues) {
  FakeRoot root;
  WriteExeCDPath("D:\\Setup.exe");
  ASSERT_TRUE(WriteVersionString("1.02").ok());
  // SetMediaFolder changes the value in memory; WriteMediaDir then takes it from there, so the
  // order matters.
  SetMediaFolder("MediaGerm");
  WriteMediaDir();
  EXPECT_EQ(ReadGameValue("ExeCDPath"), "D:\\Setup.exe");
  EXPECT_EQ(ReadGameValue("versionstring"), "1.02");
  EXPECT_EQ(ReadGameValue("MediaDir"), "MediaGerm");
}

TEST(RegistryValues, MissingValuesFailAndLeaveTheTargetsAlone) {
  FakeRoot root;
  EXPECT_EQ(ReadInstallDir(), std::nullopt);
  std::string exe_cd_path = "kept";
  // A failed read must not clear its target, so callers may fill in a default beforehand.
  EXPECT_FALSE(ReadExeCDPath(exe_cd_path));
  EXPECT_EQ(exe_cd_path, "kept");
  SetMediaFolder("MediaItal");
  EXPECT_FALSE(ReadMediaDir());
  EXPECT_EQ(MediaFolder(), "MediaItal");

  // The key exists but not the value.
  ASSERT_TRUE(
      reg::WriteString(reg::Hive::CurrentUser, table::kGameKey, "MediaDir", "MediaFran").ok());
  EXPECT_EQ(ReadInstallDir(), std::nullopt);
  EXPECT_TRUE(ReadMediaDir());
  EXPECT_EQ(MediaFolder(), "MediaFran");
}

TEST(RegistryValues, ValuesThatWouldOverflowTheReadBufferReadAsMissing) {
  FakeRoot root;
  // kMaxPathChars characters are the longest value that is read; with one more the value counts as
  // missing and is not cut short.
  std::string fits(kMaxPathChars, 'a');
  ASSERT_TRUE(reg::WriteString(reg::Hive::CurrentUser, table::kGameKey, "InstallDir", fits).ok());
  EXPECT_EQ(ReadInstallDir(), fits);
  ASSERT_TRUE(
      reg::WriteString(reg::Hive::CurrentUser, table::kGameKey, "InstallDir", fits + "b").ok());
  EXPECT_EQ(ReadInstallDir(), std::nullopt);

  // The media folder keeps 255 characters of a value that fits.
  ASSERT_TRUE(reg::WriteString(reg::Hive::CurrentUser, table::kGameKey, "MediaDir", fits).ok());
  EXPECT_TRUE(ReadMediaDir());
  EXPECT_EQ(MediaFolder(), std::string(255, 'a'));
}

// Run as a separate process by the round-trip test below; skipped when run on its own.
TEST(RegistryValues, ChildProcessWritesValues) {
  if (!std::getenv("INSTALLER_TEST_CHILD")) GTEST_SKIP() << "only run by RoundTripAcrossProcesses";
  // This process makes no FakeRoot of its own, since a fresh one would hide the InstallDir stored
  // by the parent.
  WriteExeCDPath("E:\\From the child.exe");
  std::string read_back;
  ASSERT_TRUE(ReadExeCDPath(read_back));
  EXPECT_EQ(read_back, "E:\\From the child.exe");
  // What the parent wrote before starting the child.
  EXPECT_EQ(ReadInstallDir(), "C:\\Games\\Castellan");
}

TEST(RegistryValues, RoundTripAcrossProcesses) {
  FakeRoot root;
  ASSERT_TRUE(reg::WriteString(reg::Hive::CurrentUser, table::kGameKey, "InstallDir",
                               "C:\\Games\\Castellan")
                  .ok());
  // Set before the start, so that the child inherits it and passes the skip at its top.
  ScopedEnv child_mode("INSTALLER_TEST_CHILD", "1");
  auto child = platform::process::Start(platform::process::OwnProgramPath(),
                                        {"--gtest_filter=RegistryValues.ChildProcessWritesValues"});
  ASSERT_TRUE(child.ok()) << child.error();
  // A failed check in the child gives a non-zero exit code, but a skipped test gives 0 as well.
  // Reading back the child's ExeCDPath is what proves that it ran.
  EXPECT_EQ(child->Wait(), 0);
  std::string exe_cd_path;
  ASSERT_TRUE(ReadExeCDPath(exe_cd_path));
  EXPECT_EQ(exe_cd_path, "E:\\From the child.exe");
}

TEST(SetDefaultInstallFolder, JoinsProgramFilesAndTheGameFolder) {
  FakeRoot root;
  ASSERT_TRUE(root.LoadStrings("PATH_GAME_DIR\tTarnwell Works\\Castellan\r\n"));
  std::string folder;
  SetDefaultInstallFolder(folder);
  EXPECT_EQ(folder, "C:\\Program Files\\Tarnwell Works\\Castellan");

  ASSERT_TRUE(reg::WriteString(reg::Hive::LocalMachine, table::kWindowsKey, table::kProgramFilesDir,
                               "D:\\Apps")
                  .ok());
  // folder still holds the previous result here, so this also shows that the text is replaced and
  // not appended to.
  SetDefaultInstallFolder(folder);
  EXPECT_EQ(folder, "D:\\Apps\\Tarnwell Works\\Castellan");

  // Without the value, the platform's program folder serves.
  ASSERT_TRUE(
      reg::DeleteValue(reg::Hive::LocalMachine, table::kWindowsKey, table::kProgramFilesDir).ok());
  SetDefaultInstallFolder(folder);
  EXPECT_EQ(folder, "C:\\Program Files\\Tarnwell Works\\Castellan");
}

}  // namespace
}  // namespace installer
