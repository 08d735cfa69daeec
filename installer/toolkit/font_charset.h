// The Windows font character sets the installer names (LNG_CHARSET) and the ANSI code page
// each one draws its bytes from, so a font of character set 238 shows byte 0x8A as "Š".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace installer::toolkit {

// The Windows character set of an LNG_CHARSET name ("RUSSIAN_CHARSET" -> 204); nothing for an
// empty or unknown name (case counts).
std::optional<std::uint32_t> CharsetOfName(std::string_view name);

// The character set of an LNG_CHARSET name, whose code page then becomes the process's ANSI code
// page: what the string table's texts, install.log and every path of the installer and the
// uninstaller mean. Nothing, and the code page unchanged, for an empty or unknown name.
std::optional<std::uint32_t> SelectCharset(std::string_view name);

// The single-byte code page of a Windows character set: 238 -> 1250, 204 -> 1251, 0 -> 1252,
// 161 -> 1253 ...; 1252 for every other set (default, symbol, the double-byte sets).
int CharsetCodePage(std::uint32_t charset);

// The character each byte 0..255 stands for in the character set's code page.
std::array<char32_t, 256> CharsetCharacters(std::uint32_t charset);

}  // namespace installer::toolkit
