// The real Setup.exe and uninstall.exe on a machine that fails: killed (SIGKILL) at a change to
// the file system (the Nth of the run, counted over every program it starts), on a disk that
// fills up, with the user's temporary folder on another file system, and with a file that cannot
// be removed. After the next start the machine is either exactly as before, or the game is
// installed whole, every file of the user's intact, and no temporary file left anywhere.
//
// The faults come from a library preloaded into the programs (installer/testing/fs_faults.cpp).
// A full sweep of every kill point takes minutes, so each sweep takes points spread evenly over
// the run and, more densely, over its end (the finishing steps, the uninstaller's last steps).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "installer/app/tests/programs_under.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::registry::Hive;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::TreeListing;
using platform::testing::WriteBytes;

constexpr char kGameKey[] = "SOFTWARE\\TarnwellWorks\\Castellan";
constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Castellan";

// The faults of one start (none when all are empty).
struct Faults {
  std::uint64_t kill_at = 0;
  std::optional<std::pair<fs::path, std::uint64_t>> full;  // folder and the bytes it takes
  fs::path other_file_system;
  std::string undeletable;  // a path suffix
};

Faults KillAt(std::uint64_t at, fs::path other_file_system = {}) {
  Faults faults;
  faults.kill_at = at;
  faults.other_file_system = std::move(other_file_system);
  return faults;
}
Faults Full(fs::path folder, std::uint64_t bytes) {
  Faults faults;
  faults.full = std::pair(std::move(folder), bytes);
  return faults;
}
Faults OtherFileSystem(fs::path folder) {
  return KillAt(0, std::move(folder));
}
Faults Undeletable(std::string suffix) {
  Faults faults;
  faults.undeletable = std::move(suffix);
  return faults;
}

// True for a name that one of the writers leaves while it is under way.
bool IsTemporary(const std::string& name) {
  if (name.find(".partial-") != std::string::npos) return true;
  // ".<name>.XXXXXX"
  return name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.';
}

std::vector<std::string> TemporariesUnder(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (IsTemporary(it->path().filename().string())) found.push_back(it->path().string());
  }
  return found;
}

// What differs between two tree listings, one entry a line.
std::string Difference(const std::map<std::string, std::string>& expected,
                       const std::map<std::string, std::string>& actual) {
  std::string text;
  for (const auto& [name, content] : expected) {
    auto it = actual.find(name);
    if (it == actual.end())
      text += "missing " + name + "\n";
    else if (it->second != content)
      text += "changed " + name + ": " + it->second + "\n";
  }
  for (const auto& [name, content] : actual) {
    if (!expected.contains(name)) text += "added " + name + "\n";
  }
  return text;
}

// Under the sanitizers every program runs several times slower (a kill point costs about 16 s
// there against 3.5 s): they take a third of the points, the normal build takes them all.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kThinning = 3;
#else
constexpr int kThinning = 1;
#endif

// `count` points spread over 1..`last`, and every `step`th of the `tail` points up to `end`
// (thinned under the sanitizers).
std::vector<std::uint64_t> KillPoints(std::uint64_t last, int count, std::uint64_t end,
                                      std::uint64_t tail, std::uint64_t step) {
  count = std::max(1, count / kThinning);
  step *= kThinning;
  std::set<std::uint64_t> points;
  for (int i = 1; i <= count; ++i)
    points.insert(std::max<std::uint64_t>(1, last * i / (count + 1)));
  for (std::uint64_t at = end > tail ? end - tail : 1; at <= end; at += step) points.insert(at);
  return {points.begin(), points.end()};
}

class FaultRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path cd1 = SAMPLE_DISC;
    const fs::path cd2 = cd1.parent_path() / "cd2";
    ASSERT_TRUE(fs::exists(cd1 / "data1.rar")) << "sample game not built: " << cd1;
    ASSERT_TRUE(fs::exists(kFaultsLibrary)) << kFaultsLibrary;
    fs::create_directories(disc_);
    for (const fs::path& folder : {cd1, cd2}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path target = disc_ / entry.path().filename();
        if (entry.path().filename() == "Setup.exe") {
          fs::copy_file(entry.path(), target);
        } else {
          fs::create_symlink(entry.path(), target);
        }
      }
    }
    MakeUsersMachine();
    before_ = TreeListing(root_ / "drive_c");
  }
  void TearDown() override {
    for (pid_t pid : ProgramsUnder(root_.path())) ::kill(pid, SIGKILL);
    EXPECT_TRUE(WaitUntilEnded(root_.path()));
  }

  // The user's machine: the game installed before by other means, with the user's own files.
  void MakeUsersMachine() {
    fs::remove_all(root_ / "drive_c");
    fs::remove_all(root_ / "registry");
    for (const char* folder : {"Desktop", "Start Menu/Programs/Startup", "Temp"}) {
      fs::create_directories(user_ / folder);
    }
    WriteBytes(game_ / "config.xml", "my settings");
    WriteBytes(game_ / "engine.exe", "my engine");
    WriteBytes(game_ / "Saves" / "one.sav", "my game");
    WriteBytes(user_ / "Desktop" / "notes.txt", "my notes");
  }

  // Runs `program` from `folder` with `faults` and waits until it and what it started have
  // ended; its exit code is not looked at (a killed run has none worth reading).
  void Run(const fs::path& program, const fs::path& folder, const std::vector<std::string>& args,
           const Faults& faults) {
    WriteBytes(state_, std::string(4096, '\0'));
    std::vector<std::unique_ptr<ScopedEnv>> env;
    const auto set = [&](const char* name, const std::string& value) {
      env.push_back(std::make_unique<ScopedEnv>(name, value));
    };
    set("LD_PRELOAD", kFaultsLibrary);
    set("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0");
    set("CASTELLAN_FAULT_STATE", state_.string());
    set("CASTELLAN_FAULT_KILL_AT", std::to_string(faults.kill_at));
    set("CASTELLAN_FAULT_FULL",
        faults.full ? faults.full->first.string() + "=" + std::to_string(faults.full->second) : "");
    set("CASTELLAN_FAULT_OTHER_FS", faults.other_file_system.string());
    set("CASTELLAN_FAULT_DENY", faults.undeletable);
    platform::process::StartOptions options;
    options.working_folder = folder;
    auto child = platform::process::Start(program, args, options);
    ASSERT_TRUE(child) << child.error();
    child->Wait();
    env.clear();
    ASSERT_TRUE(WaitUntilEnded(root_.path()));
  }
  // Changes to the file system that the last run made.
  std::uint64_t Changes() const {
    const std::string state = ReadBytes(state_);
    std::uint64_t changes = 0;
    std::memcpy(&changes, state.data(), sizeof changes);
    return changes;
  }

  void Install(const Faults& faults = {}) {
    WriteBytes(root_ / "events.txt",
               "2 click 297 482\n"  // language: English
               "4 click 297 482\n"  // install menu: Install
               "6 click 443 510\n"  // licence: Accept
               "8 click 376 513\n"  // options: Install into the default folder
               "9 await quality\n"
               "10 click 629 444\n"    // quality: high
               "12 click 513 513\n");  // Continue
    // Frames for an installation with time to spare (a frame is about 10 ms); a run that stops
    // with a box then ends by itself.
    Run(disc_ / "Setup.exe", disc_,
        {"--frames", "2000", "--events", (root_ / "events.txt").string()}, faults);
  }
  // The next start of the installer, which undoes or finishes what a killed one left.
  void NextStart(const Faults& faults = {}) {
    Run(disc_ / "Setup.exe", disc_, {"--frames", "3"}, faults);
  }
  void Uninstall(const Faults& faults = {}) {
    ScopedEnv yes{"CASTELLAN_MSGBOX_ANSWER", "1"};
    Run(game_ / "uninstall.exe", game_, {}, faults);
  }

  // Copies drive C: and the registry to `saved`, or back from there.
  void Save(const fs::path& saved) { CopyMachine(root_.path(), saved); }
  void Restore(const fs::path& saved) { CopyMachine(saved, root_.path()); }
  static void CopyMachine(const fs::path& from, const fs::path& to) {
    for (const char* part : {"drive_c", "registry"}) {
      fs::remove_all(to / part);
      fs::create_directories(to / part);
      fs::copy(from / part, to / part,
               fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
  }

  // The game installed whole: its record, every file it lists, its registry values, and the
  // user's files it did not replace.
  bool InstalledWhole() {
    auto dir = platform::registry::ReadString(Hive::CurrentUser, kGameKey, "InstallDir");
    if (!dir || *dir != "C:\\Program Files\\Castellan") return false;
    if (!platform::registry::ReadString(Hive::LocalMachine, kUninstallKey, "UninstallString"))
      return false;
    const std::string log = ReadBytes(game_ / "install.log");
    if (log.find("Media\\strings.txt") == std::string::npos) return false;
    for (const char* file : {"uninstall.exe", "MsgBox.exe", "Media/strings.txt", "addinstf.bin",
                             "sxpbrowser.dll", "settings.cfg"}) {
      if (!fs::exists(game_ / file)) return false;
    }
    return ReadBytes(game_ / "Saves/one.sav") == "my game" &&
           ReadBytes(user_ / "Desktop/notes.txt") == "my notes" &&
           fs::exists(user_ / "Desktop/Castellan.lnk");
  }
  // Drive C: as it was before the installation, and no value of the game's in the registry.
  bool AsBefore() const {
    return TreeListing(root_ / "drive_c") == before_ &&
           !platform::registry::ReadString(Hive::CurrentUser, kGameKey, "InstallDir") &&
           !platform::registry::KeyExists(Hive::LocalMachine, kUninstallKey);
  }
  // What every start must leave: no temporary file, no record of a run, no private folder.
  void ExpectNothingLeft() {
    EXPECT_EQ(TemporariesUnder(root_ / "drive_c"), std::vector<std::string>{});
    EXPECT_EQ(TemporariesUnder(root_ / "registry"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(user_ / "Temp" / "Castellan Setup"));
    for (const auto& entry : fs::directory_iterator(user_ / "Temp")) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("Castellan-")) << entry.path();
    }
  }
  void ExpectAsBeforeOrWhole(const std::string& what) {
    SCOPED_TRACE(what);
    const bool before = AsBefore();
    if (!before) {
      EXPECT_TRUE(InstalledWhole()) << Difference(before_, TreeListing(root_ / "drive_c"));
    }
    ExpectNothingLeft();
  }

  const std::string kFaultsLibrary = FAULTS_LIBRARY;
  TempDir root_;
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
  ScopedEnv display_{"CASTELLAN_DISPLAY", "headless"};
  ScopedEnv audio_{"CASTELLAN_AUDIO", "null"};
  ScopedEnv frames_{"CASTELLAN_FRAMES", "30"};
  ScopedEnv answer_{"CASTELLAN_MSGBOX_ANSWER", "2"};
  fs::path state_ = root_ / "faults";
  fs::path disc_ = root_ / "drive_d";
  fs::path user_ = root_ / "drive_c" / "Users" / "Player";
  fs::path game_ = root_ / "drive_c" / "Program Files" / "Castellan";
  std::map<std::string, std::string> before_;
};

