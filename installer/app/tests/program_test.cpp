// Runs of the real Setup.exe on a fake root with the sample disc as drive D:, headless, driven
// by scripted events: the first start, the working copy's modes and single instance, the panel
// and the pages' transitions, seen through the registry, the files and the screenshots.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "installer/app/installer_app.h"
#include "installer/app/start.h"
#include "platform/display.h"
#include "platform/lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::display::Framebuffer;
using platform::display::Rgb;
using platform::registry::Hive;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

constexpr char kGameKey[] = "SOFTWARE\\TarnwellWorks\\Castellan";
constexpr platform::display::Pixel kBackground = Rgb(56, 7, 7);
constexpr platform::display::Pixel kPanelFrame = Rgb(150, 110, 60);

class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path built = SAMPLE_DISC;
    if (!fs::exists(built / "Setup.exe")) GTEST_SKIP() << "sample disc not built: " << built;
    fs::create_directories(disc_);
    for (const char* file : {"Setup.exe", "unrar.dll", "MsgBox.exe", "cd1"}) {
      fs::copy_file(built / file, disc_ / file);
    }
    // The pictures are only read: the disc shares them with the build.
    for (const char* folder :
         {"MainMedia", "MediaEngl", "MediaFran", "MediaGerm", "MediaItal", "MediaSpan"}) {
      fs::create_directory_symlink(built / folder, disc_ / folder);
    }
  }

  // Runs Setup.exe from the disc and waits for it.
  int Run(std::vector<std::string> args) {
    platform::process::StartOptions options;
    options.working_folder = disc_;
    auto child = platform::process::Start(disc_ / "Setup.exe", args, options);
    EXPECT_TRUE(child) << child.error();
    return child ? child->Wait() : -1;
  }
  // Runs the working copy directly (as the first start would have started it).
  int RunCopy(std::vector<std::string> args) {
    args.push_back("-CDPath");
    args.push_back("D:\\");
    return Run(std::move(args));
  }
  std::vector<std::string> ShotNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(shots_, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (auto& name : names) name = name.substr(name.find('-') + 1);  // drop the frame number
    return names;
  }
  void WriteScript(std::string_view text) { WriteBytes(script_, text); }
  void Installed() {
    ASSERT_TRUE(platform::registry::WriteString(Hive::CurrentUser, kGameKey, "InstallDir",
                                                "C:\\Games\\Castellan"));
    ASSERT_TRUE(
        platform::registry::WriteString(Hive::CurrentUser, kGameKey, "MediaDir", "MediaEngl"));
    ASSERT_TRUE(
        platform::registry::WriteString(Hive::CurrentUser, kGameKey, "ExeCDPath", "D:\\Setup.exe"));
  }

  TempDir root_;
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
  ScopedEnv no_pick_{"CASTELLAN_PICK", std::nullopt};
  fs::path disc_ = root_ / "drive_d";
  fs::path game_ = root_ / "drive_c" / "Games" / "Castellan";
  fs::path shots_ = root_ / "shots";
  fs::path shot_ = root_ / "last.png";
  fs::path script_ = root_ / "events.txt";
};

// Waits (boundedly) until the working copy that a first start began has ended.
bool WaitForWorkingCopy(const fs::path& shot) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(shot) && platform::lock::AcquireNamed(kInstanceLockName)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<fs::path> PrivateFolders(const fs::path& root) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root / "drive_c")) {
    if (entry.is_directory() && entry.path().filename().string().starts_with(kTempFolderPrefix)) {
      found.push_back(entry.path());
    }
  }
  return found;
}

TEST_F(SetupRun, FirstStartStoresItselfAndStartsAPrivateCopy) {
  EXPECT_EQ(Run({"--frames", "2", "--screenshot", shot_.string()}), 0);
  EXPECT_EQ(*platform::registry::ReadString(Hive::CurrentUser, kGameKey, "ExeCDPath"),
            "D:\\Setup.exe");
  EXPECT_EQ(*platform::registry::ReadString(Hive::CurrentUser,
                                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                            "__TarnwellAdditionalInstallation__"),
            "\"D:\\Setup.exe\" -AdditionalInstall");
  ASSERT_TRUE(WaitForWorkingCopy(shot_)) << "the working copy did not run";

  // The working copy ran from its private folder (its screenshot exists) and took the folder
  // with it when it ended: starts leave nothing in Temp.
  EXPECT_TRUE(PrivateFolders(root_.path()).empty());

  // A second start makes its own folder and takes it with it likewise.
  fs::remove(shot_);
  EXPECT_EQ(Run({"--frames", "2", "--screenshot", shot_.string()}), 0);
  ASSERT_TRUE(WaitForWorkingCopy(shot_));
  EXPECT_TRUE(PrivateFolders(root_.path()).empty());
}

