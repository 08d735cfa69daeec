#include "fuzz/common/contained_game.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/process.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// What the platform layer itself keeps at the top of the fake root.
bool PlatformKeeps(const std::string& name) {
  return name == "protect.key" || name == "registry" || name == "locks";
}

fs::path g_parent;  // removed at exit

// Commands write their files whole and flushed to disk; on a memory file system that costs
// nothing, so inputs run many times faster.
fs::path TempBase() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

}  // namespace

ContainedGame::ContainedGame(std::string_view name)
    : parent_(TempBase() /
              ("castellan-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()))),
      root_(parent_ / "root"),
      game_(parent_ / "outer" / "inner" / "game"),
      program_folder_(platform::process::OwnFolder()) {
  std::error_code error;
  fs::remove_all(parent_, error);
  fs::create_directories(game_);
  fs::create_directories(root_);
  fs::current_path(game_);
  ::setenv("CASTELLAN_ROOT", root_.c_str(), 1);
  g_parent = parent_;
  std::atexit([] {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(g_parent, ignored);
  });
  outside_before_ = Outside();
}

// Every path outside the game folder that the check watches, each with where it was found.
std::set<std::string> ContainedGame::Outside() const {
  std::set<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(parent_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->path() == game_ || it->path() == root_) {
      it.disable_recursion_pending();
      continue;
    }
    found.insert("parent: " + it->path().lexically_relative(parent_).string());
  }
  for (const auto& entry : fs::directory_iterator(root_, error)) {
    const std::string name = entry.path().filename().string();
    if (!PlatformKeeps(name)) found.insert("fake root: " + name);
  }
  for (const auto& entry : fs::directory_iterator(program_folder_, error)) {
    found.insert("beside the program: " + entry.path().filename().string());
  }
  return found;
}

void ContainedGame::CheckNothingEscaped() const {
  const std::set<std::string> now = Outside();
  if (now == outside_before_) return;
  for (const std::string& path : now) {
    if (!outside_before_.contains(path))
      std::fprintf(stderr, "written outside the game folder: %s\n", path.c_str());
  }
  for (const std::string& path : outside_before_) {
    if (!now.contains(path))
      std::fprintf(stderr, "removed outside the game folder: %s\n", path.c_str());
  }
  std::abort();
}

}  // namespace fuzz
