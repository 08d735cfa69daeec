// ResStringTable: the localized string table of the installer and the uninstaller.
//
// Every text those programs show, every program path and web address they open and a few
// numbers and screen positions come from one strings.txt file, looked up by key. The file is
// UTF-16LE when it starts with the bytes FF FE, otherwise ANSI in the process's code page
// (platform/codepage.h). Each line is one entry: the key runs up to the first tab, blank,
// carriage return or line feed; a run of those follows; the value is the rest of the line
// without its trailing carriage returns and line feeds. There is no quoting, escaping or comment
// syntax. Lines are read in pieces of at most 2047 units (UTF-16) or bytes (ANSI).
//
// All keys and values live in the one string pool (strtable/string_pool.h). A line costs the
// pool its key once and its value twice (a working copy and the stored element), and every
// growth of the value array stores all earlier values once more. The pool grows with the file,
// so every line is kept; only past the pool's bound (far beyond any real file) are later texts
// empty: a value reads as "", a key as the empty key, so those lines cannot be found.
//
// Ownership and lifetime: a `GetW` pointer points into the pool and stays valid until the next
// `Load`. A `GetA` result lives in a 256-byte buffer of the calling thread and stays valid until
// that thread's next `GetA`; copy it before asking for another text.
//
// Threads: lookups may run on several threads at once (the installer's UI and install threads
// both read the table); `Load` must run while no other thread uses the table or the pool.
#pragma once

#include <map>
#include <memory>
#include <string_view>

namespace strtable {

// A value text: a pointer into the pool. Constructing or assigning from a text, and copying,
// store a fresh copy of the text in the pool (the empty string when it does not fit).
class ResString {
 public:
  ResString();  // the pool's empty string
  explicit ResString(std::u16string_view text);
  ResString(const ResString& other);
  ResString& operator=(const ResString& other);
  ResString& operator=(std::u16string_view text);
  ~ResString() = default;  // the pool owns the text

  const char16_t* text() const { return text_; }

 private:
  friend class ResStringArray;
  const char16_t* text_;
};

// A key: a pointer to a pooled text, copied as a pointer. Ordered by 16-bit code units, so keys
// are case-sensitive.
struct ResKey {
  const char16_t* text;
  bool operator<(const ResKey& other) const;
};

// The table's growable value array. It grows to size + max(size, 1) elements and copies every
// element into the new storage, which stores each earlier value in the pool once more. Clearing
// keeps the capacity.
class ResStringArray {
 public:
  int size() const { return size_; }
  const ResString& operator[](int i) const { return storage_[i]; }
  void PushBack(const ResString& value);
  void Clear() { size_ = 0; }

 private:
  std::unique_ptr<ResString[]> storage_;
  int size_ = 0;
  int capacity_ = 0;
};

class ResStringTable {
 public:
  // Keys given as ANSI text longer than this many bytes are missing (no file key is that long).
  static constexpr int kKeyBufferUnits = 2048;
  // The ANSI result buffer: at most 255 bytes of text and the terminating NUL.
  static constexpr int kResultBufferBytes = 256;
  // A piece of a line: at most this many units or bytes, the terminator not counted.
  static constexpr int kLineUnits = 2047;

  // Replaces the table's content with the file at `path` (Windows form, see platform/paths.h).
  // False when the file cannot be opened; the table then keeps its old entries and texts.
  bool Load(const char* path);

  // Position of `key`'s value, -1 when the key is missing.
  int IndexOf(const char16_t* key) const;

  // The value inside the pool; the pool's empty string when the key is missing.
  const char16_t* GetW(const char* key) const;
  const char16_t* GetW(const char16_t* key) const;

  // The value in the process's ANSI code page, in the calling thread's result buffer; a value
  // whose ANSI form is longer than 255 bytes is cut to its first 255. A static "" (not the
  // buffer) when the key is missing.
  const char* GetA(const char* key) const;
  const char* GetA(const char16_t* key) const;

 private:
  void AddLine(std::u16string_view line);

  std::map<ResKey, int> index_;  // key -> position in values_
  ResStringArray values_;        // values in the order of the file's lines
};

// What the programs show when `Load` fails: the uninstaller and the installer's start then end;
// the installer's language page shows the second text and tries again.
inline constexpr char kCannotLoadMessage[] =
    "Cannot load string table. Application will terminate.";
inline constexpr char kPlaceDiskBackMessage[] =
    "Please, place Castellan install disk back to the drive.";

// The program's one table, alive from before main until exit.
extern ResStringTable g_StringTable;

}  // namespace strtable
