#include "platform/lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/testing.h"

namespace platform::lock {
namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;

TEST(Lock, NamedLockIsHeldOncePerName) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  auto first = AcquireNamed("cd registration");
  ASSERT_TRUE(first.ok()) << first.error();
  // flock locks belong to the open file description, so a second open in this process
  // conflicts just as another process would.
  EXPECT_FALSE(AcquireNamed("cd registration").ok());
  EXPECT_TRUE(AcquireNamed("other").ok());
  { auto moved = std::move(*first); }
  EXPECT_TRUE(AcquireNamed("cd registration").ok());
  EXPECT_FALSE(AcquireNamed("..").ok());
  EXPECT_FALSE(AcquireNamed("a/b").ok());
}

TEST(Lock, ALockOfAnotherProcessIsSeenAndDroppedWhenItIsKilled) {
  TempDir dir;
  // The shell locks descriptor 9 and becomes `sleep` with it, so one process holds the lock.
  auto holder = process::Start(
      "/bin/sh", {"-c", "exec 9>\"$0\"; flock 9; exec sleep 30", (dir / "l").string()});
  ASSERT_TRUE(holder.ok());
  // Wait (bounded) until the other process holds the lock.
  bool held = false;
  for (int i = 0; i < 200 && !held; ++i) {
    held = !FileLock::Acquire(dir / "l", Wait::TryOnce).ok();
    if (!held) ::usleep(10000);
  }
  ASSERT_TRUE(held);
  ::kill(holder->pid(), SIGKILL);
  holder->Wait();
  // The short-lived `flock` helper may still hold the same open file for a moment after the
  // holder is gone; the lock must come free within a bounded wait.
  bool freed = false;
  for (int i = 0; i < 200 && !freed; ++i) {
    freed = FileLock::Acquire(dir / "l", Wait::TryOnce).ok();
    if (!freed) ::usleep(10000);
  }
  EXPECT_TRUE(freed);
}

}  // namespace
}  // namespace platform::lock
