/*
 * Joins program arguments into one text and cuts such a text into its arguments in a single pass.
 */
#include "register/get_command_line.h"

namespace register_wizard {

std::string ArgumentText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

std::vector<std::string> GetCommandLine(std::string_view argument_text, int MaxArgs) {
  if (MaxArgs < 0) MaxArgs = 0;
  std::vector<std::string> args(1);
  for (std::size_t p = 0; p < argument_text.size(); ++p) {
    char c = argument_text[p];
    // For "/a b /c" the entries are "", "a b " and "c": the blank before the second slash stays
    // with the first argument.
    bool opens = p == 0 || (c == '/' && argument_text[p - 1] == ' ');
    if (!opens) {
      args.back() += c;
      continue;
    }
    if (static_cast<int>(args.size()) - 1 == MaxArgs) break;
    args.emplace_back();
  }
  return args;
}

}  // namespace register_wizard
