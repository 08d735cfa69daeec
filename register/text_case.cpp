/*
 * Changes letter case directly on UTF-8 bytes and converts between UTF-8 and code points. The case
 * functions all go through ChangeCase, which rewrites bytes in place, so a result has the same
 * byte length as its input. Capitalised splits off the first character and treats the two pieces
 * separately. CodePoints does not report bad input: it puts a replacement character in its place
 * and goes on.
 */
#include "register/text_case.h"

namespace register_wizard {

namespace {

// Latin-1 letters are U+00C0..U+00DE (capitals) and U+00E0..U+00FE (small), 0x20 apart, except
// the multiplication and division signs. In UTF-8 both ranges start with the byte 0xC3.
constexpr unsigned char kLatinLead = 0xC3;

std::string ChangeCase(std::string_view text, bool upper, std::size_t from = 0) {
  std::string out(text);
  for (std::size_t i = from; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (upper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 0x20);
    if (!upper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 0x20);
    // The second byte is handled together with its lead byte, then skipped. A lead byte at the
    // very end of the text stays as it is.
    if (c == kLatinLead && i + 1 < out.size()) {
      unsigned char next = static_cast<unsigned char>(out[i + 1]);  // U+00C0 + (next - 0x80)
      // "é" is C3 A9, and A9 - 20 = 89 gives C3 89, "É". The byte 0xB7 is the division sign. 0xBF
      // ("ÿ") lies outside the range because its capital is not a Latin-1 letter.
      if (upper && next >= 0xA0 && next <= 0xBE && next != 0xB7)
        out[i + 1] = static_cast<char>(next - 0x20);
      if (!upper && next >= 0x80 && next <= 0x9E && next != 0x97)
        out[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return out;
}

// Continuation bytes have the form 10xxxxxx, so counting them after the first byte gives 2 for "é"
// and 1 for "e".
std::size_t FirstCharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t length = 1;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  return ChangeCase(text, false);
}

std::string UpperCase(std::string_view text) {
  return ChangeCase(text, true);
}

std::string Capitalised(std::string_view text) {
  std::size_t first = FirstCharacterLength(text);
  return UpperCase(text.substr(0, first)) + LowerCase(text.substr(first));
}

std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    char32_t c = extra == 0   ? lead
                 : extra == 1 ? lead & 0x1F
                 : extra == 2 ? lead & 0x0F
                              : lead & 0x07;
    // The test for -1 comes first, so a negative count is not converted to an unsigned one. A
    // sequence cut off by the end of the text is invalid too.
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    // Just one byte is skipped, so the bytes after it are judged afresh: E2 82 at the end of a
    // text gives two U+FFFD.
    if (!valid) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// The value's size picks one to four bytes, and each byte after the first carries six bits: U+00E9
// becomes C0 | 3 = C3 and 80 | 29 = A9.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace register_wizard
