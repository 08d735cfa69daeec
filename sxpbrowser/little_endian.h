// Little-endian numbers inside the byte blocks that servers and the map files carry (chunk
// heads, update blocks, echo messages), read and written byte by byte whatever the alignment.
#pragma once

#include <cstdint>
#include <string>

namespace sxpbrowser {

inline std::uint16_t ReadU16(const void* data) {
  const auto* b = static_cast<const unsigned char*>(data);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

inline std::uint32_t ReadU32(const void* data) {
  const auto* b = static_cast<const unsigned char*>(data);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

inline void AppendU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

}  // namespace sxpbrowser
