/*
 * Reads a 32-bit number out of page text by skipping blanks and a prefix, then shifting in four
 * bits per digit until another character comes.
 */
#include "sxpbrowser/elements/element_hex.h"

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

bool ReadPageHex(const char* text, std::uint32_t* value) {
  while (IsBlank(*text)) ++text;
  // The prefix is skipped only when a digit follows it, so "0x" alone still reads as the number 0.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexDigit(text[2]) >= 0) text += 2;
  if (HexDigit(*text) < 0) return false;
  std::uint32_t result = 0;
  for (int digit; (digit = HexDigit(*text)) >= 0; ++text) {
    result = (result << 4) | static_cast<std::uint32_t>(digit);
  }
  *value = result;
  return true;
}

}  // namespace sxpbrowser
