// regprep: shows a small borderless "loading" window while it puts the wizard in place, hides it
// while the wizard runs, and ends when the wizard has ended (see setup.h). A set-up started while
// another runs ends at once, having shown nothing.
#include <algorithm>
#include <cstdio>

#include "platform/display.h"
#include "platform/forms.h"
#include "platform/process.h"
#include "regprep/setup.h"

namespace forms = platform::forms;

namespace {

// The label's design place, in pixels; the window is sized around it.
constexpr float kLabelLeft = 72 * forms::kTwipsPerPixel;
constexpr float kLabelTop = 48 * forms::kTwipsPerPixel;
constexpr float kLabelWidth = 160 * forms::kTwipsPerPixel;
constexpr float kLabelHeight = 20 * forms::kTwipsPerPixel;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::Result<platform::display::RunOptions> options = platform::display::TakeRunOptions(args);
  if (!options) {
    std::fprintf(stderr, "regprep: %s\n", options.error().c_str());
    return 2;
  }

  // Before anything is shown: a second set-up ends without a window.
  std::optional<platform::lock::FileLock> lock = regprep::TakeSingleInstanceLock();
  if (!lock) return 0;

  forms::Form form("Form1");
  form.title_bar = false;
  form.caption.clear();
  form.back_color = forms::kSystemButtonFace;
  forms::Control* label = form.Create(forms::Kind::Label, "Label1");
  label->transparent = true;
  label->SetAutoSize(true);
  label->SetText(regprep::LoadingText(args));
  float width = std::max(kLabelWidth, label->width()) + 2 * kLabelLeft;
  form.SetClientSize(width, kLabelHeight + 2 * kLabelTop);
  label->SetLeft(static_cast<float>(static_cast<int>((width - label->width()) / 2)));
  label->SetTop(kLabelTop);
  form.EndDesign();

  std::unique_ptr<forms::Desktop> desktop;
  platform::Result<std::unique_ptr<platform::display::Window>> window =
      platform::display::OpenWindow({.title = "",
                                     .width = forms::ToPixels(form.outer_width()),
                                     .height = forms::ToPixels(form.outer_height())});
  if (window) {
    desktop = std::make_unique<forms::Desktop>(std::move(*window), std::move(*options));
  } else {
    desktop = std::make_unique<forms::Desktop>();
  }
  desktop->page_name = [] { return "loading"; };
  desktop->SetMain(form);
  desktop->Show(form);
  desktop->Pump();  // painted at once: the copying below does not return to a loop

  regprep::Outcome outcome =
      regprep::RunSetup(platform::process::OwnFolder(),
                        regprep::PassedOnCommandLine(platform::process::OwnProgramPath(), args),
                        {.wizard_starting = [&] {
                          desktop->Hide(form);
                          desktop->Pump();
                        }});
  if (outcome == regprep::Outcome::WizardNotStarted) {
    std::fprintf(stderr, "regprep: the wizard could not be started\n");
    return 1;
  }
  return 0;
}
