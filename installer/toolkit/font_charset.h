// The Windows font character sets the installer names (LNG_CHARSET) and the ANSI code page
// each one draws its bytes from, so a font of character set 238 shows byte 0x8A as "Š".
#pragma once

#include <array>
#include <cstdint>

namespace installer::toolkit {

// The single-byte code page of a Windows character set: 238 -> 1250, 204 -> 1251, 0 -> 1252,
// 161 -> 1253 ...; 1252 for every other set (default, symbol, the double-byte sets).
int CharsetCodePage(std::uint32_t charset);

// The character each byte 0..255 stands for in the character set's code page.
std::array<char32_t, 256> CharsetCharacters(std::uint32_t charset);

}  // namespace installer::toolkit
