/*
 * Turns a list of frames into one byte string and back. Both directions share the magic and the
 * 16-bit helpers, and both keep all frame sizes ahead of all pixels, so the sizes alone tell how
 * long the pixel data must be. Encode checks its input with assertions only, while Decode answers
 * malformed bytes with an error and returns frames only when the whole string fits.
 */
#include "outside/engine_host/gp_format.h"

#include <cassert>

namespace engine_host::gp {
namespace {

constexpr std::string_view kMagic = "GPK1";

void Put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Does no bounds check, so Decode compares lengths before calling it. The casts keep a byte of
// 0x80 or more from going negative: 0x34, 0x92 reads as 0x9234.
unsigned Get16(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

std::string Encode(const std::vector<Frame>& frames) {
  assert(!frames.empty() && frames.size() <= kMaxFrames);
  std::string out(kMagic);
  Put16(out, static_cast<unsigned>(frames.size()));
  for (const Frame& frame : frames) {
    assert(frame.width <= kMaxSide && frame.height <= kMaxSide);
    assert(frame.pixels.size() == static_cast<size_t>(frame.width) * frame.height);
    Put16(out, static_cast<unsigned>(frame.width));
    Put16(out, static_cast<unsigned>(frame.height));
  }
  for (const Frame& frame : frames) {
    for (std::uint16_t pixel : frame.pixels) Put16(out, pixel);
  }
  return out;
}

platform::Result<std::vector<Frame>> Decode(std::string_view bytes) {
  if (bytes.size() < 6 || bytes.substr(0, 4) != kMagic) {
    return platform::Error{"not a sprite package"};
  }
  const size_t count = Get16(bytes, 4);
  if (count == 0 || count > kMaxFrames) return platform::Error{"bad frame count"};
  size_t at = 6;
  // Four bytes per frame: two frames need 6 + 8 = 14 bytes. This keeps the reads in the next loop
  // in range.
  if (bytes.size() < at + 4 * count) return platform::Error{"frame table cut short"};
  std::vector<Frame> frames(count);
  size_t pixels = 0;
  for (Frame& frame : frames) {
    frame.width = static_cast<int>(Get16(bytes, at));
    frame.height = static_cast<int>(Get16(bytes, at + 2));
    at += 4;
    if (frame.width > kMaxSide || frame.height > kMaxSide) {
      return platform::Error{"frame larger than " + std::to_string(kMaxSide)};
    }
    pixels += static_cast<size_t>(frame.width) * frame.height;
  }
  // Comparing before any resize means a short file that declares large frames fails without
  // allocating their pixels. One 2 × 3 frame must end at 10 + 2 * 6 = 22 bytes.
  if (bytes.size() != at + 2 * pixels) return platform::Error{"pixel data of the wrong size"};
  for (Frame& frame : frames) {
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    for (std::uint16_t& pixel : frame.pixels) {
      pixel = static_cast<std::uint16_t>(Get16(bytes, at));
      at += 2;
    }
  }
  return frames;
}

}  // namespace engine_host::gp
