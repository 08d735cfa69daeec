#include "sxpbrowser/commands/picked_files.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "messaging/debug_log.h"
#include "platform/drives.h"
#include "sxpbrowser/commands/cache_names.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxPicked = 64;  // the oldest is forgotten past this many
constexpr std::string_view kCachePrefix = "internet\\cash\\";

// "Internet\Cash\" (either separator, any case) at the start of `name`.
bool InCache(std::string_view name) {
  if (name.size() <= kCachePrefix.size()) return false;
  for (std::size_t i = 0; i < kCachePrefix.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    if (c != kCachePrefix[i] && !(kCachePrefix[i] == '\\' && c == '/')) return false;
  }
  return true;
}

std::vector<std::string>& Picked() {
  static std::vector<std::string> picked;
  return picked;
}

}  // namespace

void RememberPickedFile(std::string_view path) {
  std::vector<std::string>& picked = Picked();
  if (WasPicked(path)) return;
  if (picked.size() == kMaxPicked) picked.erase(picked.begin());
  picked.emplace_back(path);
}

bool WasPicked(std::string_view path) {
  const std::vector<std::string>& picked = Picked();
  return std::find(picked.begin(), picked.end(), path) != picked.end();
}

void ForgetPickedFiles() {
  Picked().clear();
}

std::optional<std::filesystem::path> AttachablePath(std::string_view name) {
  if (InCache(name)) return CachePath(name.substr(kCachePrefix.size()));
  if (WasPicked(name)) {
    if (auto path = platform::drives::DriveFolder(name)) return path;
  }
  messaging::WriteLog("refused attaching a file that is neither cached nor picked: %.*s\n",
                      static_cast<int>(name.size()), name.data());
  return std::nullopt;
}

}  // namespace sxpbrowser
