#include "sxpbrowser/commands/cache_names.h"

#include <cctype>
#include <cstring>
#include <system_error>

#include "messaging/debug_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/lw_commands.h"

namespace sxpbrowser {
namespace {

constexpr char kInternetFolder[] = "Internet";
constexpr char kCacheFolder[] = "Internet\\Cash";

}  // namespace

std::filesystem::path GameFolder() {
  std::error_code error;
  return std::filesystem::current_path(error);  // empty on error: nothing resolves then
}

std::optional<std::filesystem::path> PathInside(std::string_view folder, std::string_view name) {
  std::optional<std::filesystem::path> path;
  const std::filesystem::path game = GameFolder();
  if (IsRelativeCacheName(std::string(name).c_str())) {
    auto real_folder =
        folder.empty() ? std::optional(game) : platform::paths::ResolveInside(game, folder);
    if (real_folder) path = platform::paths::ResolveInside(*real_folder, name);
  }
  if (!path) {
    messaging::WriteLog("refused file name outside %.*s: %.*s\n", static_cast<int>(folder.size()),
                        folder.data(), static_cast<int>(name.size()), name.data());
  }
  return path;
}

std::optional<std::filesystem::path> CachePath(std::string_view name) {
  return PathInside(kCacheFolder, name);
}

std::optional<std::filesystem::path> CacheFolder() {
  return PathInside("", kCacheFolder);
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
