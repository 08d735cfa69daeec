// The registration on paper: every visible user-information field and every question of the
// questionnaire with its answer, collected from the window's controls and printed as a plain
// form under the heading "Product Registration" and the product name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/print.h"
#include "register/controls.h"
#include "register/wizard_state.h"

namespace register_wizard {

struct PrintedQuestion {
  std::string question;
  std::string answer;  // pieces of a multi-part answer are separated by "'|'"
};

// The questions in print order: the visible fixed fields (the birth date third), then the
// question labels of the questionnaire in control order, each with its answer (empty when it
// has none). A text box whose id is "1" makes its text the `GameName` first.
std::vector<PrintedQuestion> CollectPrintout(WizardState& state, const Controls& controls);

// `WrapText`: a line feed after every 120 characters; a line feed at the very end is dropped.
std::string WrapText(std::string_view text);

// Prints the form and ends the document.
platform::Status PrintForm(platform::print::Printer& printer, const std::string& game,
                           const std::vector<PrintedQuestion>& questions);

}  // namespace register_wizard
