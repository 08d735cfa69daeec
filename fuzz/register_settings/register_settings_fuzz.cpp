// The wizard's readers of outside text: a language element of config.xml applied to the state,
// the command line, the reminder moment and the validation codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "register/get_command_line.h"
#include "register/reminder.h"
#include "register/settings_document.h"
#include "register/validation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  register_wizard::WizardState state;
  if (state.LanguageDoc.LoadText(text).ok()) register_wizard::ApplyLanguageSettings(state);
  register_wizard::GetCommandLine(text, 5);
  register_wizard::ParseReminderMoment(text);
  std::size_t cut = text.find('\n');
  if (cut != std::string_view::npos) {
    register_wizard::CheckCode(text.substr(0, cut), text.substr(cut + 1), {2026, 6, 15});
  }
  return 0;
}
