/*
 * Checks that the fakes replace the readings, and that the real clocks work without them.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform::clock {
namespace {

TEST(Clock, FakeTicksWrapLikeTheRealCounter) {
  FakeTicks ticks(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  // The sum is 2^32 + 0x10, of which 32 bits keep 0x10.
  ticks.Advance(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount() - 0xFFFFFFF0u, 0x20u);  // unsigned difference survives the wrap
}

TEST(Clock, RealTicksMoveForward) {
  std::uint32_t first = GetTickCount();
  std::uint32_t second = GetTickCount();
  // A step backwards would show up as a huge unsigned difference.
  EXPECT_LT(second - first, 1000u);
}

TEST(Clock, FakeWallTimeIsRestored) {
  {
    FakeWallTime wall(1000);
    EXPECT_EQ(WallTime(), 1000);
    EXPECT_EQ(WallTimeMilliseconds(), 1000000);
  }
  // The fake ended with its scope, so this reads the real time.
  EXPECT_GT(WallTime(), 1000);
  EXPECT_NEAR(static_cast<double>(WallTimeMilliseconds()) / 1000.0, static_cast<double>(WallTime()),
              2.0);
}

}  // namespace
}  // namespace platform::clock
