#include "sxpbrowser/page_data.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>

#include "host/engine.h"
#include "messaging/command_list.h"
#include "messaging/debug_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/pages/page_disk.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr std::uint32_t kAdlerBase = 65521;
constexpr int kAdlerBlock = 5552;

constexpr char kCacheFolder[] = "Internet\\Cash\\";
constexpr char kCookieFolder[] = "Internet\\Cash\\Cookies";
constexpr int kReferenceLength = 255;  // characters of an expanded picture reference
constexpr int kPictureRequestSize = 512;

// True when the picture file `path` (Windows form, from a page) is a regular file inside the
// game folder. A name that leads out of the folder, and a pipe or a device in a picture's place,
// are refused with a log line; nothing waits on such a file.
bool CanOpen(const std::string& path) {
  auto checked = platform::paths::ResolveInside(GameFolder(), path);
  if (!checked) {
    messaging::WriteLog("refused picture name outside the game folder: %s\n", path.c_str());
    return false;
  }
  std::error_code error;
  if (std::filesystem::symlink_status(*checked, error).type() ==
      std::filesystem::file_type::not_found)
    return false;  // not there (yet): no refusal
  auto file = platform::files::OpenCheckedFile(*checked);
  if (!file) messaging::WriteLog("refused picture %s: %s\n", path.c_str(), file.error().c_str());
  return file.ok();
}

// The sprite loader's name for a picture path: its first ".g17" dropped.
std::string PackageName(const std::string& path) {
  std::string name(path);
  if (size_t at = name.find(".g17"); at != std::string::npos) name.erase(at, 4);
  return name;
}

int PreLoad(const std::string& path) {
  return GPS.PreLoadGPImage(PackageName(path).c_str());
}

// True when the picture file can be opened, or the host's own package file for it.
bool PictureExists(const std::string& path) {
  return CanOpen(path) || CanOpen(PackageName(path) + ".gp");
}

// Pictures found and loaded, by the folder they were found from and their expanded reference,
// with the path they were loaded by. The host keeps a loaded package for good, so asking for
// it again needs the host's answer only, not the file system's.
// An object of the library, not a leaked block: it goes when the host unloads the library.
std::unordered_map<std::string, std::string>& LoadedPictures() {
  static std::unordered_map<std::string, std::string> loaded;
  return loaded;
}

std::string LoadedKey(const std::string& expanded) {
  return GameFolder().string() + '\n' + expanded;
}

// Loads a picture found at `path` and remembers it under `key`.
int LoadFound(const std::string& key, const std::string& path) {
  int package = PreLoad(path);
  if (package == -1) return package;
  LoadedPictures()[key] = path;
  // A picture shown is a use of its cache file, which the cache then keeps longer.
  if (auto file = platform::paths::ResolveInside(GameFolder(), path)) NoteUseForPage(*file);
  return package;
}

// The package of a picture loaded before under `key`, or -1.
int LoadKnown(const std::string& key) {
  auto loaded = LoadedPictures().find(key);
  if (loaded == LoadedPictures().end()) return -1;
  int package = PreLoad(loaded->second);
  if (package == -1) LoadedPictures().erase(loaded);
  return package;
}

// "%d" -> the skin number; ".g17" appended unless the text names it in either case. At most
// kReferenceLength characters.
std::string ExpandReference(const char* reference) {
  std::string out;
  std::string skin = std::to_string(CurPalette);
  for (const char* p = reference; *p != 0; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      out += skin;
      ++p;
    } else {
      out += *p;
    }
  }
  if (out.find(".g17") == std::string::npos && out.find(".G17") == std::string::npos) {
    if (out.size() > kReferenceLength - 4) out.resize(kReferenceLength - 4);
    out += ".g17";
  }
  if (out.size() > kReferenceLength) out.resize(kReferenceLength);
  return out;
}

void MarkWaitingPage(RemotePicture* picture, int page) {
  if (page >= 0 && page < kPictureMaskPages) picture->pageMask[page / 8] |= 1 << (page % 8);
}

void CopyText(char* target, int size, const std::string& text) {
  std::strncpy(target, text.c_str(), size - 1);
  target[size - 1] = 0;
}

}  // namespace

std::uint32_t StringChecksum(const char* text) {
  if (text == nullptr) return 1;
  std::uint32_t first = 1;
  std::uint32_t second = 0;
  int in_block = 0;
  for (const char* p = text; *p != 0; ++p) {
    first += static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(*p)));
    second += first;
    if (++in_block == kAdlerBlock) {
      first %= kAdlerBase;
      second %= kAdlerBase;
      in_block = 0;
    }
  }
  first %= kAdlerBase;
  second %= kAdlerBase;
  return (second << 16) | first;
}

bool IsPersistentName(const char* name) {
  return std::strncmp(name, "%GV_", 4) == 0;
}

std::optional<platform::paths::InsidePath> CookiePath(const char* name) {
  if (!IsPersistentName(name) || std::strstr(name, "..") != nullptr) return std::nullopt;
  for (const char* p = name + 4; *p != 0; ++p) {
    bool allowed = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                   (*p >= '0' && *p <= '9') || *p == '_' || *p == '-' || *p == '.';
    if (!allowed) return std::nullopt;
  }
  return PathInside(kCookieFolder, name);
}

std::optional<std::filesystem::path> CookieFolder() {
  return PathInside("", kCookieFolder);
}

