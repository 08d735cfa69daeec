/*
 * Builds the ten-place argument vectors for the box program and runs it. Question, Notice and
 * CentredNotice choose the count, the rectangles and the button texts, and Form puts them in their
 * places. The caller hands the vector to Run, which blocks until the child ends and gives back its
 * exit code.
 */
#include "installer/system/msgbox_command.h"

#include <cstdio>

#include "platform/process.h"

namespace installer::msgbox {
namespace {

// The title, the message and the first button are quoted here, but `button2` is taken as it comes,
// so callers pass it through Quote themselves.
Arguments Form(std::string_view count, std::string_view title, std::string_view message,
               std::string_view message_rect, std::string_view button1, std::string_view rect1,
               std::string_view button2, std::string_view rect2) {
  return {kProgramName,         std::string(count),        Quote(title),   kTitleRect,
          Quote(message),       std::string(message_rect), Quote(button1), std::string(rect1),
          std::string(button2), std::string(rect2)};
}

}  // namespace

std::string Quote(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

Arguments Question(std::string_view title, std::string_view message, std::string_view yes,
                   std::string_view no) {
  return Form("2", title, message, kMessageRect, yes, kYesRect, Quote(no), kNoRect);
}

Arguments Notice(std::string_view title, std::string_view message, std::string_view ok) {
  return Form("1", title, message, kMessageRect, ok, kOkRect, Quote(ok), kOkRect);
}

Arguments CentredNotice(std::string_view title, std::string_view message, std::string_view button,
                        std::string_view message_rect) {
  return Form("1", title, message, message_rect, button, kCentredRect, Quote(""), kNoButtonRect);
}

std::string JoinedCommandLine(const Arguments& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

int Run(const std::filesystem::path& program, const Arguments& arguments) {
  platform::process::StartOptions options;
  std::vector<std::string> rest;
  // Place 0 becomes argv0 and the remaining places the argument list, so the name is not passed
  // twice. The test keeps front() and begin() + 1 off an empty vector, where both are undefined.
  if (!arguments.empty()) {
    options.argv0 = arguments.front();
    rest.assign(arguments.begin() + 1, arguments.end());
  }
  auto child = platform::process::Start(program, rest, options);
  if (!child) {
    std::fprintf(stderr, "cannot show the message box (%s): %s\n",
                 JoinedCommandLine(arguments).c_str(), child.error().c_str());
    return kNotStarted;
  }
  return child->Wait();
}

}  // namespace installer::msgbox
