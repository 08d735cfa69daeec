/*
 * Turns byte texts into code points. DecodeUtf8 takes one sequence per pass: the lead byte fixes
 * the length, the bytes after it add six bits apiece, and the finished value is either accepted
 * whole or answered with one U+FFFD. FromLatin1 widens bytes one to one and has no bad input.
 */
#include "platform/text.h"

namespace platform::text {

std::u32string DecodeUtf8(std::string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    // The lead's payload bits start the value: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    // Checked before the loop, which would otherwise read past the end of a sequence cut short.
    bool good = length > 0 && i + length <= text.size();
    for (int k = 1; good && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      good = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (good && (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
      good = false;
    }
    if (!good) {
      out.push_back(kReplacement);
      // Skipping one byte rather than `length` lets a valid character right after a broken lead
      // still decode.
      ++i;
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

std::u32string FromLatin1(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  // Through unsigned char, since a signed char 0xE9 would widen to 0xFFFFFFE9.
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
  return out;
}

}  // namespace platform::text
