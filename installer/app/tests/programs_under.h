// For the tests that run the real programs on a fake root: the processes that run a program
// lying under the root, or work in a folder there, and waiting until they have ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace installer {

inline std::vector<pid_t> ProgramsUnder(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  const std::string prefix = root.native() + "/";
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    for (const char* link : {"exe", "cwd"}) {
      std::error_code unreadable;
      const fs::path target = fs::read_symlink(entry.path() / link, unreadable);
      if (!unreadable && target.native().starts_with(prefix)) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

// One look at the process list can miss a program that starts another and ends meanwhile (the
// list is read one process at a time): the programs count as ended only once many looks in a
// row, over a quarter of a second, have found none.
inline bool WaitUntilEnded(const std::filesystem::path& root) {
  constexpr int kQuietLooks = 25;
  int quiet = 0;
  for (int i = 0; i < 12000 && quiet < kQuietLooks; ++i) {
    quiet = ProgramsUnder(root).empty() ? quiet + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return quiet >= kQuietLooks;
}

}  // namespace installer
