// Submission of a registration: the answers and the visible user-information fields collected
// from the window's controls, the address of the one HTTP GET that carries them, and the rule
// that turns the server's reply into `SubmitState`. The window runs the frame around it (the
// connecting message, the buttons, the thanks or error page).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"
#include "register/controls.h"
#include "register/wizard_state.h"

namespace register_wizard {

// "." "?" "/" ":" "=" "&" become "%" and their code in two upper-case hexadecimal digits; every
// other character stays.
std::string EscapeValue(std::string_view text);

// Keeps A-Z, a-z, 0-9 and ". ? / : = &"; every other character is written as its bytes in the
// ANSI code page, each as "%" and two upper-case hexadecimal digits.
std::string EncodeUrl(std::string_view text);

enum class Road {
  Online,  // only combo boxes and answers whose id starts with a digit are sent
  Print,
};

// One questionnaire answer: its question id and the value.
struct Answer {
  std::string id;
  std::string value;
};

// The answers in the window's control order (shared by sending and printing). A text box whose
// id is "1" also makes its text the `GameName`.
std::vector<Answer> CollectAnswers(WizardState& state, const Controls& controls, Road road);

// The fixed user-information fields whose labels are visible, in their fixed order, each as
// "&" key "=" value, with the birth date third.
std::string FieldText(const WizardState& state, const Controls& controls);

// `SubmitUrl` followed by the encoded query of the answers, the fields, the product name and
// the language. Updates `GameName` from a product-name answer first.
std::string RequestAddress(WizardState& state, const Controls& controls);

// 0 for a reply of exactly two parts around "`|`" whose first is "ok", 2 for no reply or an
// empty one, 1 for anything else.
std::int16_t ReplyState(const std::optional<std::string>& reply);

// The online road: builds the address, sends it, and sets `SubmitState` from the reply. Returns
// the request address (the thanks page shows it in test mode). Only http and https addresses are
// sent; any other counts as no reply.
std::string SubmitOnline(WizardState& state, const Controls& controls,
                         const platform::http::GetOptions& options = {});

}  // namespace register_wizard
