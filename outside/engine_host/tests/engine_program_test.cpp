// The engine program run as a process: options, browser calls, screenshots and its window.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;

// A game folder of its own: the engine, the host library and, when asked, the fake browser
// under the browser's file name. The fake root is private to the test too.
class EngineProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = platform::process::OwnFolder();
    for (const char* file : {"engine.exe", "libengine_host.so"}) {
      fs::copy_file(bin / file, game_ / file);
    }
  }

  void AddBrowser() {
    fs::copy_file(platform::process::OwnFolder() / "fake_sxpbrowser.so", game_ / "sxpbrowser.dll");
  }

  int Run(const std::vector<std::string>& arguments) {
    auto child = platform::process::Start(game_ / "engine.exe", arguments, {game_.path()});
    EXPECT_TRUE(child) << (child ? "" : child.error());
    return child ? child->Wait() : -1;
  }

  platform::testing::TempDir game_;
  platform::testing::TempDir root_;
  platform::testing::ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
  platform::testing::ScopedEnv display_{"CASTELLAN_DISPLAY", "headless"};
};

TEST_F(EngineProgramTest, RunsHeadlessWithoutTheBrowserAndSavesTheLastFrame) {
  ASSERT_EQ(Run({"--frames", "3", "--screenshot", (game_ / "x.png").string()}), 0);
  auto shot = platform::display::LoadPng(game_ / "x.png");
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->width(), 1024);
  EXPECT_EQ(shot->height(), 768);
}

TEST_F(EngineProgramTest, DrivesTheBrowserFrameByFrameWithScriptedClicks) {
  AddBrowser();
  ASSERT_EQ(Run({"--frames", "4", "--open", "TW|open&start.zep", "--click", "101,102@2"}), 0);
  EXPECT_EQ(ReadBytes(game_ / "browser.log"),
            "InitSXP\n"
            "RunSXP 0 TW|open&start.zep 0 0 1023 767\n"
            "ProcessSXP 0 with host dialogs 1\n"
            "click in frame 2\n"
            "unloaded after 4 frames\n");
}

TEST_F(EngineProgramTest, RejectsBadArguments) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--click", "1,2"}, std::vector<std::string>{"--frames", "x"},
        std::vector<std::string>{"--open"}, std::vector<std::string>{"--colour", "red"}}) {
    EXPECT_EQ(Run(arguments), 2) << arguments[0];
  }
}

// Polls (bounded) until the engine window's presence is `wanted`.
bool WindowBecomes(bool wanted) {
  for (int i = 0; i < 500; ++i) {
    if (platform::windows::FindWindow("Olm_KERNEL", "Tarnwell engine") == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(EngineProgramTest, WindowIsFindableWhileTheEngineRunsAndGoneWhenItIsKilled) {
  EXPECT_FALSE(platform::windows::FindWindow("Olm_KERNEL", "Tarnwell engine"));
  auto child = platform::process::Start(game_ / "engine.exe", {}, {game_.path()});
  ASSERT_TRUE(child);
  EXPECT_TRUE(WindowBecomes(true));
  ::kill(child->pid(), SIGKILL);
  child->Wait();
  EXPECT_FALSE(platform::windows::FindWindow("Olm_KERNEL", "Tarnwell engine"));
  EXPECT_FALSE(platform::windows::FindWindow("Olm_KERNEL", "Tarnwell"));  // both texts exact
}

// A session's end arrives as SIGTERM: the engine ends as on a closed window, normally, with its
// last frame saved, however many frames it would otherwise have run.
TEST_F(EngineProgramTest, SigtermEndsItNormallyWithItsLastFrame) {
  const fs::path shot = game_ / "last.png";
  auto child = platform::process::Start(game_ / "engine.exe", {"--screenshot", shot.string()},
                                        {game_.path()});
  ASSERT_TRUE(child) << child.error();
  bool open = false;
  for (int i = 0; i < 12 && !open; ++i) open = WindowBecomes(true);  // up to a minute
  ASSERT_TRUE(open);
  ::kill(child->pid(), SIGTERM);
  std::optional<int> status;
  for (int i = 0; i < 6000 && !status; ++i) {  // up to a minute
    status = child->TryWait();
    if (!status) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!status) {
    ::kill(child->pid(), SIGKILL);
    child->Wait();
  }
  ASSERT_TRUE(status) << "the engine did not end on SIGTERM";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(EngineProgramTest, WindowIsGoneAfterANormalEnd) {
  ASSERT_EQ(Run({"--frames", "2"}), 0);
  EXPECT_FALSE(platform::windows::FindWindow("Olm_KERNEL", "Tarnwell engine"));
}

}  // namespace
