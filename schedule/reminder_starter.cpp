/*
 * Checks whether a reminder moment has passed and, if so, starts the wizard with the remaining
 * arguments. Each check in RunReminder returns before any process or file is touched, and the
 * shortcut is removed last, so every outcome other than a start leaves it for another logon.
 */
#include "schedule/reminder_starter.h"

#include <system_error>

#include "platform/paths.h"
#include "platform/shell.h"
#include "register/get_command_line.h"
#include "register/reminder.h"

namespace schedule {

namespace fs = std::filesystem;

namespace {

// The same as the wizard's "Pelmora register.lnk": names match without regard to case.
constexpr char kStartupShortcut[] = "pelmora register.lnk";
constexpr char kWizard[] = "register.exe";
// Five pieces after element 0: the moment and up to four settings.
constexpr int kMaxArgs = 5;

void RemoveStartupShortcut() {
  platform::Result<std::string> startup =
      platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::Startup);
  if (!startup) return;
  // The lookup of existing names ignores case, so this finds the shortcut however it is written.
  fs::path shortcut =
      platform::paths::ToHostPath(platform::paths::JoinWindows(*startup, kStartupShortcut));
  // A failed removal does not change the outcome; a shortcut left behind runs the check again at
  // the next logon.
  std::error_code ignored;
  fs::remove(shortcut, ignored);
}

}  // namespace

std::string WizardArguments(const std::vector<std::string>& arguments) {
  std::string text = "/default=1";
  // Element 1 is the moment, so copying starts at 2: a third element "game=A " adds " /game=A ".
  for (std::size_t i = 2; i < arguments.size(); ++i) text += " /" + arguments[i];
  return text;
}

RunResult RunReminder(std::string_view argument_text, const fs::path& own_folder, std::time_t now) {
  std::vector<std::string> arguments = register_wizard::GetCommandLine(argument_text, kMaxArgs);
  if (arguments.size() < 2) return {Outcome::NoMoment, std::nullopt};
  std::optional<std::time_t> moment = register_wizard::ParseReminderMoment(arguments[1]);
  if (!moment) return {Outcome::NoMoment, std::nullopt};
  if (*moment >= now) return {Outcome::NotYet, std::nullopt};

  platform::Result<platform::process::Child> wizard =
      platform::process::Start(own_folder / kWizard, {WizardArguments(arguments)});
  if (!wizard) return {Outcome::WizardNotFound, std::nullopt};
  RemoveStartupShortcut();
  return {Outcome::Started, std::move(*wizard)};
}

}  // namespace schedule
