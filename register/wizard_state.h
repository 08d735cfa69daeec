// The registration wizard's shared state: every value that more than one part of the wizard
// reads or writes, with its start value. One `WizardState` lives for the whole run, owned by the
// main window; everything runs on the window's one thread, so nothing here is locked.
//
// Texts are UTF-8. Positions are twips (1/1440 inch). Colours are 0x00BBGGRR values; a value
// with the top bit set names a system colour.
//
// The picture state (button faces, gap, title pictures) lives with the picture code, not here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/xml.h"

namespace register_wizard {

// Screens of the wizard, the values of `WizardStep`.
inline constexpr std::int16_t kStepRegion = 0;   // region and language choice, on the window
inline constexpr std::int16_t kStepWelcome = 1;  // welcome page
inline constexpr std::int16_t kStepPages = 2;    // user-information and questionnaire pages

// Outcomes of the last submission, the values of `SubmitState`.
inline constexpr std::int16_t kSubmitAccepted = 0;
inline constexpr std::int16_t kSubmitRefused = 1;
inline constexpr std::int16_t kSubmitNoReply = 2;

// `PageText` holds the user-information page (0) and at most this many questionnaire pages.
inline constexpr int kMaxPages = 20;

struct WizardState {
  bool CheckMode = true;  // false in test mode (nocheck.txt beside the program): nothing checked
  std::string ProgramFolder;  // the running program's folder (Linux path), no trailing separator

  platform::xml::Document ConfigDoc;    // the whole of config.xml
  platform::xml::Document LanguageDoc;  // the chosen language element as a document of its own

  std::string LanguageName;  // chosen language id; also names the picture group
  std::string CountryName;   // chosen country entry
  std::string GameName;      // product name sent and printed with the registration
  std::string SubmitUrl;     // where the registration is sent
  std::string UseDefault;    // "1": pre-select country and language on the first screen

  std::int16_t WizardStep = kStepRegion;
  std::int16_t PageIndex = 0;  // in kStepPages: 0 user information, 1..PageCount questionnaire
  std::int16_t PageCount = 0;  // questionnaire pages of the language document (at most kMaxPages)
  std::array<std::string, kMaxPages + 1> PageText;  // XML text of each page; 0 = user information
  std::string WelcomeText;                          // XML text of the welcome page

  std::int32_t DefaultForeColor = 0;  // text colour of the language; fallback of every element
  std::int32_t DefaultBackColor = 0;  // background colour of the language; fallback likewise
  bool OnlineOnly = false;            // skip the method page, always send online

  std::string ErrorLanguageText;    // no language chosen on the first screen
  std::string ErrorRegionText;      // no region chosen on the first screen
  std::string ConnectToServerText;  // shown while the registration is sent
  std::string DataErrorText;        // a page that fails its checks

  std::int16_t SubmitState = kSubmitAccepted;
  std::string AgePrompt;  // shown when the buyer is under the age limit

  // Kept with the main window in the original; here with the rest of the state.
  std::string ErrorMessage;  // what the message dialog shows for an empty message
  std::string AgeOption;     // "1": a buyer under the age limit may still go on
  // Set by the last check when it failed on the age limit. The page flow should test this
  // rather than compare `ErrorMessage` with `AgePrompt`, which may equal another message.
  bool AgeLimitFailed = false;
};

}  // namespace register_wizard
