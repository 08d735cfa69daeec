#include "sxpbrowser/commands/cache_names.h"

#include <cctype>
#include <cstring>

#include "messaging/debug_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/lw_commands.h"

namespace sxpbrowser {
namespace {

constexpr char kInternetFolder[] = "Internet";
constexpr char kCacheFolder[] = "Internet\\Cash";

}  // namespace

std::optional<std::filesystem::path> PathInside(const char* folder, const char* name) {
  std::optional<std::filesystem::path> path;
  if (IsRelativeCacheName(name)) {
    path = platform::paths::ResolveInside(platform::paths::ToHostPath(folder), name);
  }
  if (!path) messaging::WriteLog("refused file name outside %s: %s\n", folder, name);
  return path;
}

std::optional<std::filesystem::path> CachePath(const char* name) {
  return PathInside(kCacheFolder, name);
}

std::optional<std::filesystem::path> PageFilePath(const char* name) {
  const std::size_t prefix = sizeof kInternetFolder - 1;
  bool inside = std::strlen(name) > prefix && (name[prefix] == '\\' || name[prefix] == '/');
  for (std::size_t i = 0; inside && i < prefix; ++i) {
    inside = std::tolower(static_cast<unsigned char>(name[i])) ==
             std::tolower(static_cast<unsigned char>(kInternetFolder[i]));
  }
  if (!inside) {
    messaging::WriteLog("refused file name outside %s: %s\n", kInternetFolder, name);
    return std::nullopt;
  }
  return PathInside(kInternetFolder, name + prefix + 1);
}

std::optional<std::string> ReadWhole(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  auto bytes = platform::files::ReadFile(*path);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace sxpbrowser