TEST_F(FaultRun, AnInstallKilledAnywhereIsUndoneOrWhole) {
  Install();
  const std::uint64_t changes = Changes();
  ASSERT_TRUE(InstalledWhole());
  ASSERT_GT(changes, 50u);
  // The installation ends by starting the disc's program again (the play menu): the finishing
  // steps are the changes just before that start's.
  NextStart();
  const std::uint64_t finished = changes - Changes();
  for (std::uint64_t at : KillPoints(changes, 8, finished, 64, 4)) {
    MakeUsersMachine();
    Install(KillAt(at));
    NextStart();
    ExpectAsBeforeOrWhole("killed at change " + std::to_string(at) + " of " +
                          std::to_string(changes));
  }
}

TEST_F(FaultRun, ARollBackKilledAnywhereIsFinishedByTheNextStart) {
  Install();
  const std::uint64_t changes = Changes();
  for (std::uint64_t at : {changes / 3, changes * 9 / 10}) {
    MakeUsersMachine();
    Install(KillAt(at));
    // An undisturbed rollback, to count its changes.
    const fs::path saved = root_.path() / "saved";
    Save(saved);
    NextStart();
    const std::uint64_t rollback = Changes();
    for (std::uint64_t again : KillPoints(rollback, 6, rollback, rollback / 3, 4)) {
      Restore(saved);
      NextStart(KillAt(again));
      NextStart();
      ExpectAsBeforeOrWhole("install killed at " + std::to_string(at) + ", its rollback at " +
                            std::to_string(again) + " of " + std::to_string(rollback));
      EXPECT_TRUE(AsBefore() || ReadBytes(game_ / "engine.exe") != "my engine");
    }
  }
}

