/*
 * Checks the version setting and the restart log, with scoped variables so that nothing leaks into
 * other tests.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace platform::system {
namespace {

using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;

TEST(System, PlatformVersionIsASetting) {
  {
    // Removes the variable, so the defaults show even where the surrounding environment sets it.
    ScopedEnv env("CASTELLAN_PLATFORM", std::nullopt);
    PlatformVersion version = GetPlatformVersion();
    EXPECT_TRUE(version.nt);
    EXPECT_EQ(version.major, 5);
  }
  ScopedEnv env("CASTELLAN_PLATFORM", "9x:4.10");
  PlatformVersion old = GetPlatformVersion();
  EXPECT_FALSE(old.nt);
  EXPECT_EQ(old.major, 4);
  EXPECT_EQ(old.minor, 10);
}

TEST(System, RestartIsRecordedOrRefused) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  {
    ScopedEnv right("CASTELLAN_RESTART_RIGHT", "0");
    EXPECT_FALSE(RequestRestart().ok());
    // A refusal comes before the log is opened, so the file must not even exist.
    EXPECT_EQ(ReadBytes(root / "restart.log"), "<missing>");
  }
  EXPECT_TRUE(RequestRestart().ok());
  EXPECT_EQ(ReadBytes(root / "restart.log"), "restart\n");
}

}  // namespace
}  // namespace platform::system
