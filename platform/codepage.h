// Text encodings: the single-byte "ANSI" code pages of Windows, UTF-16 and UTF-8.
//
// The system stores and shows text in three forms: ANSI bytes in a single-byte Windows code page
// (CP1252 for western languages, CP1250 or CP1251 for others), UTF-16 (`char16_t`; Linux
// `wchar_t` is 32 bits, so never use it for this) and UTF-8, which is what Linux file names and
// our drawing layers take.
//
// A `CodePage` converts between its bytes and UTF-16 one character per byte, so a cut after any
// byte of an ANSI text is a cut on a character boundary. Its tables are built once per process
// from the C library's iconv and shared by every copy.
//
// Names: code-page text (install.log, registry values, string tables, typed folders) becomes a
// file-system name, and a file-system name becomes code-page text again, only through
// `ToFileName` / `FromFileName`. File-system names are UTF-8. A character that the code page
// lacks (a Japanese name under CP1252) has no byte of its own, so the way back writes it as
// "<U+XXXX>" (hexadecimal, 4 to 6 digits), and a '<' of the name as "<U+003C>"; '<' and '>'
// never occur in a Windows name, so no name is mistaken for another. The way there reads back
// exactly those forms, never one that stands for a character the code page holds: an escaped
// dot or separator stays the text it is, so the checks made on the text hold for the name.
// ToFileName(FromFileName(name)) == name for every UTF-8 name.
//
// The process has one current ANSI code page, what Windows called CP_ACP: CP1252 until
// `SetAnsi` selects another (the installer does so by language). Everything here is
// thread-safe; conversions take no lock.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::codepage {

inline constexpr int kDefaultAnsi = 1252;

struct Table;  // the byte <-> UTF-16 mapping of one code page (internal)

class CodePage {
 public:
  // The code page with this Windows number ("CP<number>" to iconv: 874, 1250 ... 1258). An error
  // when the machine's iconv does not know it or when it is not a single-byte code page.
  static Result<CodePage> Find(int number);

  int number() const;

  // Bytes -> UTF-16, one unit per byte. A byte that the code page leaves undefined becomes the
  // code point of the same value (U+0080..U+00FF), as Windows does for CP1252's holes.
  std::u16string ToUtf16(std::string_view bytes) const;
  // UTF-16 -> bytes. A character the code page lacks becomes '?' (no look-alike mapping); a
  // surrogate pair is one character, so it becomes one '?'.
  std::string FromUtf16(std::u16string_view text) const;

  std::string ToUtf8(std::string_view bytes) const;
  std::string FromUtf8(std::string_view text) const;

  // Code-page text -> file-system name, and back (see "Names" above).
  std::string ToFileName(std::string_view bytes) const;
  std::string FromFileName(std::string_view name) const;

 private:
  explicit CodePage(const Table* table) : table_(table) {}
  bool Holds(char32_t code_point) const;  // the code page has a byte for it
  friend CodePage Ansi();

  const Table* table_;  // lives as long as the process
};

// The process's current ANSI code page.
CodePage Ansi();
// Makes `number` the process's ANSI code page; on error the current one stays.
Status SetAnsi(int number);

// The names rule in the process's ANSI code page: Ansi().ToFileName / FromFileName.
std::string AnsiToFileName(std::string_view ansi);
std::string FileNameToAnsi(std::string_view name);

// UTF-16 <-> UTF-8. A lone surrogate, or an invalid or overlong UTF-8 sequence, becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace platform::codepage
