// A game folder for targets that run commands from outside (pages, answers, update packages),
// laid out so that a file written outside it is seen after each input:
//
//   <temp>/castellan-fuzz-<name>-<pid>/   the watched parent (<temp>: /dev/shm where there is one)
//     root/                               the fake root (CASTELLAN_ROOT)
//     outer/inner/game/                   the game folder, the current folder
//
// A name that climbs one, two or three folders out of the game folder lands in the parent's
// tree; a Windows path with a drive lands in the fake root; and a game folder taken from the
// program's own place lands beside the program. CheckNothingEscaped looks at just those places,
// so it is cheap enough to run after every input; it never scans the disk.
//
// One per process, made in LLVMFuzzerInitialize; everything is removed at exit.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace fuzz {

class ContainedGame {
 public:
  // Makes the folders, enters the game folder and points CASTELLAN_ROOT at the fake root.
  explicit ContainedGame(std::string_view name);
  ContainedGame(const ContainedGame&) = delete;
  ContainedGame& operator=(const ContainedGame&) = delete;

  const std::filesystem::path& game() const { return game_; }

  // Aborts, naming what it found, when anything new lies in the parent's tree outside the game
  // folder and the fake root, at the top of the fake root beyond what the platform keeps there
  // (the user's key, the registry, locks), or beside the running program.
  void CheckNothingEscaped() const;

 private:
  std::set<std::string> Outside() const;

  std::filesystem::path parent_;
  std::filesystem::path root_;
  std::filesystem::path game_;
  std::filesystem::path program_folder_;
  std::set<std::string> outside_before_;
};

}  // namespace fuzz
