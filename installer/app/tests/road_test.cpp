// The sample game's whole road through the real programs on a fake root, headless: the disc's
// Setup.exe installs it by a scripted event file, the launcher starts its engine, and
// uninstall.exe removes it again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "installer/app/start.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::registry::Hive;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

constexpr char kGameKey[] = "SOFTWARE\\TarnwellWorks\\Castellan";
constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Castellan";

// True while a process runs a program that lies under `root` (started there, or by a program
// started there).
bool ProgramsRunningUnder(const fs::path& root) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const fs::path program = fs::read_symlink(entry.path() / "exe", error);
    if (!error && program.native().starts_with(root.native() + "/")) return true;
  }
  return false;
}

bool WaitUntilEnded(const fs::path& root) {
  for (int i = 0; i < 12000 && ProgramsRunningUnder(root); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !ProgramsRunningUnder(root);
}

class SampleGameRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path cd1 = SAMPLE_DISC;
    const fs::path cd2 = cd1.parent_path() / "cd2";
    if (!fs::exists(cd1 / "data1.rar")) GTEST_SKIP() << "sample game not built: " << cd1;
    // Both discs in one drive, as one DVD would hold them. The programs are copied (the first
    // start copies itself from its own folder); everything else is only read.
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
  }
  void TearDown() override { EXPECT_TRUE(WaitUntilEnded(root_.path())); }

  int Run(const fs::path& program, const fs::path& folder, std::vector<std::string> args = {}) {
    platform::process::StartOptions options;
    options.working_folder = folder;
    auto child = platform::process::Start(program, args, options);
    EXPECT_TRUE(child) << child.error();
    return child ? child->Wait() : -1;
  }

  TempDir root_;
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
  // Programs started without options (the play menu, the engine) end by themselves.
  ScopedEnv frames_{"CASTELLAN_FRAMES", "150"};
  ScopedEnv msgbox_log_{"CASTELLAN_MSGBOX_LOG", (root_ / "msgbox.log").string()};
  fs::path disc_ = root_ / "drive_d";
  fs::path game_ = root_ / "drive_c" / "Program Files" / "Castellan";
  fs::path user_ = root_ / "drive_c" / "Users" / "Player";
  fs::path group_ = user_ / "Start Menu" / "Programs" / "Castellan";
};

TEST_F(SampleGameRoad, InstallStartAndUninstall) {
  // Screen positions: the panel's origin is (237, 164).
  WriteBytes(root_ / "events.txt",
             "2 click 297 482\n"  // language: English
             "4 click 297 482\n"  // install menu: Install
             "6 click 443 510\n"  // licence: Accept
             "8 click 376 513\n"  // options: Install into the default folder
             "9 await quality\n"
             "10 click 629 444\n"    // quality: high
             "12 click 513 513\n");  // Continue
  {
    ScopedEnv no{"CASTELLAN_MSGBOX_ANSWER", "2"};  // no further runtime installation
    EXPECT_EQ(Run(disc_ / "Setup.exe", disc_,
                  {"--frames", "100000", "--events", (root_ / "events.txt").string()}),
              0);
    ASSERT_TRUE(WaitUntilEnded(root_.path()));
  }

  EXPECT_EQ(*platform::registry::ReadString(Hive::CurrentUser, kGameKey, "InstallDir"),
            "C:\\Program Files\\Castellan");
  EXPECT_EQ(*platform::registry::ReadString(Hive::LocalMachine, kUninstallKey, "UninstallString"),
            "C:\\Program Files\\Castellan\\uninstall.exe");
  const std::string log = ReadBytes(game_ / "install.log");
  EXPECT_TRUE(
      log.starts_with("C:\\Program Files\\Castellan\\launcher\r\n"
                      "C:\\Program Files\\Castellan\\\r\n"))
      << log;
  EXPECT_TRUE(log.ends_with("addinstf.bin\r\nuninstall.exe\r\nMedia\\strings.txt\r\nMedia\r\n"));
  for (const char* file : {"engine.exe", "sxpbrowser.dll", "MsgBox.exe", "uninstall.exe",
                           "launcher", "Internet/Cash/start.zep", "Media/strings.txt"}) {
    EXPECT_TRUE(fs::exists(game_ / file)) << file;
  }
  EXPECT_EQ(ReadBytes(game_ / "settings.cfg"), "detail high\n");
  EXPECT_TRUE(fs::exists(user_ / "Desktop" / "Castellan.lnk"));
  EXPECT_TRUE(fs::exists(group_ / "Uninstall Castellan.lnk"));
  // Each working copy (the wizard's, and the play menu's the installation ends in) took its
  // private folder with it.
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(user_ / "Temp")) {
    copies += entry.path().filename().string().starts_with(kTempFolderPrefix);
  }
  EXPECT_EQ(copies, 0);

  // The launcher starts the engine and ends at once; the engine shows its window until its
  // frames are done.
  EXPECT_EQ(Run(game_ / "launcher", game_), 0);
  bool engine_seen = false;
  for (int i = 0; i < 3000 && !engine_seen; ++i) {
    engine_seen = platform::windows::FindWindow("Olm_KERNEL", "Tarnwell engine");
    if (!engine_seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(engine_seen);
  ASSERT_TRUE(WaitUntilEnded(root_.path()));

  {
    ScopedEnv yes{"CASTELLAN_MSGBOX_ANSWER", "1"};
    EXPECT_EQ(Run(game_ / "uninstall.exe", game_), 0);
  }
  EXPECT_FALSE(fs::exists(game_));
  EXPECT_FALSE(fs::exists(user_ / "Desktop" / "Castellan.lnk"));
  EXPECT_FALSE(fs::exists(group_));
  EXPECT_FALSE(platform::registry::ReadString(Hive::CurrentUser, kGameKey, "InstallDir"));
  EXPECT_FALSE(
      platform::registry::ReadString(Hive::LocalMachine, kUninstallKey, "UninstallString"));
  EXPECT_TRUE(ReadBytes(root_ / "msgbox.log")
                  .find("\"Castellan has been removed from your "
                        "computer.\"") != std::string::npos);
}

}  // namespace
}  // namespace installer
