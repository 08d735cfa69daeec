#include "sxpbrowser/pages/page_disk.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "messaging/debug_log.h"
#include "platform/files.h"
#include "sxpbrowser/commands/cache_names.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kDefaultQuotaMiB = 256;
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

std::uint64_t CountFolder(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code size_error;
    if (it->is_regular_file(size_error)) {
      const auto size = it->file_size(size_error);
      if (!size_error) bytes += size;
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

std::uint64_t SizeOf(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// True when the folder can take `path` growing from `old_size` to `new_size`; the count then
// holds the new size.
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

bool WriteForPage(const fs::path& path, std::string_view bytes, fs::perms mode) {
  const std::uint64_t old_size = SizeOf(path);
  if (!Reserve(path, old_size, bytes.size())) return false;
  if (platform::files::WriteFileAtomic(path, bytes, mode).ok()) return true;
  g_use.reset();  // what is on disk now is not known: count again
  return false;
}

bool AppendForPage(const fs::path& path, std::string_view bytes) {
  const std::uint64_t old_size = SizeOf(path);
  if (!Reserve(path, old_size, old_size + bytes.size())) return false;
  if (platform::files::AppendFile(path, bytes).ok()) return true;
  g_use.reset();
  return false;
}

}  // namespace sxpbrowser
