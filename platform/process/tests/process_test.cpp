#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/testing.h"

namespace platform::process {
namespace {

using platform::testing::ReadBytes;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

TEST(Process, ArgumentsArriveUnsplitAndUnexpanded) {
  TempDir dir;
  auto child =
      Start("/bin/sh", {"-c", "printf '%s|' \"$@\" > out.txt", "sh", "a b", "\"q\"", "$HOME", ""},
            {.working_folder = dir.path()});
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "a b|\"q\"|$HOME||");
}

TEST(Process, OwnNameCanDifferFromThePath) {
  TempDir dir;
  auto child = Start("/bin/sh", {"-c", "tr '\\000' '|' < /proc/$$/cmdline > out.txt"},
                     {.working_folder = dir.path(), .argv0 = "MsgBox.exe"});
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(ReadBytes(dir / "out.txt").substr(0, 14), "MsgBox.exe|-c|");
}

TEST(Process, ExitCodesAndSignals) {
  auto code = Start("/bin/sh", {"-c", "exit 7"});
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(code->Wait(), 7);
  // 259 was "still active" on the original platform; the wait looks at the process, not the code.
  auto big = Start("/bin/sh", {"-c", "exit 259"});
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->Wait(), 259 & 0xFF);
  auto killed = Start("/bin/sh", {"-c", "kill -9 $$"});
  ASSERT_TRUE(killed.ok());
  EXPECT_EQ(killed->Wait(), 128 + 9);
}

TEST(Process, TryWaitSeesARunningProgram) {
  auto child = Start("/bin/sleep", {"0.2"});
  ASSERT_TRUE(child.ok());
  EXPECT_EQ(child->TryWait(), std::nullopt);
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(child->TryWait(), 0);
}

TEST(Process, MissingProgramIsAnError) {
  TempDir dir;
  auto child = Start(dir / "missing.exe", {});
  ASSERT_FALSE(child.ok());
  EXPECT_NE(child.error().find("missing.exe"), std::string::npos);
}

TEST(Process, RelativeProgramMeansTheCallersFolder) {
  TempDir dir;
  WriteBytes(dir / "sub/.keep", "");
  std::filesystem::copy_file("/bin/true", dir / "tool");
  testing::ScopedCurrentDir cwd(dir.path());
  auto child = Start("./tool", {}, {.working_folder = dir / "sub"});
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(child->Wait(), 0);
}

TEST(Process, OwnFolderHoldsTheProgram) {
  EXPECT_TRUE(std::filesystem::exists(OwnProgramPath()));
  EXPECT_EQ(OwnProgramPath().parent_path(), OwnFolder());
}

// A process counts as running until it ends, even before it is reaped; a number given again
// later (here: the same number with another start time) is not the same process.
TEST(Process, IdentityLastsAsLongAsTheProcess) {
  const ProcessIdentity own = OwnIdentity();
  EXPECT_EQ(own.pid, ::getpid());
  EXPECT_NE(own.start_ticks, 0u);
  EXPECT_TRUE(IsRunning(own));
  EXPECT_FALSE(IsRunning({own.pid, own.start_ticks + 1}));

  // A program name with blanks and a parenthesis does not shift the fields.
  TempDir dir;
  std::filesystem::copy_file("/bin/sleep", dir / "a) b");
  auto child = Start(dir / "a) b", {"1000"});
  ASSERT_TRUE(child.ok()) << child.error();
  const auto identity = IdentityOf(child->pid());
  ASSERT_TRUE(identity);
  EXPECT_TRUE(IsRunning(*identity));
  ::kill(child->pid(), SIGKILL);
  // Ended but not yet reaped: no longer running.
  for (int i = 0; i < 1000 && IsRunning(*identity); ++i) ::usleep(1000);
  EXPECT_FALSE(IsRunning(*identity));
  child->Wait();
  EXPECT_FALSE(IsRunning(*identity));
  EXPECT_FALSE(IdentityOf(0));
}

}  // namespace
}  // namespace platform::process
