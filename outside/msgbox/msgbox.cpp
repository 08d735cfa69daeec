// MsgBox.exe: the skinned message box that the installer and the uninstaller start for their
// questions and notices (command line: outside/msgbox/box_spec.h). The exit code is the answer:
// 1 for the first button, 0 for the second button or for closing the box.
//
// For tests and the demo:
//   CASTELLAN_MSGBOX_LOG=FILE     appends the argument vector, one argument a line, then an
//                                 empty line, before anything else happens
//   CASTELLAN_MSGBOX_ANSWER=N     exits with N at once, without a window
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "outside/msgbox/box_spec.h"

namespace msgbox {
namespace {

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

}  // namespace
}  // namespace msgbox

int main(int argc, char** argv) {
  if (const char* log = std::getenv("CASTELLAN_MSGBOX_LOG"); log && *log)
    msgbox::AppendToLog(log, argc, argv);
  if (auto answer = msgbox::ScriptedAnswer()) return *answer;

  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  msgbox::BoxSpec spec = msgbox::ParseArguments(arguments);
  std::fprintf(stderr, "MsgBox.exe: no window yet; \"%s\" closed without an answer\n",
               spec.message.c_str());
  return msgbox::kClosed;
}
