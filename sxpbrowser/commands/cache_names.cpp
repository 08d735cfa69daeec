/*
 * Turns file names from pages and commands into paths beneath the game folder. Each lookup ends in
 * NameInside, which applies the cache-name rule, resolves the name against an already resolved
 * folder and logs a refusal. PathInside finds that folder first, while the CachePath overload that
 * takes a folder skips this step for callers that hold one.
 */
#include "sxpbrowser/commands/cache_names.h"

#include <system_error>
#include <utility>

#include "host/game_folder.h"
#include "messaging/debug_log.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/lw_commands.h"

namespace sxpbrowser {
namespace {

constexpr char kCacheFolder[] = "Internet\\Cash";

std::filesystem::path& TestGameFolder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

std::filesystem::path GameFolder() {
  // Empty when the program's file cannot be told: nothing resolves then.
  return TestGameFolder().empty() ? host::RunningGameFolder() : TestGameFolder();
}

std::filesystem::path SetGameFolderForTesting(const std::filesystem::path& folder) {
  // Returns the previous folder, so a test can put it back afterwards.
  return std::exchange(TestGameFolder(), folder);
}

namespace {

// `name` under `real_folder`, the folder `folder` names (nullopt when it has none), or logged.
std::optional<platform::paths::InsidePath> NameInside(
    std::string_view folder, const std::optional<platform::paths::InsidePath>& real_folder,
    std::string_view name) {
  std::optional<platform::paths::InsidePath> path;
  // The folder is tested first; without one, the name counts as refused whatever it says.
  if (real_folder && IsRelativeCacheName(std::string(name).c_str())) {
    path = platform::paths::ResolveInside(*real_folder, name);
  }
  if (!path) {
    messaging::WriteLog("refused file name outside %.*s: %.*s\n", static_cast<int>(folder.size()),
                        folder.data(), static_cast<int>(name.size()), name.data());
  }
  return path;
}

}  // namespace

std::optional<platform::paths::InsidePath> PathInside(std::string_view folder,
                                                      std::string_view name) {
  const std::filesystem::path game = GameFolder();
  std::optional<platform::paths::InsidePath> real_folder;
  // The folder is looked up only for a name it may hold.
  if (IsRelativeCacheName(std::string(name).c_str())) {
    // An empty folder means the game folder itself, which needs no resolving. When the rule fails,
    // real_folder stays empty and NameInside does the refusing and logging.
    real_folder = folder.empty() ? std::optional(platform::paths::InsidePath(game, game))
                                 : platform::paths::ResolveInside(game, folder);
  }
  return NameInside(folder, real_folder, name);
}

std::optional<platform::paths::InsidePath> CachePath(std::string_view name) {
  return PathInside(kCacheFolder, name);
}

std::optional<platform::paths::InsidePath> CachePath(
    const std::optional<platform::paths::InsidePath>& cache, std::string_view name) {
  return NameInside(kCacheFolder, cache, name);
}

std::optional<platform::paths::InsidePath> CacheFolder() {
  // The cache folder is treated as a name inside the game folder, so it passes the same checks as
  // a file.
  return PathInside("", kCacheFolder);
}

}  // namespace sxpbrowser
