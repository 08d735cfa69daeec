/*
 * Matches folders by what they are on disk, not by spelling, and returns a match in the caller's
 * spelling. The running program's form applies that rule to the process's folders and keeps the
 * last answer under a mutex.
 */
#include "host/game_folder.h"

#include <mutex>
#include <system_error>

#include "platform/paths.h"
#include "platform/process.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr char kDataFolder[] = "Data";

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return !a.empty() && !b.empty() && fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

fs::path GameFolderFor(const fs::path& own_folder, const fs::path& current) {
  if (own_folder.empty()) return {};
  if (SameFolder(current, own_folder)) return current;
  const auto data = platform::paths::ResolveInside(own_folder, kDataFolder);
  std::error_code ec;
  if (data && fs::is_directory(*data, ec) && SameFolder(current, *data)) return current;
  return own_folder;
}

fs::path RunningGameFolder() {
  static std::mutex mutex;
  static fs::path asked_in;  // the current folder the answer below was given for
  static fs::path answer;
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  std::lock_guard lock(mutex);
  // An empty asked_in means nothing is kept yet. A failed current_path leaves it empty too, so the
  // next call works the answer out again.
  if (asked_in.empty() || current != asked_in) {
    answer = GameFolderFor(platform::process::OwnFolder(), current);
    asked_in = current;
  }
  return answer;
}

}  // namespace host
