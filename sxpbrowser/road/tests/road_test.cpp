// The whole road as a player meets it: the engine stand-in loads the browser library, which
// binds TW_Server.DLL; the start page comes from the loopback online service, a click on its link
// asks for the second page, and the second page is on screen. Each piece is the real program or
// library, started in a game folder of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "sxpbrowser/road/tests/game_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;
using sxpbrowser::testing::CopyGameWithSprites;

TEST(Road, StartPageFromTheOnlineServiceThenAClickToTheSecondPage) {
  TempDir game;
  fs::path bin = platform::process::OwnFolder();
  CopyGameWithSprites(bin, game.path());
  WriteBytes(game / "dolog.dat", "");

  // The service prints "port P" once it listens; the shell only redirects that line to a file.
  auto service = platform::process::Start(
      "/bin/sh",
      {"-c", "exec \"$0\" --port 0 --root \"$1\" > \"$2\"", (bin / "online_service").string(),
       std::string(CASTELLAN_SAMPLES) + "/online_service", (game / "port.txt").string()});
  ASSERT_TRUE(service.ok());
  std::string port;
  for (int i = 0; i < 500 && port.empty(); ++i) {
    std::string line = ReadBytes(game / "port.txt");
    if (line.rfind("port ", 0) == 0 && line.find('\n') != std::string::npos)
      port = line.substr(5, line.find('\n') - 5);
    else
      ::usleep(10000);
  }
  ASSERT_FALSE(port.empty()) << "the online service did not start";
  WriteBytes(game / "Internet/vrimc.ini", "vrimserver_addr_1 127.0.0.1\nvrimserver_port " + port +
                                              "\nvrimserver_lang 0\nvrimserver_vers 1\n");

  ScopedEnv root("CASTELLAN_ROOT", (game / "root").string());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  platform::process::StartOptions options;
  options.working_folder = game.path();
  auto engine =
      platform::process::Start(game / "engine.exe",
                               {"--frames", "60", "--open", "TW|LW_new|open&start.zep", "--click",
                                "60,106@30", "--screenshot", (game / "second.png").string()},
                               options);
  ASSERT_TRUE(engine.ok());
  EXPECT_EQ(engine->Wait(), 0);
  ::kill(service->pid(), SIGTERM);
  service->Wait();

  // Both requests went out, and both pages came back.
  std::string log = ReadBytes(game / "s.log");
  EXPECT_NE(log.find("TW|LW_new|open&start.zep"), std::string::npos) << log;
  EXPECT_NE(log.find("TW|open&second.zep"), std::string::npos) << log;
  EXPECT_NE(log.find("Hello from the online service"), std::string::npos);
  EXPECT_NE(log.find("The second page"), std::string::npos);

  // The second page's centred title is drawn where the start page had nothing.
  auto shot = platform::display::LoadPng(game / "second.png");
  ASSERT_TRUE(shot.ok()) << shot.error();
  platform::display::Pixel background = shot->Get(300, 300);
  int title_pixels = 0;
  for (int y = 20; y < 36; ++y)
    for (int x = 440; x < 560; ++x) title_pixels += shot->Get(x, y) != background;
  EXPECT_GT(title_pixels, 50);
}

}  // namespace
