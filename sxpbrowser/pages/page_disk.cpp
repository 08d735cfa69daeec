#include "sxpbrowser/pages/page_disk.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "messaging/debug_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/cache_files.h"
#include "sxpbrowser/pages/cache_index.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/transfers/downloads.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kDefaultQuotaMiB = 256;
// A file or folder takes whole blocks of the disk, an empty one included: counting by blocks
// keeps answers of many small or empty files within the quota too, as their number is then
// bounded by it.
constexpr std::uint64_t kBlock = 4096;

enum class Area {
  Outside,  // not the browser's to count: the game's own files, the fixed folders themselves
  Cache,    // cache files, downloads and the error log: within the quota, least used go first
  Cookies,  // cookie files: within a bound of their own, never removed to make room
};

// What the browser wrote under one game folder's "Internet\".
struct Disk {
  fs::path game;                                                  // the game folder this is of
  std::string cache_root, cookie_root, download_root, error_log;  // keys; empty when unknown
  CacheIndex cache;
  CacheIndex cookies;                       // cookie files and sub-folders, a block each at least
  std::unordered_set<std::string> folders;  // sub-folders of the cache area, a block each

  std::uint64_t FolderBytes() const { return folders.size() * kBlock; }
};
std::optional<Disk> g_disk;

// How a path is known here: absolute and without "." or ".." parts, as the writers resolve it.
std::string Key(const fs::path& path) {
  return fs::absolute(path).lexically_normal().string();
}
std::string KeyOf(const std::optional<fs::path>& path) {
  return path ? Key(*path) : std::string();
}

// True when `key` lies inside the folder `root` (not the folder itself).
bool Within(const std::string& key, const std::string& root) {
  return !root.empty() && key.size() > root.size() && key.compare(0, root.size(), root) == 0 &&
         key[root.size()] == '/';
}

Area AreaOf(const Disk& disk, const std::string& key) {
  if (Within(key, disk.cookie_root)) return Area::Cookies;
  if (key == disk.cookie_root) return Area::Outside;
  if (Within(key, disk.cache_root) || Within(key, disk.download_root) ||
      (!disk.error_log.empty() && key == disk.error_log)) {
    return Area::Cache;
  }
  return Area::Outside;
}

// What a file of `size` bytes takes on the disk.
std::uint64_t Footprint(std::uint64_t size) {
  return std::max<std::uint64_t>(1, (size + kBlock - 1) / kBlock) * kBlock;
}

std::uint64_t SizeOf(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// The files found in the cache area, to be recorded in the order they were last written.
using Found = std::vector<std::tuple<fs::file_time_type, std::string, std::uint64_t>>;

// Lists the regular files and sub-folders under `root` (links are not followed, nor counted);
// the cookie folder's are recorded apart.
void List(Disk& disk, const std::string& root, Found& found) {
  std::error_code error;
  if (root.empty() || !fs::is_directory(fs::symlink_status(root, error))) return;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    const std::string key = Key(it->path());
    const bool cookie = AreaOf(disk, key) == Area::Cookies;
    if (fs::is_directory(status)) {
      if (key == disk.cookie_root) continue;
      if (cookie) {
        disk.cookies.Put(key, kBlock);
      } else {
        disk.folders.insert(key);
      }
    } else if (fs::is_regular_file(status)) {
      const std::uint64_t footprint = Footprint(SizeOf(it->path()));
      if (cookie) {
        disk.cookies.Put(key, footprint);
      } else {
        found.emplace_back(it->last_write_time(status_error), key, footprint);
      }
    }
  }
}

Disk Listed(const fs::path& game) {
  Disk disk;
  disk.game = game;
  disk.cache_root = KeyOf(CacheFolder());
  disk.cookie_root = KeyOf(CookieFolder());
  disk.download_root = KeyOf(DownloadFolder());
  disk.error_log = KeyOf(ErrorLogPath());
  Found found;
  List(disk, disk.cache_root, found);
  List(disk, disk.download_root, found);
  std::error_code error;
  if (!disk.error_log.empty() && fs::is_regular_file(fs::symlink_status(disk.error_log, error))) {
    found.emplace_back(fs::last_write_time(disk.error_log, error), disk.error_log,
                       Footprint(SizeOf(disk.error_log)));
  }
  std::sort(found.begin(), found.end());
  for (const auto& [time, key, footprint] : found) disk.cache.Put(key, footprint);
  return disk;
}

// The record of the current game folder, listed from the disk the first time it is asked for.
Disk& Current() {
  const fs::path game = GameFolder();
  if (!g_disk || g_disk->game != game) g_disk = Listed(game);
  return *g_disk;
}

