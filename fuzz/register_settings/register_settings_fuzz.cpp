// The wizard's readers of outside text. A whole config.xml goes through start-up, the first
// screen, page building and the checks of every page the Next button reaches (never sending or
// printing); the same bytes also go through the command line, the reminder moment and the
// validation codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/forms.h"
#include "platform/testing.h"
#include "register/get_command_line.h"
#include "register/main_form.h"
#include "register/reminder.h"
#include "register/validation.h"

namespace {

namespace forms = platform::forms;

// One fake root for the whole run: the wizard's folder holds the config.xml under test.
const std::filesystem::path& Folder() {
  static platform::testing::TempDir root;
  static const std::filesystem::path folder = [] {
    setenv("CASTELLAN_ROOT", root.path().c_str(), 1);
    return root.path() / "register";
  }();
  return folder;
}

void WalkWizard(std::string_view config) {
  platform::testing::WriteBytes(Folder() / "config.xml", config);
  forms::Desktop desktop;
  register_wizard::MainForm main(desktop, {.program_folder = Folder(), .argument_text = ""});
  desktop.SetMain(main.form());
  if (!main.Load() || desktop.ended()) return;
  desktop.Show(main.form());
  // The first region and language the lists offer, then Next while it is there to press.
  for (const char* list : {"cmbCountry", "cmbLanguage"}) {
    forms::Control& combo = main.Get(list);
    if (combo.items().size() > 1 && combo.list_index() < 1) combo.SetListIndex(1);
  }
  forms::Control& next = main.Get("cmdNext");
  for (int step = 0; step < 25 && !desktop.ended() && next.Shown(); ++step) next.Click();
  main.isDataValid();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  WalkWizard(text);
  register_wizard::GetCommandLine(text, 5);
  register_wizard::ParseReminderMoment(text);
  std::size_t cut = text.find('\n');
  if (cut != std::string_view::npos) {
    register_wizard::CheckCode(text.substr(0, cut), text.substr(cut + 1), {2026, 6, 15});
  }
  return 0;
}
