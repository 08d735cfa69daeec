/*
 * Checks the set-up in two ways: by calling its functions directly, and by starting the built
 * program as a child process. The fixture lays out a small disc, system folder and wizard folder
 * under a temporary root that stands in for the Windows drives. Copies of one fake program act as
 * regsvr32.exe and as the wizard, and the started.log found in their folders shows what was
 * started and with which arguments. The tests then compare those logs, the copied files and the
 * desktop shortcut with what the set-up promises.
 */
#include "regprep/setup.h"

#include <gtest/gtest.h>

#include "platform/lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/testing.h"

namespace regprep {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

TEST(Setup, LoadingTextFollowsTheLastKnownLanguage) {
  using V = std::vector<std::string>;
  // The design text has a space before its dots and the English text has none, so this case and
  // the english one below tell the fallback from a match.
  EXPECT_EQ(LoadingText(V{}), "Loading, please wait ...");
  EXPECT_EQ(LoadingText(V{"/language=FrEnCh"}), "Chargement en cours, veuillez patienter...");
  // Only the value is compared without regard to case; the capital L in the key makes the argument
  // unknown.
  EXPECT_EQ(LoadingText(V{"/Language=french"}), "Loading, please wait ...");
  EXPECT_EQ(LoadingText(V{"/language=latin"}), "Loading, please wait ...");
  EXPECT_EQ(LoadingText(V{"/language=english"}), "Loading, please wait...");
  // The unknown value in the middle does not stop the search, and dutch, being later, wins over
  // german.
  EXPECT_EQ(LoadingText(V{"/language=german", "/language=klingon", "/language=dutch"}),
            "Bezig met laden, moment geduld alstublieft...");
}

class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    own_ = platform::paths::ToHostPath("D:\\Setup");
    WriteBytes(own_ / "register" / "config.xml", "<settings/>");
    WriteBytes(own_ / "register" / "schedule.exe", "new schedule");
    WriteBytes(own_ / "register" / "dll" / "STDOLE2.TLB", "new");
    WriteBytes(own_ / "register" / "dll" / "msxml.dll", "new");
    system_ = platform::paths::ToHostPath("C:\\Windows\\System32");
    WriteBytes(system_ / "msxml.dll", "old");
    // Under this name the fake program logs each registration instead of performing it.
    fs::copy_file(FAKE_WIZARD, system_ / "regsvr32.exe");
    wizard_ = platform::paths::ToHostPath("C:\\Program Files\\Pelmora\\Register");
    WriteBytes(wizard_ / "schedule.exe", "old schedule");
    // With the write permission gone, the set-up has to replace a read-only file, not just an old
    // one.
    fs::permissions(wizard_ / "schedule.exe", fs::perms::owner_read);
    desktop_ = platform::paths::ToHostPath(
        *platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::Desktop));
  }
  // SetUp leaves register.exe out, so a test that skips this call gets the case where the wizard
  // cannot start.
  void ProvideWizard() { fs::copy_file(FAKE_WIZARD, own_ / "register" / "register.exe"); }
  fs::path Shortcut() const { return desktop_ / "Pelmora Product Registration.lnk"; }

  // Declaration order matters here: env_ takes its value from root_, and on destruction the
  // variable is restored before the folder goes.
  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
  fs::path own_, system_, wizard_, desktop_;
};