// The files no eviction may remove now: the one being written, the back sources of the open
// pages and the downloads still being written.
std::unordered_set<std::string> InUse(const std::string& target) {
  std::unordered_set<std::string> keys{target};
  for (const Browser& browser : g_Browsers) {
    for (int i = 0; i < browser.pageCount; ++i) {
      const ZepPage* page = browser.pages[i];
      if (page == nullptr || page->backFile[0] == '\0') continue;
      if (auto path = PathInside("", page->backFile)) keys.insert(Key(*path));
    }
  }
  for (const fs::path& open : OpenDownloadFiles()) keys.insert(Key(open));
  return keys;
}

// Removes the cache file `key`, and the sub-folders it leaves empty unless `target` lies in them.
// Removed beneath the game folder, as every page write is: a folder of the cache that another
// program swapped for a link leads nowhere.
void Evict(Disk& disk, const std::string& key, const std::string& target) {
  const platform::paths::InsidePath file(disk.game, key);
  platform::Status removed = platform::Ok();
  if (!platform::paths::RemoveKnown(file, [&] {
        removed = platform::files::RemoveEntry(file);
        return removed.ok();
      })) {
    messaging::WriteLog("cache file not removed: %s: %s\n", key.c_str(), removed.error().c_str());
  }
  // Forgotten even when it stays: it would otherwise be chosen again and again.
  disk.cache.Remove(key);
  for (platform::paths::InsidePath folder = file.Holder();
       disk.folders.count(folder.string()) != 0 && !Within(target, folder.string());
       folder = folder.Holder()) {
    if (!platform::paths::RemoveKnown(folder,
                                      [&] { return platform::files::RemoveEntry(folder).ok(); }))
      break;
    disk.folders.erase(folder.string());
  }
}

// Makes the cache's use, with `key` growing from `old_size` to `new_size` (footprints), fit the
// quota by removing the least recently used files; false, logged, when it cannot.
bool MakeRoom(Disk& disk, const std::string& key, std::uint64_t old_size, std::uint64_t new_size) {
  const std::uint64_t quota = PageDiskQuota();
  auto used = [&] { return disk.cache.bytes() + disk.FolderBytes() - old_size + new_size; };
  if (used() <= quota) return true;
  const std::unordered_set<std::string> in_use = InUse(key);
  // A write that cannot fit beside the files in use removes nothing. (The folders the files
  // leave empty go with them, so they are not counted here.)
  std::uint64_t kept = new_size;
  for (const std::string& other : in_use) {
    if (other != key) kept += disk.cache.FootprintOf(other);
  }
  int evicted = 0;
  while (kept <= quota && used() > quota) {
    auto victim =
        disk.cache.LeastRecent([&](const std::string& file) { return in_use.count(file) != 0; });
    if (!victim) break;
    Evict(disk, *victim, key);
    ++evicted;
  }
  if (evicted > 0) {
    messaging::WriteLog("made room for %s: %d least recently used cache files removed\n",
                        key.c_str(), evicted);
  }
  if (used() <= quota) return true;
  messaging::WriteLog("refused writing %s: the pages' disk quota of %llu MiB is used up\n",
                      key.c_str(), static_cast<unsigned long long>(quota / kMiB));
  return false;
}

// True when `path` may take `new_size` bytes on the disk (its footprint), the cache having made
// room for it; the record then holds it at that size, used just now.
bool Reserve(const fs::path& path, std::uint64_t new_size) {
  Disk& disk = Current();
  const std::string key = Key(path);
  switch (AreaOf(disk, key)) {
    case Area::Outside:
      return true;
    case Area::Cookies: {
      const std::uint64_t old_size = disk.cookies.FootprintOf(key);
      const std::size_t files = disk.cookies.files() + (disk.cookies.Holds(key) ? 0 : 1);
      if (files > kMaxCookieFiles || disk.cookies.bytes() - old_size + new_size > kMaxCookieBytes) {
        messaging::WriteLog("refused writing %s: the cookies' bound of %zu files and %llu MiB\n",
                            key.c_str(), kMaxCookieFiles,
                            static_cast<unsigned long long>(kMaxCookieBytes / kMiB));
        return false;
      }
      disk.cookies.Put(key, new_size);
      return true;
    }
    case Area::Cache:
      if (!MakeRoom(disk, key, disk.cache.FootprintOf(key), new_size)) return false;
      disk.cache.Put(key, new_size);
      return true;
  }
  return false;
}

// The record that counts `key`; nullptr for a file outside the browser's areas.
CacheIndex* IndexOf(Disk& disk, const std::string& key) {
  switch (AreaOf(disk, key)) {
    case Area::Outside:
      return nullptr;
    case Area::Cookies:
      return &disk.cookies;
    case Area::Cache:
      return &disk.cache;
  }
  return nullptr;
}

