// The sample game's whole road through the real programs on a fake root, headless: the disc's
// Setup.exe installs it by a scripted event file, the launcher starts its engine, and
// uninstall.exe removes it again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "installer/app/start.h"
#include "installer/app/tests/programs_under.h"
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

// Every file (with a hash of its bytes) and folder below `folder`, but the private temporary
// folders every start of the disc program makes.
std::map<std::string, std::size_t> Tree(const fs::path& folder) {
  std::map<std::string, std::size_t> tree;
  if (!fs::exists(folder)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (name.starts_with("Users/Player/Temp")) continue;
    tree[name] = entry.is_directory() ? 0 : std::hash<std::string>{}(ReadBytes(entry.path()));
  }
  return tree;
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
  // First the folders the installation made for itself, then the launcher.
  EXPECT_TRUE(
      log.starts_with("C:\\Program Files\\\r\n"
                      "C:\\Program Files\\Castellan\\\r\n"
                      "C:\\Program Files\\Castellan\\launcher\r\n"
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
  EXPECT_FALSE(fs::exists(game_.parent_path()));  // made by the installer, empty now
  EXPECT_FALSE(fs::exists(user_ / "Desktop" / "Castellan.lnk"));
  EXPECT_FALSE(fs::exists(group_));
  EXPECT_FALSE(platform::registry::ReadString(Hive::CurrentUser, kGameKey, "InstallDir"));
  EXPECT_FALSE(
      platform::registry::ReadString(Hive::LocalMachine, kUninstallKey, "UninstallString"));
  EXPECT_TRUE(ReadBytes(root_ / "msgbox.log")
                  .find("\"Castellan has been removed from your "
                        "computer.\"") != std::string::npos);
}

// The progress page's Cancel, answered yes, at each frame from Install on: afterwards the disc is
// as before, or (once the quality page has taken the progress page's place, where Continue lies
// under the same spot) the game is installed whole. Never anything between.
TEST_F(SampleGameRoad, CancelAtAnyFrameRollsBackOrCompletes) {
  ScopedEnv yes{"CASTELLAN_MSGBOX_ANSWER", "1"};
  const fs::path c = root_ / "drive_c";
  int rolled_back = 0;
  int completed = 0;
  for (int cancel : {8, 9, 10, 11, 12, 14, 17, 21}) {
    SCOPED_TRACE(cancel);
    fs::remove_all(c);
    for (const char* folder : {"Desktop", "Start Menu/Programs", "Temp"}) {
      fs::create_directories(user_ / folder);
    }
    const auto before = Tree(c);
    const std::string later = std::to_string(cancel + 1);
    WriteBytes(root_ / "events.txt",
               "2 click 297 482\n4 click 297 482\n6 click 443 510\n"
               "8 click 376 513\n" +  // options: Install
                   std::to_string(cancel) +
                   " click 512 510\n" +  // Cancel (or Continue)
                   later + " await quality\n" + later + " click 629 444\n" + later +
                   " click 513 513\n");
    EXPECT_EQ(Run(disc_ / "Setup.exe", disc_,
                  {"--frames", "400", "--events", (root_ / "events.txt").string()}),
              0);
    ASSERT_TRUE(WaitUntilEnded(root_.path()));
    if (fs::exists(game_ / "install.log")) {
      ++completed;
      EXPECT_TRUE(fs::exists(game_ / "uninstall.exe"));
      EXPECT_EQ(ReadBytes(game_ / "settings.cfg"), "detail high\n");
      EXPECT_TRUE(fs::exists(group_ / "Uninstall Castellan.lnk"));
    } else {
      ++rolled_back;
      EXPECT_EQ(Tree(c), before);
    }
  }
  EXPECT_GT(rolled_back, 0);
  std::printf("Cancel by frame: %d rolled back, %d completed\n", rolled_back, completed);
}

// Failures before the worker starts leave nothing either: without "unrar.dll" on the disc the
// folder made for the game and the launcher copied into it go again.
TEST_F(SampleGameRoad, AMissingLibraryLeavesNothing) {
  fs::remove(disc_ / "unrar.dll");
  for (const char* folder : {"Desktop", "Start Menu/Programs"}) {
    fs::create_directories(user_ / folder);  // made by any start of the program
  }
  const auto before = Tree(root_ / "drive_c");
  WriteBytes(root_ / "events.txt",
             "2 click 297 482\n4 click 297 482\n6 click 443 510\n8 click 376 513\n");
  EXPECT_EQ(Run(disc_ / "Setup.exe", disc_,
                {"--frames", "40", "--events", (root_ / "events.txt").string()}),
            0);
  ASSERT_TRUE(WaitUntilEnded(root_.path()));
  EXPECT_EQ(Tree(root_ / "drive_c"), before);
  EXPECT_FALSE(fs::exists(game_.parent_path()));
}

}  // namespace
}  // namespace installer
