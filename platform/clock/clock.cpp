/*
 * Serves each reading from a real clock unless a fake is active. The fakes keep no state of their
 * own: they set process-wide atomics, so two fakes of the same kind share one value, and the first
 * to be destroyed brings the real clock back for both.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace platform::clock {
namespace {

std::atomic<bool> fake_ticks_active{false};
std::atomic<std::uint32_t> fake_ticks{0};
std::atomic<bool> fake_wall_active{false};
std::atomic<std::time_t> fake_wall{0};

}  // namespace

std::uint32_t GetTickCount() {
  if (fake_ticks_active.load()) return fake_ticks.load();
  // The steady clock never runs backwards, even when the system time is changed.
  auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
  // Truncation to 32 bits is the point: the counter wraps every 49.7 days.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count());
}

std::time_t WallTime() {
  if (fake_wall_active.load()) return fake_wall.load();
  return std::time(nullptr);
}

std::int64_t WallTimeMilliseconds() {
  if (fake_wall_active.load()) return static_cast<std::int64_t>(fake_wall.load()) * 1000;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

FakeTicks::FakeTicks(std::uint32_t start) {
  // The value is stored before the flag, so a reader that sees the fake active also finds its
  // starting value.
  fake_ticks.store(start);
  fake_ticks_active.store(true);
}
FakeTicks::~FakeTicks() { fake_ticks_active.store(false); }
void FakeTicks::Set(std::uint32_t now) { fake_ticks.store(now); }
void FakeTicks::Advance(std::uint32_t milliseconds) { fake_ticks.fetch_add(milliseconds); }

FakeWallTime::FakeWallTime(std::time_t now) {
  fake_wall.store(now);
  fake_wall_active.store(true);
}
FakeWallTime::~FakeWallTime() { fake_wall_active.store(false); }
void FakeWallTime::Set(std::time_t now) { fake_wall.store(now); }

}  // namespace platform::clock