// Takes the record of the file at `path` from the disk again, after a change that failed.
void Recount(const fs::path& path) {
  const std::string key = Key(path);
  CacheIndex* index = IndexOf(Current(), key);
  if (index == nullptr) return;
  std::error_code error;
  if (fs::is_regular_file(fs::symlink_status(path, error))) {
    index->Put(key, Footprint(SizeOf(path)));
  } else {
    index->Remove(key);
  }
}

// The number a quota setting gives, or nullopt when it is not a whole number of MiB from 1 up.
std::optional<std::uint64_t> QuotaMiB(const char* setting) {
  std::uint64_t mib = 0;
  if (*setting == '\0') return std::nullopt;
  for (const char* at = setting; *at != '\0'; ++at) {
    if (!std::isdigit(static_cast<unsigned char>(*at))) return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(*at - '0');
    if (mib > (UINT64_MAX / kMiB - digit) / 10) return std::nullopt;
    mib = mib * 10 + digit;
  }
  if (mib == 0) return std::nullopt;
  return mib;
}

// Writes within the quota, each new name made known to the kept listing of its folder
// (platform/paths.h), so that a run of new files in one folder lists it once, not once each.
bool WriteWithin(const platform::paths::InsidePath& path, std::string_view bytes, fs::perms mode,
                 platform::files::Durability durability) {
  if (!Reserve(path, Footprint(bytes.size()))) return false;
  if (platform::paths::CreateKnown(path, [&] {
        return platform::files::WriteFileAtomic(path, bytes, mode, durability).ok();
      })) {
    return true;
  }
  Recount(path);
  return false;
}

}  // namespace

std::uint64_t PageDiskQuota() {
  const char* setting = std::getenv("CASTELLAN_PAGE_DISK_MB");
  if (setting == nullptr) return kDefaultQuotaMiB * kMiB;
  if (const auto mib = QuotaMiB(setting)) return *mib * kMiB;
  // Said once for each text, not at every write.
  static std::optional<std::string> reported;
  if (reported != setting) {
    reported = setting;
    std::fprintf(stderr,
                 "CASTELLAN_PAGE_DISK_MB=\"%.64s\" is not a whole number of MiB from 1 up; the "
                 "pages' disk quota stays at %llu MiB\n",
                 setting, static_cast<unsigned long long>(kDefaultQuotaMiB));
  }
  return kDefaultQuotaMiB * kMiB;
}

bool WriteForPage(const platform::paths::InsidePath& path, std::string_view bytes, fs::perms mode) {
  return WriteWithin(path, bytes, mode, platform::files::Durability::kFlushed);
}

bool WriteRefetchableForPage(const platform::paths::InsidePath& path, std::string_view bytes) {
  return WriteWithin(path, bytes, kPageFileMode, platform::files::Durability::kRefetchable);
}

bool MakeFoldersForPage(const platform::paths::InsidePath& folder) {
  std::vector<platform::paths::InsidePath> missing;  // the deepest first
  std::error_code error;
  for (platform::paths::InsidePath at = folder; !fs::exists(at, error); at = at.Holder()) {
    if (at == at.Holder()) break;
    missing.push_back(at);
  }
  if (missing.empty()) return fs::is_directory(folder, error);
  Disk& disk = Current();
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    const std::string key = Key(*at);
    const Area area = AreaOf(disk, key);
    if (area == Area::Cookies && !Reserve(*at, kBlock)) return false;
    // A folder is not a file the cache can remove: its block is room no eviction gives back
    // until the files under it go.
    if (area == Area::Cache && !MakeRoom(disk, Key(folder), 0, kBlock)) return false;
    const bool made =
        platform::paths::CreateKnown(*at, [&] { return platform::files::MakeFolder(*at).ok(); });
    if (!made) {
      if (area == Area::Cookies) disk.cookies.Remove(key);
      return false;
    }
    if (area == Area::Cache) disk.folders.insert(key);
  }
  return true;
}

bool AppendForPage(const platform::paths::InsidePath& path, std::string_view bytes) {
  if (!Reserve(path, Footprint(SizeOf(path) + bytes.size()))) return false;
  if (platform::paths::CreateKnown(path,
                                   [&] { return platform::files::AppendFile(path, bytes).ok(); })) {
    return true;
  }
  Recount(path);
  return false;
}

bool RemoveForPage(const platform::paths::InsidePath& path) {
  if (!platform::paths::RemoveKnown(path, [&] { return platform::files::RemoveEntry(path).ok(); }))
    return false;
  // Gone: nothing to look at again.
  const std::string key = Key(path);
  if (CacheIndex* index = IndexOf(Current(), key)) index->Remove(key);
  return true;
}

bool RenameForPage(const platform::paths::InsidePath& from, const platform::paths::InsidePath& to) {
  if (!platform::files::Rename(from, to).ok()) return false;
  Recount(from);
  Recount(to);
  return true;
}

void NoteUseForPage(const fs::path& path) {
  Current().cache.Touch(Key(path));
}

}  // namespace sxpbrowser
