// Hexadecimal numbers in page strings: the colours of named fonts and the value addresses of
// labels.
//
// Host thread only.
#pragma once

#include <cstdint>

namespace sxpbrowser {

// A page string read as a hexadecimal number: optional blanks, an optional "0x", then at least
// one hexadecimal digit; reading stops at the first other character and wraps beyond 32 bits.
// False, with `*value` untouched, when no digit comes.
bool ReadPageHex(const char* text, std::uint32_t* value);

}  // namespace sxpbrowser
