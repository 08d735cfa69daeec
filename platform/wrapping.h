// 32-bit arithmetic that wraps: coordinates, offsets and sizes that come from pages, answers or
// files may be anything, and their sums and differences wrap around at 32 bits, as on the
// 32-bit machines these numbers were made for, instead of overflowing (undefined behaviour).
// Header only; any thread.
#pragma once

#include <cstdint>

namespace platform {

constexpr int Wrap32(std::int64_t value) {
  return static_cast<int>(static_cast<std::uint32_t>(value));
}

constexpr int WrapAdd(int a, int b) {
  return Wrap32(static_cast<std::int64_t>(a) + b);
}

constexpr int WrapSub(int a, int b) {
  return Wrap32(static_cast<std::int64_t>(a) - b);
}

}  // namespace platform
