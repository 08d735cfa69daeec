/*
 * Parses numbers and copies bounded text without keeping any state. Both number readers skip
 * leading blanks and stop at the first character that does not fit, so whatever trails the number
 * is ignored.
 */
#include "sxpbrowser/elements/element_page_numbers.h"

#include <cstring>

namespace sxpbrowser {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int ReadPageDecimal(const char* text) {
  while (IsBlank(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // Unsigned, so that too many digits wrap instead of overflowing a signed int: "4294967297" gives
  // 1.
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = value * 10 + static_cast<std::uint32_t>(*text - '0');
  // The negation is unsigned too: for "-5" it gives 4294967291, which becomes -5 as an int.
  return static_cast<int>(negative ? 0u - value : value);
}

bool ReadPageHex(const char* text, std::uint32_t* value) {
  while (IsBlank(*text)) ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexDigit(text[2]) >= 0) text += 2;
  if (HexDigit(*text) < 0) return false;
  std::uint32_t result = 0;
  for (int digit; (digit = HexDigit(*text)) >= 0; ++text) {
    result = (result << 4) | static_cast<std::uint32_t>(digit);
  }
  *value = result;
  return true;
}

void CopyPageText(char* field, std::size_t size, const char* text) {
  // With a size of 0, size - 1 would wrap to a huge length, and there is no room even for the NUL.
  if (size == 0) return;
  std::size_t length = std::strlen(text);
  if (length > size - 1) length = size - 1;
  std::memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace sxpbrowser