TEST_F(SetupRun, PutsEverythingInPlaceRunsTheWizardAndLinksIt) {
  ProvideWizard();
  // Stays false if the hook is never called, so one flag checks both the call and its place before
  // the shortcut.
  bool hidden = false;
  Outcome outcome = RunSetup(own_, "\"C:\\disc\\regprep.exe\" /language=french",
                             {.wizard_starting = [&] { hidden = !fs::exists(Shortcut()); }});
  ASSERT_EQ(outcome, Outcome::Done);
  EXPECT_TRUE(hidden);  // the window hid before the wizard ran, and no shortcut existed yet
  EXPECT_EQ(ReadBytes(wizard_ / "schedule.exe"), "new schedule");
  EXPECT_EQ(ReadBytes(wizard_ / "config.xml"), "<settings/>");
  EXPECT_EQ(ReadBytes(system_ / "STDOLE2.TLB"), "new");
  EXPECT_EQ(ReadBytes(system_ / "msxml.dll"), "old");  // never replaced ...
  // ... but registered all the same, like every file from index 11 on, in order.
  std::string registered = ReadBytes(system_ / "started.log");
  // Position 0 makes comdlg32.ocx the first registration. The fixture provides no such file, so a
  // missing file is handed to regsvr32 as well.
  EXPECT_EQ(registered.find("-s\nC:\\Windows\\System32\\comdlg32.ocx\n\n"), 0u) << registered;
  EXPECT_NE(registered.find("-s\nC:\\Windows\\System32\\msxml3.dll\n\n"), std::string::npos);
  // Counting dashes counts starts, as each one logs a single "-s"; this holds while no logged path
  // contains a dash.
  EXPECT_EQ(std::count(registered.begin(), registered.end(), '-'), 8);
  // The log has one argument per line, so the wizard received the whole string as a single
  // argument, quotes included.
  EXPECT_EQ(ReadBytes(wizard_ / "started.log"), "\"C:\\disc\\regprep.exe\" /language=french\n\n");

  platform::Result<platform::shell::Shortcut> link = platform::shell::ReadShortcut(Shortcut());
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->target, "C:\\Program Files\\Pelmora\\Register\\register.exe");
  EXPECT_EQ(link->description, "Register your Pelmora Products");
  EXPECT_EQ(link->working_folder, "C:\\Program Files\\Pelmora\\Register");
  EXPECT_EQ(link->arguments, "\"C:\\disc\\regprep.exe\" /language=french");
  EXPECT_EQ(link->show_command, 0);
  EXPECT_EQ(link->icon_file, "") << "the target's own icon";
  EXPECT_EQ(link->icon_index, 0);
}

TEST_F(SetupRun, WithoutAWizardThereIsNoShortcut) {
  EXPECT_EQ(RunSetup(own_, "\"x\""), Outcome::WizardNotStarted);
  EXPECT_FALSE(fs::exists(Shortcut()));
  // Files already copied stay in place when the wizard fails to start.
  EXPECT_EQ(ReadBytes(wizard_ / "config.xml"), "<settings/>");
}

// A second start ends before it shows or paints anything, and does nothing.
TEST_F(SetupRun, ASecondSetupShowsNoWindowAndDoesNothing) {
  ProvideWizard();
  fs::copy_file(REGPREP_PROGRAM, own_ / "regprep.exe");
  std::optional<platform::lock::FileLock> first = TakeSingleInstanceLock();
  ASSERT_TRUE(first);
  // The lock is refused even to the process that already holds it.
  EXPECT_FALSE(TakeSingleInstanceLock());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  const fs::path shots = root_ / "shots";
  platform::Result<platform::process::Child> run = platform::process::Start(
      own_ / "regprep.exe", {"--screenshots", shots.string(), "--frames", "1"});
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->Wait(), 0);
  EXPECT_FALSE(fs::exists(shots) && !fs::is_empty(shots)) << "no window was painted";
  EXPECT_FALSE(fs::exists(wizard_ / "config.xml"));
  EXPECT_FALSE(fs::exists(system_ / "started.log"));

  // Once the first has ended, a set-up paints its loading window.
  first.reset();
  // The program and its arguments are the same as before, so the released lock accounts for the
  // different result.
  run = platform::process::Start(own_ / "regprep.exe",
                                 {"--screenshots", shots.string(), "--frames", "1"});
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->Wait(), 0);
  ASSERT_TRUE(fs::exists(shots));
  EXPECT_FALSE(fs::is_empty(shots));
}

TEST_F(SetupRun, TheProgramHandsItsWholeCommandLineOn) {
  ProvideWizard();
  fs::copy_file(REGPREP_PROGRAM, own_ / "regprep.exe");
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  platform::Result<platform::process::Child> run =
      platform::process::Start(own_ / "regprep.exe", {"/language=german", "/game=A"});
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->Wait(), 0);
  // The child is started by its host path but must report itself by its Windows path.
  std::string own_program = "D:\\Setup\\regprep.exe";
  EXPECT_EQ(ReadBytes(wizard_ / "started.log"),
            "\"" + own_program + "\" /language=german /game=A\n\n");
  EXPECT_EQ(platform::shell::ReadShortcut(Shortcut())->arguments,
            "\"" + own_program + "\" /language=german /game=A");
  // Without arguments the separating space is trimmed off and only the quoted path remains.
  EXPECT_EQ(PassedOnCommandLine("/opt/regprep.exe", {}), "\"/opt/regprep.exe\"");
}

}  // namespace
}  // namespace regprep
