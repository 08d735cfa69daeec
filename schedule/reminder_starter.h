// The reminder starter: started at every logon by the Startup shortcut that the wizard wrote,
// it starts the wizard again with the saved settings once the reminder moment has passed, and
// then removes the shortcut so the reminder fires once.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace schedule {

enum class Outcome {
  NotYet,          // the moment has not passed: nothing done, the shortcut stays
  Started,         // the wizard runs and the shortcut is gone
  NoMoment,        // no argument, or one that is not a moment: the shortcut stays
  WizardNotFound,  // the wizard could not be started: the shortcut stays for the next logon
};

struct RunResult {
  Outcome outcome = Outcome::NotYet;
  std::optional<platform::process::Child> wizard;  // when started; not waited for
};

// "/default=1", then " /" and each argument after the first as split (trailing blanks kept).
std::string WizardArguments(const std::vector<std::string>& arguments);

// One run for the argument text `argument_text` at `now`; the wizard is "register.exe" in
// `own_folder` and receives its argument text as one argument.
RunResult RunReminder(std::string_view argument_text, const std::filesystem::path& own_folder,
                std::time_t now);

}  // namespace schedule