TEST_F(SetupRun, ASecondWorkingCopyEndsAtOnce) {
  auto held = platform::lock::AcquireNamed(kInstanceLockName);
  ASSERT_TRUE(held);
  EXPECT_EQ(RunCopy({"--frames", "5", "--screenshot", shot_.string()}), 0);
  EXPECT_FALSE(fs::exists(shot_));
}

TEST_F(SetupRun, AdditionalInstallNeedsAFolderAndSomethingLeftToOffer) {
  EXPECT_EQ(RunCopy({"-AdditionalInstall", "--screenshot", shot_.string()}), 1);
  EXPECT_FALSE(fs::exists(shot_));

  Installed();
  // The finishing step starts the disc program again; here it is one that ends at once.
  fs::remove(disc_ / "Setup.exe");
  WriteBytes(disc_ / "Setup.exe", "#!/bin/sh\necho started >> \"${0%/*}/relaunched.txt\"\n");
  fs::permissions(disc_ / "Setup.exe", fs::perms::owner_all);
  // Offers all made, a longer file, and offers left: each run finishes and hands over.
  for (const std::string& bytes : {std::string(16, '\1'), std::string(17, '\1'),
                                   std::string(15, '\1'), std::string(15, '\1') + '\2'}) {
    WriteBytes(game_ / "addinstf.bin", bytes);
    fs::remove(disc_ / "relaunched.txt");
    EXPECT_EQ(RunCopy({"-AdditionalInstall", "--frames", "3", "--screenshot", shot_.string()}), 0);
    // The run ends by starting the disc program again, into the play menu, without waiting for
    // it: its start is awaited here, boundedly.
    for (int i = 0; i < 200 && !fs::exists(disc_ / "relaunched.txt"); ++i) ::usleep(10000);
    EXPECT_TRUE(fs::exists(disc_ / "relaunched.txt")) << bytes.size();
  }
}

TEST_F(SetupRun, ModeFollowsTheInstallation) {
  Installed();
  // InstallDir alone: a new installation.
  EXPECT_EQ(RunCopy({"--frames", "2", "--screenshots", shots_.string()}), 0);
  EXPECT_EQ(ShotNames(), std::vector<std::string>{"language.png"});

  WriteBytes(game_ / "install.log", "x\r\n");
  WriteBytes(game_ / "uninstall.exe", "");
  fs::remove_all(shots_);
  EXPECT_EQ(RunCopy({"--frames", "2", "--screenshots", shots_.string()}), 0);
  EXPECT_EQ(ShotNames(), std::vector<std::string>{"play-menu.png"});

  // Only the five language folders are read: any other MediaDir cannot load a string table.
  ASSERT_TRUE(platform::registry::WriteString(Hive::CurrentUser, kGameKey, "MediaDir",
                                              "..\\drive_d\\MediaEngl"));
  EXPECT_EQ(RunCopy({"--frames", "2"}), 1);
}

TEST_F(SetupRun, PanelIsCentredOn1024x768) {
  EXPECT_EQ(RunCopy({"--frames", "2", "--screenshot", shot_.string()}), 0);
  auto frame = platform::display::LoadPng(shot_);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width(), 1024);
  ASSERT_EQ(frame->height(), 768);
  EXPECT_EQ(frame->Get(0, 0), kBackground);
  EXPECT_EQ(frame->Get(236, 300), kBackground);
  EXPECT_EQ(frame->Get(237, 300), kPanelFrame);  // the panel's left edge
  EXPECT_EQ(frame->Get(786, 300), kPanelFrame);
  EXPECT_EQ(frame->Get(787, 300), kBackground);
  EXPECT_EQ(frame->Get(500, 163), kBackground);
  EXPECT_EQ(frame->Get(500, 164), kPanelFrame);
  EXPECT_EQ(frame->Get(500, 603), kPanelFrame);
  EXPECT_EQ(frame->Get(500, 604), kBackground);
}

