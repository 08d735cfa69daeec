// The launcher run as a program in temporary game folders, with a stand-in engine that records
// where it was started from and in which current folder.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing.h"
#include "platform/windows/tests/other_process_window.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::windows::testing::OtherProcessWindow;

struct EngineStart {
  fs::path program;         // the engine file that ran
  fs::path current_folder;  // its current folder
  bool operator==(const EngineStart&) const = default;
};

using Starts = std::vector<EngineStart>;

std::ostream& operator<<(std::ostream& out, const EngineStart& start) {
  return out << start.program << " in " << start.current_folder;
}

class Launcher : public ::testing::Test {
 protected:
  // The launcher does not wait for the engine, so the engine is orphaned; as subreaper this test
  // process inherits it and can tell for certain whether one was started.
  static void SetUpTestSuite() { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

  // A folder of the test's temporary tree, created.
  fs::path Folder(const std::string& name) {
    fs::create_directories(dir_ / name);
    return fs::canonical(dir_ / name);
  }
  fs::path PlaceLauncher(const fs::path& folder) {
    fs::copy_file(LAUNCHER_PROGRAM, folder / "launcher");
    return folder / "launcher";
  }
  void PlaceEngine(const fs::path& folder) {
    fs::copy_file(FAKE_ENGINE_PROGRAM, folder / "engine.exe");
  }

  // Runs the launcher from `start_folder` and returns its exit code; what it writes to standard
  // error is kept in errors_.
  int RunLauncher(const fs::path& launcher, const fs::path& start_folder) {
    auto child = platform::process::Start(
        "/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", launcher.string(), (dir_ / "errors").string()},
        {.working_folder = start_folder});
    EXPECT_TRUE(child.ok()) << child.error();
    int code = child ? child->Wait() : -1;
    errors_ = ReadBytes(dir_ / "errors");
    return code;
  }

  // Waits for every engine the launcher started (no other child may be left running) and returns
  // their records.
  Starts EngineStarts() {
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
    Starts starts;
    std::istringstream lines(ReadBytes(dir_ / "engine-record.txt"));
    for (std::string program, folder;
         std::getline(lines, program, '\t') && std::getline(lines, folder);)
      starts.push_back({program, folder});
    return starts;
  }

  TempDir dir_;
  ScopedEnv root_{"CASTELLAN_ROOT", (dir_ / "root").string()};
  ScopedEnv record_{"CASTELLAN_TEST_ENGINE_RECORD", (dir_ / "engine-record.txt").string()};
  std::string errors_;
};

TEST_F(Launcher, OpenEngineWindowMeansNothingIsStarted) {
  fs::path game = Folder("game");
  Folder("game/Data");
  PlaceEngine(game);
  auto engine_window = OtherProcessWindow::Open("Olm_KERNEL", "Tarnwell engine");
  ASSERT_TRUE(engine_window.ok()) << engine_window.error();
  EXPECT_EQ(RunLauncher(PlaceLauncher(game), game), 0);
  engine_window->Kill();
  EXPECT_EQ(EngineStarts(), Starts{});
  EXPECT_EQ(errors_, "");
}

TEST_F(Launcher, WindowsThatAreNotTheEnginesDoNotStopTheStart) {
  fs::path game = Folder("game");
  Folder("game/Data");
  PlaceEngine(game);
  fs::path launcher = PlaceLauncher(game);
  struct Case {
    const char* class_name;
    const char* title;
  };
  for (Case c : {Case{"Olm_KERNEL", "Other title"}, Case{"Other class", "Tarnwell engine"}}) {
    SCOPED_TRACE(std::string(c.class_name) + " / " + c.title);
    fs::remove(dir_ / "engine-record.txt");
    auto window = OtherProcessWindow::Open(c.class_name, c.title);
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_EQ(RunLauncher(launcher, game), 0);
    window->Kill();
    EXPECT_EQ(EngineStarts(), (Starts{{game / "engine.exe", game / "Data"}}));
  }
}

TEST_F(Launcher, EngineRunsInTheDataFolderOfTheFolderTheLauncherStartsIn) {
  fs::path game = Folder("game");
  PlaceEngine(game);
  fs::path launcher = PlaceLauncher(game);
  Folder("game/Data");
  EXPECT_EQ(RunLauncher(launcher, game), 0);
  EXPECT_EQ(EngineStarts(), (Starts{{game / "engine.exe", game / "Data"}}));
  EXPECT_EQ(errors_, "");

  // Started from a shortcut whose start folder is elsewhere, with a data folder of its own
  // (found whatever its case): the engine is started there; it is the engine's to keep to its
  // own folder then (the real engine's tests show that).
  fs::remove(dir_ / "engine-record.txt");
  Folder("shortcut/data");
  EXPECT_EQ(RunLauncher(launcher, Folder("shortcut")), 0);
  EXPECT_EQ(EngineStarts(), (Starts{{game / "engine.exe", Folder("shortcut/data")}}));
}

TEST_F(Launcher, WithoutDataTheEngineStartsInTheUnchangedFolder) {
  fs::path game = Folder("game");
  PlaceEngine(game);
  EXPECT_EQ(RunLauncher(PlaceLauncher(game), game), 0);
  EXPECT_EQ(EngineStarts(), (Starts{{game / "engine.exe", game}}));
}

TEST_F(Launcher, EngineIsFoundInTheDataFolderAfterTheOwnFolder) {
  fs::path launcher = PlaceLauncher(Folder("bin"));
  fs::path data = Folder("game/Data");
  PlaceEngine(data);
  EXPECT_EQ(RunLauncher(launcher, Folder("game")), 0);
  EXPECT_EQ(EngineStarts(), (Starts{{data / "engine.exe", data}}));

  // The launcher's own folder comes first.
  fs::remove(dir_ / "engine-record.txt");
  PlaceEngine(Folder("bin"));
  EXPECT_EQ(RunLauncher(launcher, Folder("game")), 0);
  EXPECT_EQ(EngineStarts(), (Starts{{Folder("bin") / "engine.exe", data}}));
}

TEST_F(Launcher, MissingEngineEndsQuietlyWithExitCodeZero) {
  fs::path game = Folder("game");
  Folder("game/Data");
  EXPECT_EQ(RunLauncher(PlaceLauncher(game), game), 0);
  EXPECT_EQ(EngineStarts(), Starts{});
  EXPECT_EQ(errors_, "");
}

}  // namespace
}  // namespace launcher
