#include "strtable/resstringtable.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "strtable/string_pool.h"

namespace strtable {

ResStringTable g_StringTable;

namespace {

std::u16string_view View(const char16_t* text) {
  return text;
}

bool IsSeparator(char16_t unit) {
  return unit == u'\t' || unit == u' ' || unit == u'\r' || unit == u'\n';
}

// A table of every text a program shows fills a few hundred KiB.
constexpr std::uint64_t kMaxTableBytes = 64ull << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One little-endian 16-bit unit, or EOF. An odd byte at the very end is no unit and is dropped.
int ReadUnit(std::FILE* file) {
  int low = std::getc(file);
  if (low == EOF) return EOF;
  int high = std::getc(file);
  if (high == EOF) return EOF;
  return low | (high << 8);
}

// Reads the next piece of a line the way the C library's line readers do: at most kLineUnits
// units (UTF-16) or bytes (ANSI), up to and including a line feed, with line ends left as they
// are. False when no data remain. The text ends at its first NUL, as a C string would.
bool ReadLine(std::FILE* file, bool utf16, std::u16string& line) {
  line.clear();
  std::string bytes;
  for (int count = 0; count < ResStringTable::kLineUnits; ++count) {
    int unit = utf16 ? ReadUnit(file) : std::getc(file);
    if (unit == EOF) break;
    if (utf16)
      line += static_cast<char16_t>(unit);
    else
      bytes += static_cast<char>(unit);
    if (unit == '\n') break;
  }
  if (line.empty() && bytes.empty()) return false;
  if (!utf16) line = platform::codepage::Ansi().ToUtf16(bytes);
  line.resize(std::min(line.size(), line.find(u'\0')));
  return true;
}

// The calling thread's key buffer, holding an ANSI key widened byte by byte (keys are ASCII
// literals of the programs); nullptr when the key is too long for it.
const char16_t* WidenKey(const char* key) {
  thread_local char16_t buffer[ResStringTable::kKeyBufferUnits];
  if (!key) return nullptr;
  size_t length = std::strlen(key);
  if (length >= ResStringTable::kKeyBufferUnits) return nullptr;
  for (size_t i = 0; i <= length; ++i) buffer[i] = static_cast<unsigned char>(key[i]);
  return buffer;
}

}  // namespace

ResString::ResString() : text_(PoolEmpty()) {}

ResString::ResString(std::u16string_view text) : text_(PoolStore(text)) {}

ResString::ResString(const ResString& other) : text_(PoolStore(View(other.text_))) {}

ResString& ResString::operator=(const ResString& other) {
  text_ = PoolStore(View(other.text_));
  return *this;
}

ResString& ResString::operator=(std::u16string_view text) {
  text_ = PoolStore(text);
  return *this;
}

bool ResKey::operator<(const ResKey& other) const {
  return View(text) < View(other.text);
}

void ResStringArray::PushBack(const ResString& value) {
  if (size_ == capacity_) {
    int capacity = size_ + std::max(size_, 1);
    auto storage = std::make_unique<ResString[]>(static_cast<size_t>(capacity));
    for (int i = 0; i < size_; ++i) {
      // A value that was loaded earlier keeps its text when its copy no longer fits: the text
      // it points at stays in the pool until the next load.
      const char16_t* copy = PoolTryStore(View(storage_[i].text_));
      storage[i].text_ = copy ? copy : storage_[i].text_;
    }
    storage_ = std::move(storage);
    capacity_ = capacity;
  }
  storage_[size_++] = value;
}

bool ResStringTable::Load(const char* path) {
  if (!path) return false;
  // Opened as every file the libraries read: regular files only, so a pipe in the table's place
  // never holds its caller, and none larger than any table a disc holds.
  auto opened = platform::files::OpenRegularFile(platform::paths::AnsiToHostPath(path));
  if (!opened || opened->size() > kMaxTableBytes) return false;
  const int fd = opened->Release();
  File file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return false;
  }
  // Only now that the file is open: a failed load leaves the old entries' texts intact.
  PoolReset();
  index_.clear();
  values_.Clear();

  bool utf16 = ReadUnit(file.get()) == 0xFEFF;
  if (!utf16) std::rewind(file.get());
  std::u16string line;
  while (ReadLine(file.get(), utf16, line)) AddLine(line);
  return true;
}

void ResStringTable::AddLine(std::u16string_view line) {
  size_t key_end = std::find_if(line.begin(), line.end(), IsSeparator) - line.begin();
  size_t value_start = key_end;
  while (value_start < line.size() && IsSeparator(line[value_start])) ++value_start;
  std::u16string_view value = line.substr(value_start);
  while (!value.empty() && (value.back() == u'\r' || value.back() == u'\n')) value.remove_suffix(1);

  // A key seen before moves to the new line; its old value stays in the array, unreachable.
  index_[ResKey{PoolStore(line.substr(0, key_end))}] = values_.size();
  ResString working_copy(value);
  values_.PushBack(working_copy);
}

int ResStringTable::IndexOf(const char16_t* key) const {
  if (!key) return -1;
  auto found = index_.find(ResKey{key});
  return found == index_.end() ? -1 : found->second;
}

const char16_t* ResStringTable::GetW(const char* key) const {
  return GetW(WidenKey(key));
}

const char16_t* ResStringTable::GetW(const char16_t* key) const {
  int index = IndexOf(key);
  return index < 0 ? PoolEmpty() : values_[index].text();
}

const char* ResStringTable::GetA(const char* key) const {
  return GetA(WidenKey(key));
}

const char* ResStringTable::GetA(const char16_t* key) const {
  int index = IndexOf(key);
  if (index < 0) return "";
  // One byte per character in a single-byte code page, so any cut is on a character boundary.
  thread_local char buffer[kResultBufferBytes];
  std::string ansi = platform::codepage::Ansi().FromUtf16(values_[index].text());
  size_t length = std::min(ansi.size(), static_cast<size_t>(kResultBufferBytes - 1));
  std::memcpy(buffer, ansi.data(), length);
  buffer[length] = '\0';
  return buffer;
}

}  // namespace strtable
