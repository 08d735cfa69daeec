#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::codepage {

struct Table {
  int number = 0;
  std::array<char16_t, 256> to_utf16{};
  // (code unit, byte) sorted by unit, for the way back; the first byte wins a shared unit.
  std::array<std::pair<char16_t, unsigned char>, 256> from_utf16{};
};

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Converts one byte to UTF-16 with `cd`. 0 when the byte is undefined in the code page, -1 when
// it does not stand for one character of its own (a lead byte of a multi-byte code page, or a
// character outside the 16-bit range).
int ConvertByte(iconv_t cd, unsigned char byte) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8];
  char* in_ptr = in;
  size_t in_left = 1;
  char* out_ptr = reinterpret_cast<char*>(out);
  size_t out_left = sizeof out;
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1))
    return errno == EILSEQ ? 0 : -1;
  // Some code pages (CP1258) hold a base letter back in case a combining mark follows.
  if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1)) return -1;
  if (sizeof out - out_left != 2) return -1;
  return out[0] | (out[1] << 8);
}

std::unique_ptr<Table> BuildTable(int number, std::string* error) {
  std::string name = "CP" + std::to_string(number);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *error = "code page " + std::to_string(number) + " is not known to this system's iconv";
    return nullptr;
  }
  auto table = std::make_unique<Table>();
  table->number = number;
  for (int byte = 0; byte < 256; ++byte) {
    int unit = ConvertByte(cd, static_cast<unsigned char>(byte));
    if (unit < 0) {
      iconv_close(cd);
      *error = "code page " + std::to_string(number) + " is not a single-byte code page";
      return nullptr;
    }
    table->to_utf16[byte] = static_cast<char16_t>(unit == 0 && byte != 0 ? byte : unit);
    table->from_utf16[byte] = {table->to_utf16[byte], static_cast<unsigned char>(byte)};
  }
  iconv_close(cd);
  std::stable_sort(table->from_utf16.begin(), table->from_utf16.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return table;
}

// Tables are built on first use and kept for the life of the process, so a CodePage is a plain
// pointer that any thread may copy and use.
Result<const Table*> FindTable(int number) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<Table>> tables;
  std::lock_guard lock(mutex);
  auto found = tables.find(number);
  if (found != tables.end()) return found->second.get();
  std::string error;
  std::unique_ptr<Table> table = BuildTable(number, &error);
  if (!table) return Error{error};
  const Table* result = table.get();
  tables.emplace(number, std::move(table));
  return result;
}

// The default page when iconv lacks CP1252 (no gconv modules): bytes as Latin-1 code points,
// which agrees with CP1252 everywhere except 0x80..0x9F.
const Table* Latin1Table() {
  static const Table table = [] {
    Table t;
    t.number = kDefaultAnsi;
    for (int byte = 0; byte < 256; ++byte) {
      t.to_utf16[byte] = static_cast<char16_t>(byte);
      t.from_utf16[byte] = {static_cast<char16_t>(byte), static_cast<unsigned char>(byte)};
    }
    return t;
  }();
  return &table;
}

std::atomic<const Table*>& CurrentAnsi() {
  static std::atomic<const Table*> current = [] {
    Result<const Table*> table = FindTable(kDefaultAnsi);
    return table ? *table : Latin1Table();
  }();
  return current;
}

// Decodes one code point from UTF-16 at `i`, moving `i` past it.
char32_t NextUtf16(std::u16string_view text, size_t& i) {
  char16_t unit = text[i++];
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i++] - 0xDC00);
  return kReplacement;
}

void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out += static_cast<char16_t>(code_point);
  } else {
    code_point -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code_point >> 10));
    out += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
}

// The escape of the names rule: "<U+" 4 to 6 hexadecimal digits ">".
constexpr std::u16string_view kEscapeOpen = u"<U+";

