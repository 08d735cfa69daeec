// The whole road as a player meets it: the engine stand-in loads the browser library, which
// binds TW_Server.DLL; the start page comes from the loopback online service, a click on its link
// asks for the second page, and the second page is on screen. Each piece is the real program or
// library, started in a game folder of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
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
using sxpbrowser::testing::CopyGame;
using sxpbrowser::testing::CopyGameWithSprites;

// The loopback online service answering from `root` for the game in `game`, whose vrimc.ini
// it writes; stopped when it goes.
class LoopbackService {
 public:
  LoopbackService(const fs::path& root, const fs::path& game) {
    const fs::path bin = platform::process::OwnFolder();
    // The service prints "port P" once it listens; the shell only redirects that line to a file.
    auto started =
        platform::process::Start("/bin/sh", {"-c", "exec \"$0\" --port 0 --root \"$1\" > \"$2\"",
                                             (bin / "online_service").string(), root.string(),
                                             (game / "port.txt").string()});
    if (!started.ok()) return;
    process_.emplace(std::move(*started));
    std::string port;
    for (int i = 0; i < 500 && port.empty(); ++i) {
      std::string line = ReadBytes(game / "port.txt");
      if (line.rfind("port ", 0) == 0 && line.find('\n') != std::string::npos)
        port = line.substr(5, line.find('\n') - 5);
      else
        ::usleep(10000);
    }
    if (port.empty()) return;
    WriteBytes(game / "Internet/vrimc.ini", "vrimserver_addr_1 127.0.0.1\nvrimserver_port " + port +
                                                "\nvrimserver_lang 0\nvrimserver_vers 1\n");
    listening_ = true;
  }
  ~LoopbackService() {
    if (!process_) return;
    ::kill(process_->pid(), SIGTERM);
    process_->Wait();
  }
  LoopbackService(const LoopbackService&) = delete;
  LoopbackService& operator=(const LoopbackService&) = delete;

  bool listening() const { return listening_; }

 private:
  std::optional<platform::process::Child> process_;
  bool listening_ = false;
};

TEST(Road, StartPageFromTheOnlineServiceThenAClickToTheSecondPage) {
  TempDir game;
  fs::path bin = platform::process::OwnFolder();
  CopyGameWithSprites(bin, game.path());
  WriteBytes(game / "dolog.dat", "");
  LoopbackService service(std::string(CASTELLAN_SAMPLES) + "/online_service", game.path());
  ASSERT_TRUE(service.listening()) << "the online service did not start";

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

// A scoreboard of 100 tagged cells that one answer updates: the page asks for the update as it
// is parsed, the answer's one text holds every cell (and empties the part that asked), and
// every cell ends new, none old.
TEST(Road, OneAnswerReplacesEveryTaggedCellOfAScoreboard) {
  TempDir game;
  TempDir pages;
  CopyGame(platform::process::OwnFolder(), game.path());
  fs::create_directories(game / "Internet" / "Cash");
  std::string board = "#ebox[%main](x:0,y:0,x1:1023,y1:767)\n<ask>#exec(TW|open&update.zep)<ask>\n";
  std::string update = "<ask><ask>\n";
  std::string expected = "#ebox[%main](x:0,y:0,x1:1023,y1:767)\n<ask><ask>\n";
  for (int i = 0; i < 100; ++i) {
    const std::string marker = "<c" + std::to_string(i) + ">";
    const std::string at = "(%main[x:" + std::to_string(i % 10 * 100) +
                           ",y:" + std::to_string(i / 10 * 30) + ",w:90,h:20],{},";
    board += marker + "#txt[%c" + std::to_string(i) + "]" + at + "\"old\")" + marker + "\n";
    const std::string cell = marker + "#txt[%c" + std::to_string(i) + "]" + at + "\"new " +
                             std::to_string(i) + "\")" + marker;
    update += cell + "\n";
    expected += cell + "\n";
  }
  WriteBytes(pages / "board.zep", board);
  WriteBytes(pages / "update.zep", update);
  LoopbackService service(pages.path(), game.path());
  ASSERT_TRUE(service.listening()) << "the online service did not start";

  ScopedEnv root("CASTELLAN_ROOT", (game / "root").string());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  platform::process::StartOptions options;
  options.working_folder = game.path();
  // 600 paced frames are ten seconds or more: the two round trips take a fraction of that.
  auto engine = platform::process::Start(
      game / "engine.exe", {"--frames", "600", "--open", "TW|LW_new|open&board.zep"}, options);
  ASSERT_TRUE(engine.ok());
  EXPECT_EQ(engine->Wait(), 0);
  // The copy of the page's source that the update wrote.
  const std::string shown = ReadBytes(game / "Internet" / "Cash" / "tmpzep_0000.zep");
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(shown.find("old"), std::string::npos);
}

}  // namespace
