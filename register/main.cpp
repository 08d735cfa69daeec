// register: the product-registration wizard.
//
// The argument text is the program's arguments joined by single blanks (a caller that must keep
// blanks passes the whole text as one argument). Besides the wizard's own arguments it takes the
// common options --frames N, --screenshot FILE, --screenshots DIR and --events FILE. On the
// headless display without --frames the run ends one frame after the last scripted event (or
// after the first frame), so an unattended run never hangs.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/forms.h"
#include "platform/process.h"
#include "register/main_form.h"

namespace {

namespace display = platform::display;
namespace forms = platform::forms;

// The screen on show, for --screenshots.
std::string PageName(register_wizard::MainForm& main) {
  if (main.dlgError().visible()) return "message";
  if (main.dlgCancel().visible()) return "reminder";
  for (forms::Control* c : main.form().controls()) {
    if (c->kind() != forms::Kind::Frame || !c->visible() || c->container()) continue;
    return c->index() < 0 ? c->name() : c->name() + std::to_string(c->index());
  }
  return "region";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto options = display::TakeRunOptions(args);
  if (!options) {
    std::fprintf(stderr, "register: %s\n", options.error().c_str());
    return 2;
  }
  std::string argument_text;
  for (const auto& arg : args) argument_text += (argument_text.empty() ? "" : " ") + arg;

  const int width = forms::ToPixels(9765 + 2 * forms::kBorderTwips);
  const int height = forms::ToPixels(6885 + 2 * forms::kBorderTwips + forms::kCaptionTwips);
  auto window =
      display::OpenWindow({.title = "Pelmora Product Register", .width = width, .height = height});
  if (!window) {
    std::fprintf(stderr, "register: %s\n", window.error().c_str());
    return 1;
  }
  if ((*window)->backend() == "headless" && !options->frames)
    options->frames = options->events.empty() ? 1 : options->events.back().frame + 1;

  forms::Desktop desktop(std::move(window).value(), std::move(options).value());
  register_wizard::MainForm main(
      desktop, {.program_folder = platform::process::OwnFolder(), .argument_text = argument_text});
  desktop.SetMain(main.form());
  desktop.page_name = [&main] { return PageName(main); };
  if (auto loaded = main.Load(); !loaded) {
    std::fprintf(stderr, "register: %s\n", loaded.error().c_str());
    return 1;
  }
  desktop.Run();
  return 0;
}
