// The real Setup.exe killed (SIGKILL, as a crash or a power cut ends it) at several points of an
// installation of the sample game over a game folder that holds the user's own files, then
// started again: the machine is as it was, every user file back with its bytes, nothing the
// killed run wrote, half wrote, kept aside or copied for itself left anywhere.
//
// The points are reached from outside, by what the run leaves on the disc (its private folder,
// a kept copy, an unfinished file) or by the disc question it asks; the processes are stopped
// (SIGSTOP) before the point is checked, so the kill always lands where the case says.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "installer/app/start.h"
#include "installer/app/tests/programs_under.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::TreeListing;
using platform::testing::WriteBytes;

bool AnyEntry(const fs::path& folder, const std::function<bool(const fs::path&)>& wanted) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (wanted(it->path())) return true;
  }
  return false;
}

void SignalAll(const std::vector<pid_t>& pids, int signal) {
  for (pid_t pid : pids) ::kill(pid, signal);
}

class KilledSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path cd1 = SAMPLE_DISC;
    if (!fs::exists(cd1 / "data1.rar")) GTEST_SKIP() << "sample game not built: " << cd1;
    // Only the first disc: a run that gets that far waits for the second one.
    fs::create_directories(disc_);
    for (const auto& entry : fs::directory_iterator(cd1)) {
      const fs::path target = disc_ / entry.path().filename();
      if (entry.path().filename() == "Setup.exe") {
        fs::copy_file(entry.path(), target);
      } else if (entry.path().filename() != "MsgBox.exe") {
        fs::create_symlink(entry.path(), target);
      }
    }
    // Every question (the missing disc) is noted and left open until the process is killed.
    WriteBytes(disc_ / "MsgBox.exe",
               "#!/bin/sh\necho asked > '" + (root_ / "asked").string() + "'\nexec sleep 600\n");
    fs::permissions(disc_ / "MsgBox.exe", fs::perms::owner_all);
    // The user's machine: the game installed before, with the user's own changes and saves.
    for (const char* folder : {"Desktop", "Start Menu/Programs/Startup", "Temp"}) {
      fs::create_directories(user_ / folder);
    }
    WriteBytes(game_ / "config.xml", "my settings");
    WriteBytes(game_ / "engine.exe", "my engine");
    WriteBytes(game_ / "launcher", "my launcher");
    WriteBytes(game_ / "Saves" / "one.sav", "my game");
  }
  void TearDown() override {
    SignalAll(ProgramsUnder(root_.path()), SIGKILL);
    EXPECT_TRUE(WaitUntilEnded(root_.path()));
  }

  // Starts Setup.exe from the disc; the first start ends at once, its working copy runs on.
  void StartSetup(const std::vector<std::string>& args) {
    platform::process::StartOptions options;
    options.working_folder = disc_;
    auto child = platform::process::Start(disc_ / "Setup.exe", args, options);
    ASSERT_TRUE(child) << child.error();
    EXPECT_EQ(child->Wait(), 0);
  }

  // Waits until `reached` holds while every program under the root stands still, then kills
  // them all. False when the point never came.
  bool KillWhen(const std::function<bool()>& reached) {
    for (int i = 0; i < 60000; ++i) {
      const std::vector<pid_t> running = ProgramsUnder(root_.path());
      SignalAll(running, SIGSTOP);
      if (!running.empty() && reached()) {
        SignalAll(ProgramsUnder(root_.path()), SIGKILL);
        SignalAll(running, SIGKILL);
        return WaitUntilEnded(root_.path());
      }
      SignalAll(running, SIGCONT);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  int KeptCopies() const {
    std::error_code error;
    int count = 0;
    for (auto it = fs::directory_iterator(kept_, error); !error && it != fs::directory_iterator();
         it.increment(error))
      ++count;
    return count;
  }
  bool TempCopyThere() const {
    return AnyEntry(user_ / "Temp",
                    [](const fs::path& path) { return path.filename() == kWorkingCopyName; });
  }

  TempDir root_;
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
  ScopedEnv display_{"CASTELLAN_DISPLAY", "headless"};
  ScopedEnv audio_{"CASTELLAN_AUDIO", "null"};
  ScopedEnv frames_{"CASTELLAN_FRAMES", std::nullopt};
  ScopedEnv answer_{"CASTELLAN_MSGBOX_ANSWER", std::nullopt};
  fs::path disc_ = root_ / "drive_d";
  fs::path user_ = root_ / "drive_c" / "Users" / "Player";
  fs::path game_ = root_ / "drive_c" / "Program Files" / "Castellan";
  fs::path kept_ = user_ / "Temp" / "Castellan Setup" / "kept";
};

TEST_F(KilledSetup, ANewStartPutsTheMachineBack) {
  // Screen positions: the panel's origin is (237, 164).
  constexpr char kInstall[] =
      "2 click 297 482\n"   // language: English
      "4 click 297 482\n"   // install menu: Install
      "6 click 443 510\n"   // licence: Accept
      "8 click 376 513\n";  // options: Install into the default folder
  struct Case {
    const char* name;
    const char* script;
    bool without_disc_marker;  // the first question, before anything is written
    std::function<bool()> reached;
  };
  const Case cases[] = {
      {"only the private copy", "", false, [&] { return TempCopyThere(); }},
      {"before the first keep-aside", kInstall, true,
       [&] { return fs::exists(root_ / "asked") && KeptCopies() == 0; }},
      {"after the first keep-aside", kInstall, false, [&] { return KeptCopies() > 0; }},
      {"mid-unpack with a partial file", kInstall, false,
       [&] {
         return AnyEntry(game_, [](const fs::path& path) {
           return path.filename().string().find(".partial-") != std::string::npos;
         });
       }},
  };
  const auto before = TreeListing(root_ / "drive_c");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / "asked");
    if (c.without_disc_marker) fs::remove(disc_ / "cd1");
    WriteBytes(root_ / "events.txt", c.script);
    StartSetup({"--frames", "100000000", "--events", (root_ / "events.txt").string()});
    ASSERT_TRUE(KillWhen(c.reached)) << "the point was never reached";
    EXPECT_TRUE(TempCopyThere());
    if (c.without_disc_marker) fs::create_symlink(fs::path(SAMPLE_DISC) / "cd1", disc_ / "cd1");

    StartSetup({"--frames", "3"});
    ASSERT_TRUE(WaitUntilEnded(root_.path()));
    EXPECT_EQ(TreeListing(root_ / "drive_c"), before);
  }
}

}  // namespace
}  // namespace installer
