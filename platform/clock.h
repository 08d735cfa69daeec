// Time as the system knows it: GetTickCount's wrapping 32-bit millisecond counter and the wall
// clock. Tests replace either with a fake that only moves when told to.
//
// Thread-safe: the fake's state is atomic.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform::clock {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the Windows counter. Compare
// two readings by unsigned difference, never by "<".
std::uint32_t GetTickCount();

// Seconds since 1970 (UTC).
std::time_t WallTime();

// Milliseconds since 1970 (UTC); under FakeWallTime, its seconds times 1000.
std::int64_t WallTimeMilliseconds();

// Replaces the tick counter with a fake that starts at `start` until the object goes away.
class FakeTicks {
 public:
  explicit FakeTicks(std::uint32_t start = 0);
  ~FakeTicks();
  FakeTicks(const FakeTicks&) = delete;
  FakeTicks& operator=(const FakeTicks&) = delete;

  void Set(std::uint32_t now);
  void Advance(std::uint32_t milliseconds);  // wraps like the real counter
};

// Replaces the wall clock with a fixed time until the object goes away.
class FakeWallTime {
 public:
  explicit FakeWallTime(std::time_t now);
  ~FakeWallTime();
  FakeWallTime(const FakeWallTime&) = delete;
  FakeWallTime& operator=(const FakeWallTime&) = delete;

  void Set(std::time_t now);
};

}  // namespace platform::clock
