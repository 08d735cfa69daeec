// The engine host's sprite package files ("<name>.gp"):
//   "GPK1"; u16 frame count (1..4096); per frame u16 width, u16 height (0..4096 each);
//   then per frame width × height RGB565 pixels, rows top down; engine::kTransparent is none.
// All numbers little-endian. The sample-sprite tool writes them, GP_System reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace engine_host::gp {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;  // width × height
};

inline constexpr int kMaxFrames = 4096;
inline constexpr int kMaxSide = 4096;

// The file's bytes; frames must hold width × height pixels and stay within the limits.
std::string Encode(const std::vector<Frame>& frames);
// A file that is short, longer than its frames, or out of the limits is an error.
platform::Result<std::vector<Frame>> Decode(std::string_view bytes);

}  // namespace engine_host::gp
