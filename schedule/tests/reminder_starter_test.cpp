/*
 * Checks the argument text built for the wizard, then whole reminder runs against a temporary root
 * holding a Startup shortcut. A fake wizard copied in as register.exe logs what it receives, so
 * the tests judge a run by its outcome, that log and whether the shortcut remains. Most runs call
 * RunReminder with a fixed time; the last one starts the real program, which reads the real clock.
 */
#include "schedule/reminder_starter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "register/get_command_line.h"
#include "register/reminder.h"
#include "register/wizard_state.h"

namespace schedule {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;

TEST(ReminderStarter, ArgumentsForTheWizard) {
  using register_wizard::GetCommandLine;
  // The slashes inside the date do not split it, as no blank precedes them.
  EXPECT_EQ(WizardArguments(GetCommandLine("/1/5/2027", 5)), "/default=1");
  // Each piece keeps the blank that stood before the next slash and the join adds another, hence
  // the double blanks; the last piece has none to keep.
  EXPECT_EQ(WizardArguments(GetCommandLine("/1/5/2027 /game=A /language=B /country= /url=U", 5)),
            "/default=1 /game=A  /language=B  /country=  /url=U");
  // A value holding " /" splits; the fifth argument is the last one taken.
  EXPECT_EQ(WizardArguments(GetCommandLine("/d /game=A /B /language=C /country=D /url=U", 5)),
            "/default=1 /game=A  /B  /language=C  /country=D ");
}

class ReminderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    startup_ = platform::paths::ToHostPath(
        *platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::Startup));
    platform::testing::WriteBytes(startup_ / "Pelmora register.lnk", "[Desktop Entry]\n");
  }
  // Left out of SetUp so that a test can run with no wizard in the folder.
  void InstallWizard() { fs::copy_file(FAKE_WIZARD, folder_ / "register.exe"); }
  RunResult RunAt(std::time_t moment, std::time_t now, const std::string& rest = "") {
    return RunReminder("/" + register_wizard::FormatReminderMoment(moment) + rest, folder_, now);
  }
  bool ShortcutStays() const { return fs::exists(startup_ / "Pelmora register.lnk"); }

  // Declaration order matters: env_ and folder_ are initialised from root_, and startup_ is filled
  // in SetUp, once the variable is set.
  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
  fs::path folder_ = root_ / "Program Files Folder";
  fs::path startup_;
  std::time_t now_ = 1'800'000'000;
};

TEST_F(ReminderRun, BeforeTheMomentNothingHappens) {
  InstallWizard();
  EXPECT_EQ(RunAt(now_, now_).outcome, Outcome::NotYet);  // only a strictly earlier moment fires
  EXPECT_EQ(RunAt(now_ + 86400, now_).outcome, Outcome::NotYet);
  EXPECT_TRUE(ShortcutStays());
  EXPECT_FALSE(fs::exists(folder_ / "started.log"));
}

TEST_F(ReminderRun, AfterTheMomentTheWizardStartsOnceAndTheShortcutGoes) {
  InstallWizard();
  RunResult run =
      RunAt(now_ - 1, now_, " /game=Game 2 /language=French /country= /url=https://h/r");
  ASSERT_EQ(run.outcome, Outcome::Started);
  ASSERT_TRUE(run.wizard.has_value());
  // The fake wizard writes its log before it exits, so waiting makes the read below complete.
  EXPECT_EQ(run.wizard->Wait(), 0);
  EXPECT_EQ(ReadBytes(folder_ / "started.log"),
            "/default=1 /game=Game 2  /language=French  /country=  /url=https://h/r\n\n");
  EXPECT_FALSE(ShortcutStays());
}

TEST_F(ReminderRun, WithoutAMomentOrAWizardTheReminderStays) {
  // No wizard is installed here, so a due moment gets as far as the start and fails there.
  EXPECT_EQ(RunAt(now_ - 1, now_).outcome, Outcome::WizardNotFound);
  EXPECT_EQ(RunReminder("", folder_, now_).outcome, Outcome::NoMoment);
  EXPECT_EQ(RunReminder("/soon /game=A", folder_, now_).outcome, Outcome::NoMoment);
  EXPECT_TRUE(ShortcutStays());
}

TEST_F(ReminderRun, TheProgramReadsTheShortcutsArgumentText) {
  InstallWizard();
  fs::copy_file(SCHEDULE_PROGRAM, folder_ / "schedule.exe");
  // Language and country are not set, so they reach the wizard as empty values.
  register_wizard::WizardState state;
  state.GameName = "Game 2";
  state.SubmitUrl = "https://h/r.asp";
  // The Startup shortcut hands its argument text over as one argument.
  std::string text = register_wizard::ReminderArguments(state, std::time(nullptr) - 3600);
  platform::Result<platform::process::Child> run =
      platform::process::Start(folder_ / "schedule.exe", {text});
  ASSERT_TRUE(run.ok());
  // Exit code 0 also covers a moment still to come; the log below is what proves the start.
  EXPECT_EQ(run->Wait(), 0);
  // The wizard was started without waiting: give it a bounded time to write its record.
  for (int i = 0; i < 500 && ReadBytes(folder_ / "started.log").find("\n\n") == std::string::npos;
       ++i) {
    // At most 500 waits of 10 ms, about 5 seconds; the empty line ending the record stops the loop
    // sooner.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ReadBytes(folder_ / "started.log"),
            "/default=1 /game=Game 2  /language=  /country=  /url=https://h/r.asp\n\n");
  // Needs no polling: the program removes the shortcut before it exits, and that exit was waited
  // for.
  EXPECT_FALSE(ShortcutStays());
}

}  // namespace
}  // namespace schedule