std::uint32_t DataTable::RowChecksum(int row) const {
  if (row < 0 || row >= rows) return 0;
  std::string joined;
  for (int column = 0; column < columns; ++column) {
    if (column < static_cast<int>(sizeof exclude) && exclude[column] != 0) continue;
    const char* cell = cells[row * columns + column];
    if (cell != nullptr) joined += cell;
    if (joined.size() >= kRowTextLength) {
      joined.resize(kRowTextLength);
      break;
    }
  }
  return StringChecksum(joined.c_str());
}

void DataTable::SetColumns(int count) {
  if (count == columns) return;
  DropRows();
  columns = count;
}

void DataTable::DropRows() {
  for (int i = 0; i < rows * columns; ++i) _ExFree(cells[i]);
  _ExFree(cells);
  _ExFree(shown);
  cells = nullptr;
  shown = nullptr;
  rows = 0;
  shownCount = 0;
  textBytes = 0;
  Changed();
}

char* Browser::AddPageVariable(const char* name, int capacity) {
  ZepPage* page = CurrentPage();
  return page != nullptr ? page->GetOrAddVariable(name, capacity) : nullptr;
}

char* Browser::FindPageVariable(const char* name) {
  ZepPage* page = CurrentPage();
  return page != nullptr ? page->FindVariable(name) : nullptr;
}

DataTable* Browser::AddTable(const char* name) {
  auto* table = static_cast<DataTable*>(_ExMalloc(sizeof(DataTable)));
  std::memset(table, 0, sizeof *table);
  std::strncpy(table->name, name, sizeof table->name - 1);
  tables = static_cast<DataTable**>(_ExRealloc(tables, (tableCount + 1) * sizeof(DataTable*)));
  tables[tableCount++] = table;
  return table;
}

DataTable* Browser::FindTable(const char* name) {
  for (int i = 0; i < tableCount; ++i) {
    if (std::strcmp(tables[i]->name, name) == 0) return tables[i];
  }
  return nullptr;
}

void Browser::RequestTable(const char* tableName, const char* server) {
  if (GameInProgress) return;
  for (int i = 0; i < tableCount; ++i) {  // by index: routing may add tables
    DataTable* table = tables[i];
    if (std::strcmp(table->name, tableName) != 0) continue;
    messaging::CommandList list;
    std::strncpy(list.server, server, messaging::kMaxServerLength);
    list.server[messaging::kMaxServerLength] = 0;
    list.AddCommand("GETTBL");
    list.AddArgument(table->name, static_cast<int>(std::strlen(table->name)) + 1);
    list.AddIntArgument(table->rows);
    std::string sums;
    for (int row = 0; row < table->rows; ++row) {
      std::uint32_t sum = table->RowChecksum(row);
      for (int byte = 0; byte < 4; ++byte) sums += static_cast<char>(sum >> (8 * byte));
    }
    list.AddArgument(sums.data(), static_cast<int>(sums.size()));
    int size = list.WriteText(nullptr, 0);
    if (size < 0) continue;
    auto* text = static_cast<char*>(_ExMalloc(size + 4));
    list.WriteText(text, size + 4);
    RouteRequest(this, text, false);
    _ExFree(text);
  }
}

int Browser::LoadPicture(const char* reference) {
  std::string expanded = ExpandReference(reference);
  const std::string key = LoadedKey(expanded);
  const int known_package = LoadKnown(key);
  if (expanded.size() < 3 || expanded[2] != '*') {
    if (known_package != -1) return known_package;
    if (PictureExists(expanded)) return LoadFound(key, expanded);
    std::string cached = kCacheFolder + expanded;
    return PictureExists(cached) ? LoadFound(key, cached) : -1;
  }

  std::string file = expanded.substr(3);
  if (!platform::paths::IsContainedName(file)) {
    messaging::WriteLog("refused picture name outside the cache: %s\n", file.c_str());
    return -1;
  }
  std::string cached = kCacheFolder + file;
  if (known_package != -1 || PictureExists(cached)) {
    for (int i = 0; i < pictureCount; ++i) {
      if (expanded == pictures[i].reference) std::memset(pictures[i].pageMask, 0, 128);
    }
    return known_package != -1 ? known_package : LoadFound(key, cached);
  }

  bool known = false;
  for (int i = 0; i < pictureCount; ++i) {
    if (expanded != pictures[i].reference) continue;
    known = true;
    MarkWaitingPage(&pictures[i], current);
  }
  if (known) return -1;

  if (pictureCount == pictureCapacity) {
    pictureCapacity += kPictureGrowth;
    pictures = static_cast<RemotePicture*>(
        _ExRealloc(pictures, pictureCapacity * static_cast<int>(sizeof(RemotePicture))));
  }
  int index = pictureCount++;
  RemotePicture* entry = &pictures[index];
  std::memset(entry, 0, sizeof *entry);
  CopyText(entry->reference, sizeof entry->reference, expanded);
  CopyText(entry->cacheName, sizeof entry->cacheName, file);
  // The page that asks first waits for the picture as well, or nothing would rebuild it.
  MarkWaitingPage(entry, current);

  messaging::CommandList list;
  list.server[0] = expanded[0];
  list.server[1] = expanded[1];
  list.server[2] = 0;
  list.AddCommand("get");
  list.AddArgument(file.c_str(), static_cast<int>(file.size()) + 1);
  list.AddArgument(file.c_str(), static_cast<int>(file.size()) + 1);
  char text[kPictureRequestSize];
  int needed = list.WriteText(nullptr, 0);
  if (needed >= 0 && needed <= kPictureRequestSize && list.WriteText(text, sizeof text) >= 0) {
    int id = RouteRequest(this, text, false);
    pictures[index].requestId = id;  // routing may have grown the list: index, not pointer
  }
  return -1;
}

}  // namespace sxpbrowser
