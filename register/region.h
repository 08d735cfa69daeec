// The buyer's region: the country list of the first screen, the language a country picks, and
// the age rule of the chosen country.
#pragma once

#include <string_view>

#include "register/controls.h"
#include "register/first_screen.h"
#include "register/wizard_state.h"

namespace register_wizard {

// Fills the country list from config.xml ("//country", its "src" split at "|", shown as
// written) between a blank entry and "Other". With `UseDefault` "1" it chooses the last entry
// that matches `CountryName` (blanks around and case ignored), else the first country, and runs
// the country handling. Without a region list the list holds the blank entry and "Other".
void LoadCountry(WizardState& state, FirstScreen& screen);

// The country handling, for a choice of entry `index` of the country list (by the buyer or by
// LoadCountry): picks the country's language, fills the country field and `CountryName`. An
// index outside the list chooses nothing and changes nothing.
void ChooseCountry(WizardState& state, FirstScreen& screen, int index);

// Takes the age rule of the country field's text (exact match, else the rule for every other
// country) from config.xml: writes the minimum age into the welcome page's birth-date companion
// and sets `AgePrompt` and `AgeOption`. Missing rules mean no limit and empty texts.
void LoadAgeLimit(WizardState& state, Controls& controls);

// Copies the shown text of "cmbCity" or "cmbState" (given by name) into "txtCity" or "txtState".
void CityOrStateChanged(Controls& controls, std::string_view combo_name);

}  // namespace register_wizard
