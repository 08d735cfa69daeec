/*
 * Puts the disc folder last on the joined line, so its blanks need no quoting when read back.
 */
#include "installer/app/start.h"

namespace installer {

std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& arg : args) {
    if (!line.empty()) line += ' ';
    line += arg;
  }
  return line;
}

std::vector<std::string> WorkingCopyArguments(std::vector<std::string> args,
                                              const std::string& disc_folder) {
  args.push_back("-CDPath");
  args.push_back(disc_folder);
  return args;
}

std::string DiscFolderOf(std::string_view command_line) {
  constexpr std::string_view kSwitch = "-CDPath";
  const auto at = command_line.find(kSwitch);
  if (at == std::string_view::npos) return {};
  // For "-CDPath D:\My Disc", at is 0 and start 8, past the blank.
  const auto start = at + kSwitch.size() + 1;
  // A line ending at the switch makes start size + 1, where substr would throw.
  return start < command_line.size() ? std::string(command_line.substr(start)) : std::string();
}

}  // namespace installer
