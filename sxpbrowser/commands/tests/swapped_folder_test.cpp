// Another program on the machine swaps a cache folder for a link to an outside folder and back,
// as fast as it can, while answers deliver files into it and requests attach a file from it:
// nothing outside is read, sent or written, whatever moment each lands in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/testing.h"
#include "sxpbrowser/commands/run_command.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"

namespace sxpbrowser::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::TreeListing;
using platform::testing::WriteBytes;

TEST_F(CommandsTest, AFolderSwappedForALinkGetsNothingReadOrWrittenOutside) {
  platform::testing::TempDir outside;
  WriteBytes(outside / "x.txt", "OUTSIDE");
  WriteBytes(Cache("sub/x.txt"), "inside");
  fs::create_directory_symlink(outside.path(), Cache("swap"));
  const auto before = TreeListing(outside.path());
  ZepPage* page = OpenPage("s");
  std::snprintf(page->GetOrAddVariable("%f", 64), 64, "%s", "Internet\\Cash\\sub\\x.txt");

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      if (::renameat2(AT_FDCWD, Cache("sub").c_str(), AT_FDCWD, Cache("swap").c_str(),
                      RENAME_EXCHANGE) == 0) {
        ++swaps;
      }
    }
  });
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "f" + std::to_string(i % 5) + ".txt";
    RunCommand(page->browser, "TW|up&<@%f>");
    Answer(("TW|LW_cfile&delivered&sub\\5C" + name + "&25").c_str());
    Answer(("TW|LW_xcfile&sub\\5Cdeep\\5C" + name + "&7&delivered&25").c_str());
  }
  stop = true;
  swapper.join();

  EXPECT_GT(swaps.load(), 0);
  int attached = 0;
  for (const std::string& request : Server().requests) {
    EXPECT_EQ(request.find("OUTSIDE"), std::string::npos);
    if (request.find("inside") != std::string::npos) ++attached;
  }
  EXPECT_GT(attached, 0);
  EXPECT_EQ(TreeListing(outside.path()), before);
}

}  // namespace
}  // namespace sxpbrowser::testing
