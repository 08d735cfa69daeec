// Test fixture of the LW commands: a fresh current folder with "Internet\Cash", the library's
// router over a loader that serves one in-process "TW" server, and browser 2 with page "25"
// when a test asks for it. The server records the binary bytes of every request and hands out
// scripted answers. Every test ends with the browsers closed and the router gone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "platform/testing.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace sxpbrowser::testing {

struct FakeServer {
  std::vector<std::string> requests;             // binary bytes of each request
  std::map<unsigned long, std::string> answers;  // ready answers by server id
  std::vector<unsigned long> closed;
  unsigned long next_id = 1;
  int polls = 0;  // GetRequestResult calls
};
FakeServer& Server();

class OneServerLoader final : public platform::dynlib::Loader {
 public:
  platform::Result<platform::dynlib::Module> Load(std::string_view file_name) override;
  void* Find(platform::dynlib::Module module, std::string_view name) override;
  void Free(platform::dynlib::Module) override {}
};

// The binary form of a command-list text.
std::string Binary(const char* text);

class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest();
  ~CommandsTest() override;

  // Browser 2 with its first page "25", made by an outgoing LW_new; the page has `source`.
  ZepPage* OpenPage(const char* source = nullptr);
  // Scripts the answer to the next request the server takes, then routes `request` and runs
  // one answer pass.
  void Answer(const char* answerText, const char* request = "TW|get");
  std::filesystem::path Cache(const char* name) const { return dir_ / "Internet" / "Cash" / name; }
  std::string Source(const ZepPage* page) const { return page->source ? page->source : ""; }

  platform::testing::TempDir dir_;
  sxpbrowser::testing::ScopedGameFolder cwd_{dir_.path()};
  OneServerLoader loader_;
  Browser* browser_ = nullptr;
  long blocks_at_start_ = 0;
};

}  // namespace sxpbrowser::testing
