// MsgBox.exe: the skinned message box that the installer and the uninstaller start for their
// questions and notices (command line: outside/msgbox/box_spec.h). The exit code is the answer:
// 1 for the first button, 0 for the second button or for closing the box (Escape, the window's
// close button). Return presses the first button.
//
// For tests and the demo:
//   CASTELLAN_MSGBOX_LOG=FILE     appends the argument vector, one argument a line, then an
//                                 empty line, before anything else happens
//   CASTELLAN_MSGBOX_ANSWER=N     exits with N at once, without a window
// and the common options --frames N, --screenshot FILE, --screenshots DIR, --events FILE. On
// the headless display without --frames the box closes (exit 0) after its scripted events, or
// after one frame when there are none, so an unattended run never hangs.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "outside/msgbox/box_painter.h"
#include "outside/msgbox/box_spec.h"
#include "platform/display.h"

namespace msgbox {
namespace {

namespace display = platform::display;

constexpr int kClosed = 0;

void AppendToLog(const char* log, int argc, char** argv) {
  std::ofstream out(log, std::ios::app | std::ios::binary);
  for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  out << '\n';
  if (!out) std::fprintf(stderr, "MsgBox.exe: cannot append to %s\n", log);
}

// The scripted answer, when one is set and is a number.
std::optional<int> ScriptedAnswer() {
  const char* setting = std::getenv("CASTELLAN_MSGBOX_ANSWER");
  if (!setting || !*setting) return std::nullopt;
  int answer = 0;
  std::string_view text(setting);
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), answer);
  if (ec != std::errc() || ptr != text.data() + text.size()) {
    std::fprintf(stderr, "MsgBox.exe: CASTELLAN_MSGBOX_ANSWER=%s is not a number\n", setting);
    return std::nullopt;
  }
  return answer;
}

// Runs the box until a button is chosen or it is closed; the exit code.
int RunBox(const BoxSpec& spec, display::RunOptions options) {
  auto painter = BoxPainter::Create();
  if (!painter) {
    std::fprintf(stderr, "MsgBox.exe: %s\n", painter.error().c_str());
    return kClosed;
  }
  auto window =
      display::OpenWindow({.title = spec.title, .width = kBoxWidth, .height = kBoxHeight});
  if (!window) {
    std::fprintf(stderr, "MsgBox.exe: %s\n", window.error().c_str());
    return kClosed;
  }
  const bool headless = (*window)->backend() == "headless";
  if (headless && !options.frames)
    options.frames = options.events.empty() ? 1 : options.events.back().frame + 1;

  display::FrameLoop loop(std::move(options));
  display::Framebuffer frame(kBoxWidth, kBoxHeight);
  ButtonState state;
  std::optional<int> answer;
  while (!answer && loop.Running()) {
    loop.BeginFrame(**window);
    while (auto event = (*window)->PollEvent()) {
      switch (event->kind) {
        case display::EventKind::Quit:
          answer = kClosed;
          break;
        case display::EventKind::MouseMove:
          state.hover = ButtonAt(spec, event->x, event->y);
          break;
        case display::EventKind::MouseDown:
          if (event->button == display::MouseButton::Left)
            state.pressed = ButtonAt(spec, event->x, event->y);
          break;
        case display::EventKind::MouseUp:
          if (event->button == display::MouseButton::Left) {
            int released = ButtonAt(spec, event->x, event->y);
            if (released != 0 && released == state.pressed) answer = released == 1 ? 1 : 0;
            state.pressed = 0;
          }
          break;
        case display::EventKind::KeyDown:
          if (event->key == display::Key::kReturn) answer = 1;
          if (event->key == display::Key::kEscape) answer = kClosed;
          break;
        default:
          break;
      }
      if (answer) break;
    }
    painter->Draw(frame, spec, state);
    (*window)->Present(frame);
    if (auto saved = loop.EndFrame(frame, "msgbox"); !saved)
      std::fprintf(stderr, "MsgBox.exe: %s\n", saved.error().c_str());
    if (!headless && !answer) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  if (auto saved = loop.Finish(frame); !saved)
    std::fprintf(stderr, "MsgBox.exe: %s\n", saved.error().c_str());
  if (!answer && headless)
    std::fprintf(stderr, "MsgBox.exe: closed without an answer (no display)\n");
  return answer.value_or(kClosed);
}

}  // namespace
}  // namespace msgbox

int main(int argc, char** argv) {
  if (const char* log = std::getenv("CASTELLAN_MSGBOX_LOG"); log && *log)
    msgbox::AppendToLog(log, argc, argv);
  if (auto answer = msgbox::ScriptedAnswer()) return *answer;

  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto options = platform::display::TakeRunOptions(arguments);
  if (!options) {
    std::fprintf(stderr, "MsgBox.exe: %s\n", options.error().c_str());
    return 0;
  }
  return msgbox::RunBox(msgbox::ParseArguments(arguments), std::move(options).value());
}