TEST_F(SetupRun, TheEngineWindowEndsTheLoop) {
  auto engine = platform::windows::WindowRegistration::Register("Olm_KERNEL", "Tarnwell engine");
  ASSERT_TRUE(engine);
  // Without the engine window this would run for a very long time.
  EXPECT_EQ(RunCopy({"--frames", "100000000", "--screenshot", shot_.string()}), 0);
  EXPECT_TRUE(fs::exists(shot_));
}

// Minimised, the installer neither draws nor looks for the engine's window (its input still
// arrives); restored, the engine's window ends it.
TEST_F(SetupRun, MinimisedItWaitsForTheRestoreBeforeItEnds) {
  auto engine = platform::windows::WindowRegistration::Register("Olm_KERNEL", "Tarnwell engine");
  ASSERT_TRUE(engine);
  WriteScript(
      "0 minimize\n"
      "3 click 297 482\n"  // language: English
      "6 restore\n"
      "9 click 297 482\n");  // install menu: Install (never reached)
  EXPECT_EQ(RunCopy({"--frames", "100000", "--events", script_.string(), "--screenshots",
                     shots_.string()}),
            0);
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"language.png", "install-menu.png"}));
}

// A quit (the window closed, the session ending, SIGTERM) ends the installer from any page, as
// a normal end: exit code 0 and its last screenshot.
TEST_F(SetupRun, AQuitEndsTheProgramFromAnyPage) {
  WriteScript(
      "2 click 297 482\n"  // language: English
      "4 click 297 482\n"  // install menu: Install
      "6 click 443 510\n"  // licence: Accept
      "8 quit\n");         // on the options page
  EXPECT_EQ(RunCopy({"--frames", "100000", "--events", script_.string(), "--screenshots",
                     shots_.string()}),
            0);
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"language.png", "install-menu.png",
                                                   "licence.png", "options.png"}));

  // The session's end arrives as SIGTERM.
  fs::remove_all(shots_);
  platform::process::StartOptions options;
  options.working_folder = disc_;
  auto child = platform::process::Start(disc_ / "Setup.exe",
                                        {"--frames", "100000000", "--screenshots", shots_.string(),
                                         "--screenshot", shot_.string(), "-CDPath", "D:\\"},
                                        options);
  ASSERT_TRUE(child) << child.error();
  // Its loop runs once its first page's screenshot is there.
  for (int i = 0; i < 6000 && !fs::exists(shots_ / "00000-language.png"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(shots_ / "00000-language.png"));
  ::kill(child->pid(), SIGTERM);
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_TRUE(fs::exists(shot_));
}

// Screen positions: the panel's origin is (237, 164).
TEST_F(SetupRun, PagesFollowTheTransitionTable) {
  WriteScript(
      "2 click 297 482\n"     // language: English
      "4 click 297 482\n"     // install menu: Install
      "6 click 578 510\n"     // licence: Cancel
      "8 click 297 482\n"     // install menu: Install
      "10 click 443 510\n"    // licence: Accept
      "12 click 643 513\n"    // options: Cancel
      "14 click 297 482\n"    // install menu: Install
      "16 click 443 510\n"    // licence: Accept
      "18 click 376 513\n"    // options: Install
      "20 click 507 510\n");  // progress: Cancel (nothing without an installation under way)
  // The failed run hands the menu back from its worker: frames to spare for a busy machine,
  // since a run still open when the frames end is cancelled and shows no menu again.
  EXPECT_EQ(
      RunCopy({"--frames", "600", "--events", script_.string(), "--screenshots", shots_.string()}),
      0);
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"language.png", "install-menu.png",
                                                   "licence.png", "install-menu.png", "licence.png",
                                                   "options.png", "install-menu.png", "licence.png",
                                                   "options.png", "progress.png",
                                                   // no archives on this disc: rolled back
                                                   "install-menu.png"}));
  EXPECT_EQ(*platform::registry::ReadString(Hive::CurrentUser, kGameKey, "MediaDir"), "MediaEngl");
}