// Reads an escape at `i`; the code point, or nothing when no valid escape starts there.
std::optional<char32_t> ReadEscape(std::u16string_view text, size_t i, size_t* length) {
  if (text.substr(i, kEscapeOpen.size()) != kEscapeOpen) return std::nullopt;
  char32_t value = 0;
  size_t digits = 0;
  size_t at = i + kEscapeOpen.size();
  for (; at < text.size() && digits < 6; ++at, ++digits) {
    char16_t c = text[at];
    int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                : c >= u'A' && c <= u'F' ? c - u'A' + 10
                : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                         : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  if (digits < 4 || at >= text.size() || text[at] != u'>') return std::nullopt;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  *length = at + 1 - i;
  return value;
}

void AppendEscape(std::string& out, char32_t code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "<U+%04X>", static_cast<unsigned>(code_point));
  out += buffer;
}

}  // namespace

Result<CodePage> CodePage::Find(int number) {
  Result<const Table*> table = FindTable(number);
  if (!table) return Error{table.error()};
  return CodePage(*table);
}

int CodePage::number() const {
  return table_->number;
}

std::u16string CodePage::ToUtf16(std::string_view bytes) const {
  std::u16string text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    text[i] = table_->to_utf16[static_cast<unsigned char>(bytes[i])];
  return text;
}

std::string CodePage::FromUtf16(std::u16string_view text) const {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code_point = NextUtf16(text, i);
    auto found = std::lower_bound(table_->from_utf16.begin(), table_->from_utf16.end(), code_point,
                                  [](const std::pair<char16_t, unsigned char>& entry, char32_t c) {
                                    return entry.first < c;
                                  });
    bool mapped = found != table_->from_utf16.end() && found->first == code_point;
    bytes += mapped ? static_cast<char>(found->second) : '?';
  }
  return bytes;
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  return Utf16ToUtf8(ToUtf16(bytes));
}

std::string CodePage::FromUtf8(std::string_view text) const {
  return FromUtf16(Utf8ToUtf16(text));
}

bool CodePage::Holds(char32_t code_point) const {
  std::u16string unit;
  AppendUtf16(unit, code_point);
  // '?' is the code page's answer for a missing character; a real '?' is held.
  return code_point == U'?' || FromUtf16(unit) != "?";
}

std::string CodePage::ToFileName(std::string_view bytes) const {
  const std::u16string text = ToUtf16(bytes);
  std::u16string name;
  name.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    auto escaped = ReadEscape(text, i, &length);
    // Only what the way back escapes is read back: a character the code page holds (a dot, a
    // separator, a letter) is never made from an escape, so a name keeps the parts it shows.
    if (escaped && (*escaped == U'<' || !Holds(*escaped))) {
      AppendUtf16(name, *escaped);
      i += length;
    } else {
      name += text[i++];
    }
  }
  return Utf16ToUtf8(name);
}

std::string CodePage::FromFileName(std::string_view name) const {
  const std::u16string text = Utf8ToUtf16(name);
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t code_point = NextUtf16(text, i);
    if (code_point == U'<' || !Holds(code_point)) {
      AppendEscape(bytes, code_point);
    } else {
      bytes += FromUtf16(text.substr(start, i - start));
    }
  }
  return bytes;
}

CodePage Ansi() {
  return CodePage(CurrentAnsi().load());
}

Status SetAnsi(int number) {
  Result<const Table*> table = FindTable(number);
  if (!table) return Error{table.error()};
  CurrentAnsi().store(*table);
  return Ok();
}

std::string AnsiToFileName(std::string_view ansi) {
  return Ansi().ToFileName(ansi);
}

std::string FileNameToAnsi(std::string_view name) {
  return Ansi().FromFileName(name);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextUtf16(text, i);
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
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80                    ? 1
                 : lead >= 0xC2 && lead <= 0xDF ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    if (length == 0) {  // a stray continuation byte or a lead byte that is never valid
      out += kReplacement;
      ++i;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    int taken = 1;
    for (; taken < length && i + taken < text.size(); ++taken) {
      unsigned char next = static_cast<unsigned char>(text[i + taken]);
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not characters.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid =
        taken == length && c >= kSmallest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    AppendUtf16(out, valid ? c : kReplacement);
    i += taken;
  }
  return out;
}

}  // namespace platform::codepage
