// The game folder is the folder the engine runs in when that is its own folder or its "Data" (where
// the launcher starts it), else the folder that holds engine.exe: an engine started from another
// folder reads, writes and logs every name a page gives inside its own folder, and never touches
// the folder it was started from.
#include "sxpbrowser/road/tests/game_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;
using sxpbrowser::testing::CopyGame;

// Every file below `folder` but those below `skip`, as "name=bytes" lines.
std::string Listing(const fs::path& folder, std::initializer_list<fs::path> skip = {}) {
  std::string listing;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (std::find(skip.begin(), skip.end(), it->path()) != skip.end()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file())
      listing +=
          it->path().lexically_relative(folder).string() + "=" + ReadBytes(it->path()) + "\n";
  }
  return listing;
}

// Files a page reads in each folder it might take for the game folder, and a log switch in each.
void WriteGameFiles(const fs::path& folder, const std::string& whose) {
  WriteBytes(folder / "dolog.dat", "");
  WriteBytes(folder / "Internet" / "Cash" / "page.zep", whose + " page");
  WriteBytes(folder / "Internet" / "Cash" / "part.txt", whose + " part");
}

// The real engine started in a folder of each kind: the game folder it takes is the one a page's
// names resolve in, and every other folder stays as it was.
TEST(GameFolder, AnEngineKeepsEveryPageNameInTheGameFolderItRunsIn) {
  struct Case {
    const char* what;
    const char* start;  // below the test's folder
    const char* game;   // the folder the engine takes for the game folder, below the test's
  };
  const Case cases[] = {
      {"its own folder", "game", "game"},
      {"its Data folder, as the launcher starts it", "game/Data", "game/Data"},
      {"another folder", "elsewhere", "game"},
      {"another folder's Data", "elsewhere/Data", "game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir / "game");
    CopyGame(platform::process::OwnFolder(), dir / "game");
    for (const char* folder : {"game", "game/Data", "elsewhere", "elsewhere/Data"})
      WriteGameFiles(dir / folder, folder);
    const fs::path game = dir / c.game;
    // Everything but the game folder (and the fake root the engine's window is recorded in).
    const std::string before = Listing(dir.path(), {game, dir / "root"});

    ScopedEnv root("CASTELLAN_ROOT", (dir / "root").string());
    ScopedEnv display("CASTELLAN_DISPLAY", "headless");
    platform::process::StartOptions options;
    options.working_folder = dir / c.start;
    // "\5C" is the text form's escape of a backslash.
    auto engine = platform::process::Start(
        dir / "game" / "engine.exe",
        {"--frames", "3", "--open",
         "TW|LW_new|LW_file&Internet\\5CCash\\5Cpage.zep|LW_compose&joined.txt&part.txt|"
         "LW_cfile&delivered&got.txt"},
        options);
    ASSERT_TRUE(engine.ok()) << engine.error();
    EXPECT_EQ(engine->Wait(), 0);

    const std::string whose = c.game;
    EXPECT_EQ(ReadBytes(game / "Internet" / "Cash" / "tmpzep_0000.zep"), whose + " page");
    EXPECT_EQ(ReadBytes(game / "Internet" / "Cash" / "joined.txt"), whose + " part");
    EXPECT_EQ(ReadBytes(game / "Internet" / "Cash" / "got.txt"), "delivered");
    EXPECT_NE(ReadBytes(game / "s.log").find("LW_file"), std::string::npos);
    EXPECT_EQ(Listing(dir.path(), {game, dir / "root"}), before);
  }
}

// The engine the launcher starts, as it runs: the folder it runs in once its window is open.
class LaunchedEngine {
 public:
  // Runs `launcher` in `start_folder` and waits (a minute at most) for the window of the engine
  // it starts. The test process must be a subreaper, so that the engine, which the launcher does
  // not wait for, becomes its child.
  LaunchedEngine(const fs::path& launcher, const fs::path& start_folder, const fs::path& engine) {
    auto run = platform::process::Start(launcher, {}, {.working_folder = start_folder});
    EXPECT_TRUE(run.ok()) << run.error();
    if (!run.ok()) return;
    EXPECT_EQ(run->Wait(), 0);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      if (!platform::windows::FindWindow("Olm_KERNEL", "Tarnwell engine")) continue;
      pid_ = Find(engine);
      if (pid_ > 0) break;
    }
  }
  ~LaunchedEngine() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // The engine's current folder; empty when no engine showed its window.
  fs::path Folder() const {
    std::error_code ec;
    return pid_ > 0 ? fs::read_symlink("/proc/" + std::to_string(pid_) + "/cwd", ec) : fs::path();
  }

 private:
  // The process running `program`, or 0.
  static pid_t Find(const fs::path& program) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (fs::read_symlink(entry.path() / "exe", ec) == program) return std::stoi(name);
    }
    return 0;
  }

  pid_t pid_ = 0;
};

// Installed the launcher's way (the launcher and the engine in the game folder, the game's data
// in its Data folder), the game runs in Data; started from any other folder, the engine keeps to
// its own folder.
TEST(GameFolder, TheLauncherRunsTheGameInItsDataFolder) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TempDir dir;
  const fs::path game = fs::canonical(dir.path()) / "game";
  fs::create_directories(game / "Data");
  fs::create_directories(dir / "shortcut");
  fs::create_directories(dir / "other/Data");
  CopyGame(platform::process::OwnFolder(), game);
  fs::copy_file(platform::process::OwnFolder() / "launcher", game / "launcher");
  ScopedEnv root("CASTELLAN_ROOT", (dir / "root").string());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  struct Case {
    const char* what;
    fs::path start;
    fs::path runs_in;
  };
  const Case cases[] = {
      {"from the game folder", game, game / "Data"},
      {"from a folder without Data", fs::canonical(dir / "shortcut"), game},
      {"from another folder with a Data of its own", fs::canonical(dir / "other"), game},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchedEngine engine(game / "launcher", c.start, game / "engine.exe");
    EXPECT_EQ(engine.Folder(), c.runs_in);
  }
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}

// The settings named from a page of the real engine: nothing of them is shown, copied into the
// cache or logged, and the request that carries six of the password's characters is refused.
TEST(GameFolder, TheRealEngineShowsCopiesAndLogsNothingOfTheSettings) {
  TempDir game;
  CopyGame(platform::process::OwnFolder(), game.path());
  WriteBytes(game / "dolog.dat", "");
  WriteBytes(game / "Internet" / "transfer.ini", "UploadLogin guest\nUploadPassword Pw-9f3k2m8x\n");
  fs::create_directories(game / "Internet" / "Cash" / "Upload");
  ScopedEnv root("CASTELLAN_ROOT", (game / "root").string());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  platform::process::StartOptions options;
  options.working_folder = game.path();
  auto engine = platform::process::Start(
      game / "engine.exe",
      {"--frames", "3", "--open",
       "TW|LW_new|LW_file&Internet\\5Ctransfer.ini|LW_compress&s.pak&Internet/transfer.ini|"
       "LW_gvar&%f&Internet\\5Ctransfer.ini|leak&<@%f>&9f3k2m8"},
      options);
  ASSERT_TRUE(engine.ok()) << engine.error();
  EXPECT_EQ(engine->Wait(), 0);
  for (const fs::path& file : {game / "s.log", game / "Internet" / "Cash" / "tmpzep_0000.zep"}) {
    EXPECT_EQ(ReadBytes(file).find("f3k2m8"), std::string::npos) << file;
  }
  EXPECT_NE(ReadBytes(game / "s.log").find("request refused"), std::string::npos);
}

}  // namespace
