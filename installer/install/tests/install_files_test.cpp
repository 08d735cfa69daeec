/*
 * Checks the text of the install log, the merging of an older log with new entries, and the file
 * of offered slots. Each test works on real files in a temporary folder of its own and compares
 * whole contents, so a stray byte or a changed order fails.
 */
#include "installer/install/install_files.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace installer::install {
namespace {

using platform::testing::ReadBytes;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

TEST(InstallFilesTest, InstallLogHasOneEntryPerLineWithCrLf) {
  TempDir dir;
  const std::vector<std::string> entries = {"C:\\PROGRA~1\\STUDIO\\GAME\\", "Media\\strings.txt",
                                            "Media"};
  ASSERT_TRUE(WriteInstallLog(dir / "install.log", entries).ok());
  // The last entry ends in CR LF too.
  EXPECT_EQ(ReadBytes(dir / "install.log"),
            "C:\\PROGRA~1\\STUDIO\\GAME\\\r\nMedia\\strings.txt\r\nMedia\r\n");
}

TEST(InstallFilesTest, MergeKeepsTheGameListAndAddsOnlyMissingEntries) {
  TempDir dir;
  WriteBytes(dir / "install.log", "C:\\Games\\launcher\r\nC:\\Games\\\r\nData\\a.pak\r\nMedia\r\n");
  // "Media" is in the log already and isn't repeated; the uninstaller, though passed first, comes
  // after the entries read from the file.
  EXPECT_EQ(MergedInstallLog(dir / "install.log", {"C:\\Games\\uninstall.exe", "Media"}),
            (std::vector<std::string>{"C:\\Games\\launcher", "C:\\Games\\", "Data\\a.pak", "Media",
                                      "C:\\Games\\uninstall.exe"}));
  // A missing log counts as an empty one.
  EXPECT_EQ(MergedInstallLog(dir / "missing.log", {"Media"}), std::vector<std::string>{"Media"});
}

TEST(InstallFilesTest, OfferedSlotsReadShortFilesAsZeroAndWriteAllSixteen) {
  TempDir dir;
  EXPECT_EQ(ReadOfferedSlots(dir / "none.bin"), OfferedSlots{});
  WriteBytes(dir / "short.bin", std::string("\x01\x01\x02", 3));
  const OfferedSlots slots = ReadOfferedSlots(dir / "short.bin");
  EXPECT_EQ(slots[0], 1);
  EXPECT_EQ(slots[2], 2);
  // The file holds three bytes, so this slot lies past its end.
  EXPECT_EQ(slots[15], 0);
  OfferedSlots all;
  all.fill(1);
  ASSERT_TRUE(WriteOfferedSlots(dir / "addinstf.bin", all).ok());
  // One byte per slot, with nothing before or after the sixteen.
  EXPECT_EQ(ReadBytes(dir / "addinstf.bin"), std::string(16, '\x01'));
}

}  // namespace
}  // namespace installer::install
