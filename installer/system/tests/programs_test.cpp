/*
 * Checks how the installer starts programs, reads the platform version and asks for a restart. The
 * program tests run the host's shell through a Windows path and count the two callbacks of the
 * WaitPump, so they show both what the child received and how the caller waited. Version and
 * restart right come from environment variables set for one scope at a time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "installer/system/helpers.h"
#include "installer/system/tests/fake_root.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedCurrentDir;
using platform::testing::ScopedEnv;
using testing::FakeRoot;

// A shell reachable as "C:\sh.exe" under the fake root.
class RunProgramTest : public ::testing::Test {
 protected:
  // create_symlink makes no parent folders, so this counts on FakeRoot having drive_c already.
  RunProgramTest() { fs::create_symlink("/bin/sh", root_ / "drive_c/sh.exe"); }

  struct Counts {
    int steps = 0;
    int drains = 0;
  };
  // Both callbacks hold a reference to counts, which must outlive the pump.
  WaitPump Pump(Counts& counts) {
    return {[&counts] { ++counts.steps; }, [&counts] { ++counts.drains; }};
  }

  FakeRoot root_;
  ScopedCurrentDir cwd_{root_.path()};
};

TEST_F(RunProgramTest, ArgumentsArriveByteForByteWithoutAShell) {
  // The program's whole argument vector, NUL-separated, as the kernel holds it.
  Counts counts;
  // The shell prints its own argument vector through $$, its process id. Had another shell sat in
  // between, $HOME and `id` would have been expanded, the quotes removed and the empty argument
  // lost.
  ASSERT_TRUE(RunProgram(
      "C:\\sh.exe",
      {"-c", "cat /proc/$$/cmdline > args.bin", "x", "a \"quoted\" text", "$HOME;`id`", ""}, true,
      Pump(counts)));
  // The kernel ends each argument with a NUL, the last one too, and the first is the Windows path
  // as the caller gave it.
  std::string expected;
  for (const char* argument : {"C:\\sh.exe", "-c", "cat /proc/$$/cmdline > args.bin", "x",
                               "a \"quoted\" text", "$HOME;`id`", ""}) {
    expected += argument;
    expected += '\0';
  }
  EXPECT_EQ(ReadBytes(root_ / "args.bin"), expected);
}

TEST_F(RunProgramTest, WaitPumpsAtLeastOnceThenDrains) {
  Counts counts;
  auto start = std::chrono::steady_clock::now();
  // Exit code 3 still gives true: the result says that the program was started, not that it
  // succeeded. The wait lasts at least 100 ms even though the shell ends at once.
  ASSERT_TRUE(RunProgram("C:\\sh.exe", {"-c", "exit 3"}, true, Pump(counts)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_GE(counts.steps, 1);
  EXPECT_EQ(counts.drains, 1);
}

TEST_F(RunProgramTest, WaitLastsUntilTheProgramHasEnded) {
  Counts counts;
  ASSERT_TRUE(
      RunProgram("c:\\SH.EXE", {"-c", "sleep 0.3; echo done > done.txt"}, true, Pump(counts)));
  EXPECT_EQ(ReadBytes(root_ / "done.txt"), "done\n");
  // A run of 0.3 s needs more than one step, so the pump keeps being called during the wait, while
  // the drain still happens once.
  EXPECT_GE(counts.steps, 2);
  EXPECT_EQ(counts.drains, 1);
}

TEST_F(RunProgramTest, WithoutWaitReturnsAtOnce) {
  Counts counts;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunProgram("C:\\sh.exe", {"-c", "sleep 2"}, false, Pump(counts)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(counts.steps, 0);
}

TEST_F(RunProgramTest, MissingProgramIsFalseWithoutPumping) {
  Counts counts;
  // A failed start runs neither callback, although waiting was requested.
  EXPECT_FALSE(RunProgram("C:\\Missing\\setup.exe", {}, true, Pump(counts)));
  // Never by a PATH search: a bare name means the current folder only.
  EXPECT_FALSE(RunProgram("sh", {"-c", "exit 0"}, true, Pump(counts)));
  EXPECT_EQ(counts.steps, 0);
  EXPECT_EQ(counts.drains, 0);
}

struct VersionCase {
  const char* setting;
  bool nt;
  int nt_major;
};

// "nt:4.0" is NT but reports major version 0, just like "9x:4.10", so 0 alone doesn't mean that
// the system is outside the NT family.
TEST(PlatformVersion, NtFamilyAndMajorVersion) {
  for (const VersionCase& c : {VersionCase{"nt:5.1", true, 5}, VersionCase{"nt:6.0", true, 6},
                               VersionCase{"nt:4.0", true, 0}, VersionCase{"9x:4.10", false, 0}}) {
    ScopedEnv version("CASTELLAN_PLATFORM", c.setting);
    EXPECT_EQ(IsWindowsNT(), c.nt) << c.setting;
    EXPECT_EQ(GetNtMajorVersion(), c.nt_major) << c.setting;
  }
}

TEST(RestartWindows, RecordsTheRequestOnlyWithTheRight) {
  for (const char* platform_version : {"nt:5.1", "9x:4.10"}) {
    FakeRoot root;
    ScopedEnv version("CASTELLAN_PLATFORM", platform_version);
    {
      // The inner scope ends before the second call, which therefore runs without the denial. The
      // single "restart" line afterwards shows that the refused request left no trace.
      ScopedEnv no_right("CASTELLAN_RESTART_RIGHT", "0");
      EXPECT_FALSE(RestartWindows());
      EXPECT_FALSE(fs::exists(root / "restart.log"));
    }
    EXPECT_TRUE(RestartWindows());
    EXPECT_EQ(ReadBytes(root / "restart.log"), "restart\n");
  }
}

}  // namespace
}  // namespace installer
