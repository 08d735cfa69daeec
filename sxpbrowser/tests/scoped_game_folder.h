// For tests that run the browser inside their own program: a folder stands for the game folder
// (and is the current folder too, where the host stand-in's files resolve) for the object's life.
#pragma once

#include <filesystem>

#include "platform/testing.h"
#include "sxpbrowser/commands/cache_names.h"

namespace sxpbrowser::testing {

class ScopedGameFolder {
 public:
  explicit ScopedGameFolder(const std::filesystem::path& folder)
      : cwd_(folder), before_(SetGameFolderForTesting(std::filesystem::absolute(folder))) {}
  ~ScopedGameFolder() { SetGameFolderForTesting(before_); }
  ScopedGameFolder(const ScopedGameFolder&) = delete;
  ScopedGameFolder& operator=(const ScopedGameFolder&) = delete;

 private:
  platform::testing::ScopedCurrentDir cwd_;
  std::filesystem::path before_;  // the folder an enclosing scope set, restored at the end
};

}  // namespace sxpbrowser::testing
