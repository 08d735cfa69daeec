// Start-up of the wizard without its windows: mode, config.xml, defaults, command line, the
// language list, the region list and the starting language document. The window then applies
// the language document (settings_document.h, pictures, fixed fields) and places its controls.
//
// Also `LoadLanguage`, which the page flow calls again when the buyer leaves the first screen.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"
#include "register/first_screen.h"
#include "register/wizard_state.h"

namespace register_wizard {

// Built-in submit addresses (settings of the build).
std::string_view ProductionSubmitUrl();
std::string_view TestSubmitUrl();

enum class StartUpOutcome {
  Ready,       // the language document is loaded; apply it to the window
  NoSettings,  // config.xml missing or not well-formed: show the message and stay on screen 0
};

// Runs start-up for a program in `program_folder` with the argument text `argument_text`.
// On NoSettings, `state.ErrorMessage` names the problem and the lists stay empty. An error means
// the settings are incomplete in a way the wizard cannot run with (a missing default element, a
// language element without id or country, an empty id, too many languages): the program ends
// with that error.
platform::Result<StartUpOutcome> StartUp(WizardState& state, FirstScreen& screen,
                                         const std::filesystem::path& program_folder,
                                         std::string_view argument_text);

// Makes the language element for `LanguageName` and `CountryName` (else the "else" element of
// that language, else the first language element, whose id then becomes `LanguageName`) the
// current `LanguageDoc`. An error when a language element it reaches lacks id or country.
platform::Status LoadLanguage(WizardState& state);

}  // namespace register_wizard
