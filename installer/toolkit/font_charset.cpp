/*
 * Maps a character set name to its number, that number to a code page, and the code page to a
 * table of 256 characters. SelectCharset goes through the first two steps and also changes the
 * process's ANSI code page. CharsetCharacters takes its page from its own argument, so its table
 * does not depend on an earlier SelectCharset call.
 */
#include "installer/toolkit/font_charset.h"

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace installer::toolkit {
namespace {

struct CharsetName {
  std::string_view name;
  std::uint32_t value;
};
constexpr CharsetName kCharsets[] = {
    {"ANSI_CHARSET", 0},    {"BALTIC_CHARSET", 186},     {"CHINESEBIG5_CHARSET", 136},
    {"DEFAULT_CHARSET", 1}, {"EASTEUROPE_CHARSET", 238}, {"GB2312_CHARSET", 134},
    {"GREEK_CHARSET", 161}, {"HANGUL_CHARSET", 129},     {"MAC_CHARSET", 77},
    {"OEM_CHARSET", 255},   {"RUSSIAN_CHARSET", 204},    {"SHIFTJIS_CHARSET", 128},
    {"SYMBOL_CHARSET", 2},  {"TURKISH_CHARSET", 162},    {"VIETNAMESE_CHARSET", 163},
    {"JOHAB_CHARSET", 130}, {"ARABIC_CHARSET", 178},     {"HEBREW_CHARSET", 177},
    {"THAI_CHARSET", 222}};

}  // namespace

std::optional<std::uint32_t> CharsetOfName(std::string_view name) {
  for (const auto& charset : kCharsets) {
    if (charset.name == name) return charset.value;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> SelectCharset(std::string_view name) {
  auto charset = CharsetOfName(name);
  // The result of SetAnsi is dropped, so the caller learns only whether the name was known.
  if (charset) (void)platform::codepage::SetAnsi(CharsetCodePage(*charset));
  return charset;
}

int CharsetCodePage(std::uint32_t charset) {
  switch (charset) {
    case 161:  // Greek
      return 1253;
    case 162:  // Turkish
      return 1254;
    case 163:  // Vietnamese
      return 1258;
    case 177:  // Hebrew
      return 1255;
    case 178:  // Arabic
      return 1256;
    case 186:  // Baltic
      return 1257;
    case 204:  // Russian
      return 1251;
    case 222:  // Thai
      return 874;
    case 238:  // East European
      return 1250;
    default:  // 0 (ANSI), 1 (default) and the rest
      return 1252;
  }
}

std::array<char32_t, 256> CharsetCharacters(std::uint32_t charset) {
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  auto page = platform::codepage::CodePage::Find(CharsetCodePage(charset));
  // A page that can't be found falls back to the default ANSI page before the Latin-1 table is
  // tried.
  if (!page) page = platform::codepage::CodePage::Find(platform::codepage::kDefaultAnsi);
  std::array<char32_t, 256> characters{};
  if (!page) {
    // Without iconv's tables the bytes stand for themselves (Latin-1).
    for (int i = 0; i < 256; ++i) characters[i] = static_cast<char32_t>(i);
    return characters;
  }
  const std::u16string units = page->ToUtf16(bytes);
  // units[i] belongs to byte i only when each byte gives exactly one UTF-16 unit, so
  // CharsetCodePage must return single-byte pages, even for a set such as 128.
  for (int i = 0; i < 256; ++i) characters[i] = units[i];
  return characters;
}

}  // namespace installer::toolkit
