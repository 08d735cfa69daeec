// Test fixture of the browser core: a fresh current folder, the engine host stand-in, and the
// library's router over a loader that serves in-process "TW" and "VS" servers and records
// what the library loads. Every test ends with the eight browsers closed and the router gone.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "outside/engine_host/engine_host.h"
#include "platform/dynlib.h"
#include "platform/testing.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace sxpbrowser {
struct ZepPage;
}

namespace sxpbrowser::testing {

// One in-process request server: the text form of every request it took, its Process calls,
// and answers to hand out as ready.
struct FakeServer {
  std::vector<std::string> requests;
  int processCalls = 0;
  std::vector<unsigned long> closed;
};

class FakeLoader final : public platform::dynlib::Loader {
 public:
  FakeLoader();
  platform::Result<platform::dynlib::Module> Load(std::string_view file_name) override;
  void* Find(platform::dynlib::Module module, std::string_view name) override;
  void Free(platform::dynlib::Module module) override;

  std::vector<std::string> loads;              // file names, in order
  std::vector<std::string> finds;              // entry names as asked
  std::vector<std::string> frees;              // file names, in order
  std::map<std::string, std::string> modules;  // by file name: the prefix it serves
};

FakeServer& Server(const std::string& prefix);  // "TW" or "VS"

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Gives `page` `text` as its source and polls it twice: the first poll loads it, the second
  // parses it.
  static void LoadAndParse(ZepPage* page, const std::string& text);

  platform::testing::TempDir folder_;
  sxpbrowser::testing::ScopedGameFolder cwd_{folder_.path()};
  platform::testing::ScopedEnv root_{"CASTELLAN_ROOT", (folder_.path() / "root").string()};
  FakeLoader loader_;
  long blocks_at_start_ = 0;
};

}  // namespace sxpbrowser::testing
