// The qelt program run headless with scripted input: it loads menuplug.dll, runs the screens
// and saves what it showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace {

namespace display = platform::display;
using platform::testing::ReadBytes;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Colours of the host's artwork.
constexpr display::Pixel kButton = 0x3A2E22;      // a menu button at rest
constexpr display::Pixel kButtonHot = 0x6E5428;   // under the mouse, or chosen
constexpr display::Pixel kBoxOutline = 0xB0A070;  // an input box's outline

class Qelt : public ::testing::Test {
 protected:
  // Runs qelt in the test's folder with `arguments`; its exit code.
  int Run(std::vector<std::string> arguments, const std::string& events = "") {
    if (!events.empty()) {
      WriteBytes(folder_ / "events.txt", events);
      arguments.push_back("--events");
      arguments.push_back((folder_ / "events.txt").string());
    }
    auto child = platform::process::Start(platform::process::OwnFolder() / "qelt", arguments,
                                          {.working_folder = folder_.path()});
    if (!child) {
      ADD_FAILURE() << child.error();
      return -1;
    }
    return child->Wait();
  }

  display::Framebuffer Picture(const std::string& name) {
    auto picture = display::LoadPng(folder_ / name);
    if (!picture) ADD_FAILURE() << picture.error();
    return picture ? std::move(*picture) : display::Framebuffer();
  }

  TempDir folder_;
};

// True when some pixel of the rectangle is nearly white: text drawn in the white font.
bool HasWhiteText(const display::Framebuffer& frame, int x, int y, int width, int height) {
  for (int row = y; row < y + height; ++row)
    for (int column = x; column < x + width; ++column) {
      display::Pixel p = frame.Get(column, row);
      if (display::Red(p) > 0xF0 && display::Green(p) > 0xF0 && display::Blue(p) > 0xF0)
        return true;
    }
  return false;
}

TEST_F(Qelt, ShowsTheMainMenuWithTheHintOfTheButtonUnderTheMouse) {
  ASSERT_EQ(
      Run({"--screen", "main", "--frames", "3", "--screenshot", (folder_ / "main.png").string()},
          "1 move 100 250\n"),
      0);
  display::Framebuffer frame = Picture("main.png");
  ASSERT_EQ(frame.width(), 1024);
  ASSERT_EQ(frame.height(), 768);
  EXPECT_EQ(frame.Get(80, 145), kButton);              // single player at (76, 140)
  EXPECT_EQ(frame.Get(80, 227), kButtonHot);           // multiplayer, under the mouse
  EXPECT_EQ(frame.Get(80, 145 + 82 * 5), kButton);     // exit
  EXPECT_TRUE(HasWhiteText(frame, 18, 701, 300, 20));  // its hint
}

TEST_F(Qelt, TheConnectionScreenShowsTheAddressBoxForProtocolTwo) {
  ASSERT_EQ(Run({"--screen", "connection", "--frames", "4", "--screenshot",
                 (folder_ / "connection.png").string()},
                "1 click 110 335\n2 move 900 700\n"),
            0);
  display::Framebuffer frame = Picture("connection.png");
  EXPECT_EQ(frame.Get(100, 330), kButtonHot);   // protocol 2 chosen (frame 13)
  EXPECT_NE(frame.Get(100, 278), kButtonHot);   // protocol 0 not
  EXPECT_EQ(frame.Get(300, 402), kBoxOutline);  // the address box's corner
}

TEST_F(Qelt, RunsEveryScreenInTurnWithScriptedChoices) {
  // name: type and confirm; main: single player; options: OK; single player: back;
  // multiplayer: back; connection: back. Each screen starts one frame after the last ended.
  const std::string events =
      "0 text Ann\n1 click 200 610\n"
      "3 click 226 170\n"
      "5 click 200 580\n"
      "7 click 226 480\n"
      "9 click 226 446\n"
      "11 click 448 483\n";
  ASSERT_EQ(Run({"--screenshots", (folder_ / "shots").string()}, events), 0);
  EXPECT_EQ(ReadBytes(folder_ / "players.txt"), "Ann\r\n");
  for (const char* shot : {"00000-name.png", "00002-main.png", "00004-options.png",
                           "00006-single.png", "00008-multi.png", "00010-connection.png"})
    EXPECT_TRUE(std::filesystem::exists(folder_ / "shots" / shot)) << shot;
}

// With a frame limit and no choices, each screen runs its frames and ends as on a closed window,
// and the next one starts: every screen is shown in turn, the limit counted per screen. A click
// in the second frame of a screen still reaches that screen.
TEST_F(Qelt, AFrameLimitEndsEachScreenInTurn) {
  ASSERT_EQ(
      Run({"--frames", "3", "--screenshots", (folder_ / "shots").string()}, "4 move 100 250\n"), 0);
  std::vector<std::string> shots;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "shots"))
    shots.push_back(entry.path().filename().string());
  std::sort(shots.begin(), shots.end());
  EXPECT_EQ(shots, (std::vector<std::string>{"00000-name.png", "00003-main.png",
                                             "00006-options.png", "00009-single.png",
                                             "00012-multi.png", "00015-connection.png"}));
  // The main menu's picture is its last frame: the mouse over the multiplayer button.
  EXPECT_EQ(Picture("shots/00003-main.png").Get(80, 227), kButtonHot);
}

TEST_F(Qelt, RejectsAnUnknownScreen) {
  EXPECT_EQ(Run({"--screen", "credits"}), 2);
}

}  // namespace