TEST_F(FaultRun, AnUninstallKilledAnywhereIsFinishedByTheNextRun) {
  Install();
  ASSERT_TRUE(InstalledWhole());
  const fs::path saved = root_.path() / "saved";
  Save(saved);
  Uninstall();
  const std::uint64_t changes = Changes();
  // The user's saves stay in the game's folder, as they always did.
  const auto uninstalled = TreeListing(root_ / "drive_c");
  EXPECT_FALSE(fs::exists(game_ / "uninstall.exe"));
  for (std::uint64_t at : KillPoints(changes, 8, changes, 40, 3)) {
    SCOPED_TRACE("uninstall killed at change " + std::to_string(at) + " of " +
                 std::to_string(changes));
    Restore(saved);
    Uninstall(KillAt(at));
    // Run again while it is there; the next start of Setup finishes what it can no longer.
    if (fs::exists(game_ / "uninstall.exe")) Uninstall();
    NextStart();
    EXPECT_EQ(TreeListing(root_ / "drive_c"), uninstalled);
    // The start of Setup writes the disc's path into the game's key again, as every start does.
    EXPECT_FALSE(platform::registry::ReadString(Hive::CurrentUser, kGameKey, "InstallDir"));
    EXPECT_FALSE(platform::registry::KeyExists(Hive::LocalMachine, kUninstallKey));
    ExpectNothingLeft();
  }
}

// Drive C: fills up at a point of the installation: the installation stops with a box and
// leaves the machine as it was.
TEST_F(FaultRun, ADiskThatFillsAnywhereLeavesTheMachineAsItWas) {
  Install();
  std::uint64_t written = 0;
  {
    const std::string state = ReadBytes(state_);
    std::memcpy(&written, state.data() + 8, sizeof written);
  }
  EXPECT_EQ(written, 0u);  // no full folder given: nothing counted
  // What an installation writes on drive C:, counted by a disk far larger than it.
  MakeUsersMachine();
  Install(Full(root_ / "drive_c", std::uint64_t{1} << 40));
  {
    const std::string state = ReadBytes(state_);
    std::memcpy(&written, state.data() + 8, sizeof written);
  }
  ASSERT_GT(written, 1u << 20);
  for (int step = 1; step <= 4; ++step) {
    const std::uint64_t room = written * (2 * step - 1) / 8;
    MakeUsersMachine();
    ScopedEnv log{"CASTELLAN_MSGBOX_LOG", (root_ / "boxes.log").string()};
    Install(Full(root_ / "drive_c", room));
    NextStart();
    SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(written) + " bytes");
    EXPECT_TRUE(AsBefore()) << Difference(before_, TreeListing(root_ / "drive_c"));
    ExpectNothingLeft();
  }
}

// The user's temporary folder lies on another file system: the user's files the installation
// replaces are copied aside and come back when it is undone; an installation that completes
// replaces them.
TEST_F(FaultRun, ReplacedFilesKeptAsideOnAnotherFileSystem) {
  Install(OtherFileSystem(user_ / "Temp"));
  EXPECT_TRUE(InstalledWhole());
  EXPECT_NE(ReadBytes(game_ / "engine.exe"), "my engine");
  ExpectNothingLeft();
  Install();
  const std::uint64_t changes = Changes();
  for (std::uint64_t at : {changes / 2, changes * 19 / 20}) {
    MakeUsersMachine();
    Install(KillAt(at, user_ / "Temp"));
    NextStart(OtherFileSystem(user_ / "Temp"));
    ExpectAsBeforeOrWhole("killed at " + std::to_string(at));
  }
}

// A file of the game that cannot be removed: the uninstaller says which, keeps what it needs to
// run again, and a second run once the file is free finishes.
TEST_F(FaultRun, AnUninstallThatCannotRemoveAFileKeepsItsRecord) {
  Install();
  ASSERT_TRUE(InstalledWhole());
  ScopedEnv log{"CASTELLAN_MSGBOX_LOG", (root_ / "boxes.log").string()};
  Uninstall(Undeletable("/Castellan/sxpbrowser.dll"));
  EXPECT_TRUE(fs::exists(game_ / "sxpbrowser.dll"));
  for (const char* kept : {"uninstall.exe", "install.log", "MsgBox.exe", "Media/strings.txt"}) {
    EXPECT_TRUE(fs::exists(game_ / kept)) << kept;
  }
  EXPECT_TRUE(platform::registry::ReadString(Hive::CurrentUser, kGameKey, "InstallDir"));
  EXPECT_NE(ReadBytes(root_ / "boxes.log").find("sxpbrowser.dll"), std::string::npos);
  Uninstall();
  // The user's own saves stay, as they always did.
  EXPECT_EQ(TreeListing(game_), (std::map<std::string, std::string>{{"Saves", "<folder>"},
                                                                    {"Saves/one.sav", "my game"}}));
  EXPECT_FALSE(platform::registry::KeyExists(Hive::CurrentUser, kGameKey));
  ExpectNothingLeft();
}

}  // namespace
}  // namespace installer
