#include "sxpbrowser/pages/page_disk.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "messaging/debug_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/cache_names.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kDefaultQuotaMiB = 256;
// A file or folder takes whole blocks of the disk, an empty one included: counting by blocks
// keeps answers of many small or empty files within the quota too, as their number is then
// bounded by it.
constexpr std::uint64_t kBlock = 4096;
// A refused write counts the folder again, but a page that keeps writing past the quota must not
// make every frame walk the folder.
constexpr auto kRecountPause = std::chrono::seconds(1);

struct Use {
  fs::path folder;          // the "Internet" folder counted
  std::uint64_t bytes = 0;  // sizes of its regular files
  std::chrono::steady_clock::time_point counted;
};
std::optional<Use> g_use;

fs::path InternetFolder() {
  return fs::absolute(GameFolder() / "Internet").lexically_normal();
}

// What a file of `size` bytes takes on the disk.
std::uint64_t Footprint(std::uint64_t size) {
  return std::max<std::uint64_t>(1, (size + kBlock - 1) / kBlock) * kBlock;
}

std::uint64_t CountFolder(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code size_error;
    if (it->is_regular_file(size_error)) {
      const auto size = it->file_size(size_error);
      if (!size_error) bytes += Footprint(size);
    } else if (it->is_directory(size_error)) {
      bytes += kBlock;
    }
  }
  return bytes;
}

Use& CountedUse() {
  const fs::path folder = InternetFolder();
  if (!g_use || g_use->folder != folder) {
    g_use = Use{folder, CountFolder(folder), std::chrono::steady_clock::now()};
  }
  return *g_use;
}

bool Inside(const fs::path& path, const fs::path& folder) {
  const auto relative = fs::absolute(path).lexically_normal().lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// What the file at `path` takes on the disk now; 0 when there is none.
std::uint64_t FootprintOf(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : Footprint(size);
}

std::uint64_t SizeOf(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// True when the folder can take `path` growing from `old_size` to `new_size` (its footprints);
// the count then holds the new size.
bool Reserve(const fs::path& path, std::uint64_t old_size, std::uint64_t new_size) {
  Use& use = CountedUse();
  if (!Inside(path, use.folder)) return true;
  const std::uint64_t quota = PageDiskQuota();
  auto fits = [&] { return use.bytes - std::min(use.bytes, old_size) + new_size <= quota; };
  if (!fits() && std::chrono::steady_clock::now() - use.counted >= kRecountPause) {
    use.bytes = CountFolder(use.folder);
    use.counted = std::chrono::steady_clock::now();
  }
  if (!fits()) {
    messaging::WriteLog("refused writing %s: the pages' disk quota of %llu MiB is used up\n",
                        path.c_str(), static_cast<unsigned long long>(quota / kMiB));
    return false;
  }
  use.bytes = use.bytes - std::min(use.bytes, old_size) + new_size;
  return true;
}

}  // namespace

std::uint64_t PageDiskQuota() {
  const char* setting = std::getenv("CASTELLAN_PAGE_DISK_MB");
  if (setting == nullptr || *setting == '\0') return kDefaultQuotaMiB * kMiB;
  char* end = nullptr;
  const unsigned long long mib = std::strtoull(setting, &end, 10);
  if (*end != '\0' || mib > (UINT64_MAX / kMiB)) return kDefaultQuotaMiB * kMiB;
  return mib * kMiB;
}

namespace {

// Writes within the quota, each new name made known to the kept listing of its folder
// (platform/paths.h), so that a run of new files in one folder lists it once, not once each.
bool WriteWithin(const platform::paths::InsidePath& path, std::string_view bytes, fs::perms mode,
                 platform::files::Durability durability) {
  if (!Reserve(path, FootprintOf(path), Footprint(bytes.size()))) return false;
  if (platform::paths::CreateKnown(path, [&] {
        return platform::files::WriteFileAtomic(path, bytes, mode, durability).ok();
      })) {
    return true;
  }
  g_use.reset();  // what is on disk now is not known: count again
  return false;
}

}  // namespace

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
  if (!Reserve(folder, 0, missing.size() * kBlock)) return false;
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    const bool made =
        platform::paths::CreateKnown(*at, [&] { return platform::files::MakeFolder(*at).ok(); });
    if (!made) {
      g_use.reset();
      return false;
    }
  }
  return true;
}

bool AppendForPage(const platform::paths::InsidePath& path, std::string_view bytes) {
  const std::uint64_t old_size = SizeOf(path);
  if (!Reserve(path, FootprintOf(path), Footprint(old_size + bytes.size()))) return false;
  if (platform::paths::CreateKnown(path,
                                   [&] { return platform::files::AppendFile(path, bytes).ok(); })) {
    return true;
  }
  g_use.reset();
  return false;
}

bool RemoveForPage(const platform::paths::InsidePath& path) {
  const std::uint64_t footprint = FootprintOf(path);
  if (!platform::paths::RemoveKnown(path, [&] { return platform::files::RemoveEntry(path).ok(); }))
    return false;
  if (g_use && Inside(path, g_use->folder)) g_use->bytes -= std::min(g_use->bytes, footprint);
  return true;
}

}  // namespace sxpbrowser