TEST_F(SetupRun, ExitEndsTheProgramFromEveryMenu) {
  // Language page: Exit at (404, 388) in the panel.
  WriteScript("1 click 650 562\n");
  EXPECT_EQ(RunCopy({"--frames", "100000", "--events", script_.string(), "--screenshots",
                     shots_.string()}),
            0);
  EXPECT_EQ(ShotNames(), std::vector<std::string>{"language.png"});
  // Install menu: Exit.
  fs::remove_all(shots_);
  WriteScript("1 click 297 482\n3 click 297 562\n");
  EXPECT_EQ(RunCopy({"--frames", "100000", "--events", script_.string(), "--screenshots",
                     shots_.string()}),
            0);
  EXPECT_EQ(ShotNames(), (std::vector<std::string>{"language.png", "install-menu.png"}));
}

TEST_F(SetupRun, PlayMenuStartsTheUninstallerAndQuits) {
  Installed();
  WriteBytes(game_ / "install.log", "x\r\n");
  WriteBytes(game_ / "uninstall.exe", "#!/bin/sh\necho started > \"$0.ran\"\n");
  fs::permissions(game_ / "uninstall.exe", fs::perms::owner_all);
  WriteScript("1 click 297 542\n");  // Uninstall at (0, 368)
  EXPECT_EQ(RunCopy({"--frames", "100000", "--events", script_.string()}), 0);
  for (int i = 0; i < 250 && !fs::exists(game_ / "uninstall.exe.ran"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(game_ / "uninstall.exe.ran"));
}

// Chosen pixels of each page's screenshot: the panel, each page's own marks, and a menu
// highlight under the mouse.
TEST_F(SetupRun, ScreenshotsOfThePages) {
  WriteScript(
      "1 move 297 482\n"     // over English
      "3 click 297 482\n"    // English
      "5 click 297 482\n"    // Install
      "7 click 443 510\n"    // Accept
      "9 click 376 513\n");  // Install
  EXPECT_EQ(RunCopy({"--frames", "12", "--events", script_.string(), "--screenshots",
                     shots_.string(), "--screenshot", shot_.string()}),
            0);
  std::map<std::string, Framebuffer> shots;
  for (const auto& entry : fs::directory_iterator(shots_)) {
    auto name = entry.path().filename().string();
    shots[name.substr(name.find('-') + 1)] = *platform::display::LoadPng(entry.path());
  }
  ASSERT_EQ(shots.size(), 5u);
  for (const auto& [name, frame] : shots) {
    EXPECT_EQ(frame.Get(237, 164), kPanelFrame) << name;
    EXPECT_EQ(frame.Get(10, 10), kBackground) << name;
  }
  // The options page's folder field and the licence page's text box.
  EXPECT_EQ(shots["options.png"].Get(312, 475), kPanelFrame);
  EXPECT_EQ(shots["licence.png"].Get(257, 279), kPanelFrame);
  // A slide covers the progress page's own dark red background: the first while the run goes
  // on, or the last (the run's end sets the bar full) when this disc's run, with nothing to
  // unpack, has already ended before the page's first frame.
  const auto slide = shots["progress.png"].Get(237 + 4 + 3, 164 + 110 + 3);
  EXPECT_TRUE(platform::display::Red(slide) > 90 || platform::display::Blue(slide) > 100)
      << std::hex << slide;

  // Hover: the English entry of the language page lights up while the mouse is over it.
  fs::remove_all(shots_);
  WriteScript("1 move 297 482\n");
  EXPECT_EQ(
      RunCopy({"--frames", "3", "--events", script_.string(), "--screenshot", shot_.string()}), 0);
  const auto hovered = *platform::display::LoadPng(shot_);
  WriteScript("1 move 900 700\n");
  EXPECT_EQ(
      RunCopy({"--frames", "3", "--events", script_.string(), "--screenshot", shot_.string()}), 0);
  const auto plain = *platform::display::LoadPng(shot_);
  EXPECT_NE(hovered.Get(237 + 100, 164 + 318), plain.Get(237 + 100, 164 + 318));
  EXPECT_EQ(hovered.Get(237 + 100, 164 + 250), plain.Get(237 + 100, 164 + 250));
}

}  // namespace
}  // namespace installer
