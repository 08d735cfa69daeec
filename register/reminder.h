// The reminder's text: the moment written in the user's regional form (here the English (United
// States) form, "12/18/2003 3:45:10 PM", the time left out at midnight) and the argument text of
// the Startup shortcut, which the reminder starter reads back.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace register_wizard {

struct WizardState;

// Local time. "M/d/yyyy h:mm:ss AM" or "M/d/yyyy" at midnight.
std::string FormatReminderMoment(std::time_t moment);

// Reads what FormatReminderMoment writes (the time may be missing; blanks around are allowed);
// nullopt for anything else.
std::optional<std::time_t> ParseReminderMoment(std::string_view text);

// "/" and the moment, then " /game=", " /language=", " /country=" and " /url=" with the
// wizard's values, each written even when empty.
std::string ReminderArguments(const WizardState& state, std::time_t moment);

}  // namespace register_wizard
