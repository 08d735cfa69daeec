// The check of what the buyer typed or chose on the page on show, before the page flow lets the
// buyer move forward. The rules travel with the fields: hidden companion text boxes named after
// each field hold its validation code ("<field>_patten") and its required flag
// ("<field>_optional"); the check walks the companions in the window's order and finds each
// field by name.
#pragma once

#include <string_view>

#include "register/controls.h"
#include "register/wizard_state.h"

namespace register_wizard {

// A calendar date.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  friend auto operator<=>(const Date&, const Date&) = default;
};

// Today's local date by the wall clock (platform/clock; tests fix it).
Date Today();

// Reads "year/month/day" (whole numbers, a real calendar day); nullopt for anything else.
std::optional<Date> ParseDate(std::string_view text);

enum class CodeResult {
  Pass,
  Fail,     // the value breaks its code
  TooYoung  // a minimum-age code whose age is not reached (or whose age does not convert)
};

// Applies one validation code to a value (codes "n", "a", "u", "@", "m", "p", "z", "d", a number
// as a minimum age; any other code passes). "a" looks at characters in the process's ANSI code
// page.
CodeResult CheckCode(std::string_view code, std::string_view value, const Date& today);

// The check of the page on show. Always true in test mode, without touching anything. Otherwise
// sets `ErrorMessage` to `DataErrorText`, then goes through the companions of the page on show;
// the first that fails ends the check with false and `ErrorMessage` set to the companion's
// message, or to `AgePrompt` (and `AgeLimitFailed` set) for a buyer under the age limit. Each
// checked text field, and each date's day list, gets the focus.
bool isDataValid(WizardState& state, Controls& controls, const Date& today);

}  // namespace register_wizard
