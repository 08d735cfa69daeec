// Numbers and bounded texts that the picture, hint, timer, font and label elements read from
// their page strings.
//
// Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sxpbrowser {

// A page string read as a decimal number: optional blanks and sign, then digits; 0 when it does
// not start with a number. Values beyond 32 bits wrap.
int ReadPageDecimal(const char* text);

// A page string read as a hexadecimal number: optional blanks, an optional "0x", then at least
// one hexadecimal digit; reading stops at the first other character and wraps beyond 32 bits.
// False, with `*value` untouched, when no digit comes.
bool ReadPageHex(const char* text, std::uint32_t* value);

// Copies `text` into a field of `size` bytes, cut to size - 1 characters and terminated.
void CopyPageText(char* field, std::size_t size, const char* text);

}  // namespace sxpbrowser
