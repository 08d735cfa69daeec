// Page variables, data tables and remote pictures: the state that pages share with elements,
// commands and the host.
//
// Variable       a named text buffer of a page; names starting "%GV_" persist in cookie files
//                "Internet\Cash\Cookies\<name>" (the whole buffer, `capacity` bytes).
// DataTable      rows of text cells of a browser, filled by the server after a GETTBL request.
// RemotePicture  a sprite package a page names as "<server>*<file>", fetched into
//                "Internet\Cash" with a `get` request; pages waiting for it are rebuilt.
//
// Every block comes from the host heap. Host thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "sxpbrowser/browser.h"

namespace sxpbrowser {

inline constexpr int kVariableNameLength = 47;  // characters of a variable name kept
inline constexpr int kSetVarCapacity = 512;     // value buffer of a variable made by the host
inline constexpr int kRowTextLength = 2047;     // characters of a row's joined cells
inline constexpr int kPictureGrowth = 32;       // RemotePicture entries added at a time
inline constexpr int kPictureMaskPages = 1024;  // pages a RemotePicture::pageMask can mark
// What answers may put into one data table, far above the lists a game shows: rows, and bytes
// of cell text (their NULs included). LW_tbl rows past either are refused whole, with a log
// line, so a service cannot grow the browser's memory answer after answer.
inline constexpr int kMaxTableRows = 100000;
inline constexpr std::int64_t kMaxTableTextBytes = 64 << 20;

struct Variable {
  char name[48];
  char* value;  // NUL-terminated text in a buffer of `capacity` bytes, zero-filled when made
  int capacity;
};

struct DataTable {
  char name[16];
  std::uint8_t exclude[32];  // per column: non-zero keeps the column out of row checksums
  int rows;
  int shownCount;  // entries in `shown`
  int columns;     // cells per row
  char** cells;    // rows × columns texts, row-major
  int* shown;      // row indices the table element shows
  // Bumped by every writer of `rows`, `cells` or `shown`, so a reader that keeps what it made
  // of the table (a sorted order, a filtered list) knows when to make it again.
  std::uint32_t changes;
  std::int64_t textBytes;  // of every cell's text, its NUL included

  void Changed() { ++changes; }

  // Adler-style checksum of the row's joined cells without the excluded columns; 0 for a row
  // that does not exist.
  std::uint32_t RowChecksum(int row) const;
  // Sets the cells per row. A table whose column count changes loses its rows first, since
  // its cells would no longer line up.
  void SetColumns(int count);
  // Frees every row, the cell array and the shown list; `rows` and `shownCount` become 0.
  void DropRows();
};

struct RemotePicture {
  char reference[256];         // as the page gave it, expanded and with its extension
  char cacheName[256];         // the file name behind the "*"
  int requestId;               // router id of the `get` request
  std::uint8_t pageMask[128];  // bit n%8 of byte n/8: page n of the browser waits for it
};

// Adler-32 over the text's bytes, each taken as a signed char (bytes from 0x80 count as the
// byte minus 256) in wrapping 32-bit arithmetic; 1 for a null text. Equals Adler-32 for
// 7-bit text.
std::uint32_t StringChecksum(const char* text);

// Capacity of the page's variable `name`; 0 when the page has none.
int VariableCapacity(const ZepPage* page, const char* name);

// The buffer of the page's variable `name` with its capacity in one lookup; null (and 0) when
// the page has none.
char* FindVariableBuffer(const ZepPage* page, const char* name, int* capacity);

// True for a name that starts "%GV_".
bool IsPersistentName(const char* name);

// The cookie file of a persistent variable, or nullopt when the name could leave the cookie
// folder: only letters, digits, "_", "-" and "." may follow "%GV_", and no "..".
std::optional<platform::paths::InsidePath> CookiePath(const char* name);

// The cookie folder "Internet\Cash\Cookies" itself.
std::optional<std::filesystem::path> CookieFolder();

// The stored value of persistent variable `name` (its cookie file, opened when sealed); nullopt
// when there is none, the name could leave the cookie folder, or a sealed file does not open.
std::optional<std::string> ReadCookieValue(const char* name);

// The persistent variable whose cookie is sealed for the current user: it carries an upload
// account with its password.
inline constexpr char kProtectedCookieName[] = "%GV_VE_FTP_NAME";

}  // namespace sxpbrowser
