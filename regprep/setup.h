// The registration set-up: copies the wizard, the reminder starter and config.xml into
// "<Program Files>\Pelmora\Register", copies the wizard's runtime files into the system folder
// without replacing any and registers the last eight of them, starts the wizard with the
// set-up's own command line, waits for it, and puts a shortcut to it on the desktop.
//
// Nothing fails loudly: a step that cannot be done is skipped and the next one runs, as the
// buyer can do nothing about it. Only "the wizard could not be started" is reported, to the
// caller, which ends with an error.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/lock.h"

namespace regprep {

// The loading label's text for the "/language=" arguments of the set-up's argument vector: the
// last value (lower-cased) that names one of the six languages, else the design text.
std::string LoadingText(const std::vector<std::string>& arguments);

// The command line handed to the wizard and put on the shortcut: the set-up's own program path
// in double quotes, then its arguments, trimmed.
std::string PassedOnCommandLine(const std::filesystem::path& own_program,
                                const std::vector<std::string>& arguments);

struct Hooks {
  std::function<void()> wizard_starting;  // the loading window hides while the wizard runs
};

enum class Outcome {
  Done,              // the wizard ran; the desktop shortcut is written when the desktop is known
  WizardNotStarted,  // files are in place, but the wizard did not start: no shortcut
};

// The single-instance lock, held until the object goes away; nullopt when another set-up holds
// it, and then the program ends before it shows or does anything.
std::optional<platform::lock::FileLock> TakeSingleInstanceLock();

// The whole job for a set-up in `own_folder` (which holds the subfolder "register"), run while
// the caller holds the single-instance lock.
Outcome RunSetup(const std::filesystem::path& own_folder, const std::string& passed_on,
                 const Hooks& hooks = {});

}  // namespace regprep
