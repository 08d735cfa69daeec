// Splitting a command line into "/"-opened arguments. Shared by the wizard and the reminder
// starter, which hands its arguments on to the wizard in the same form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace register_wizard {

// The program's argument text, as Windows gave it: the arguments after the program's own path,
// joined by single blanks. A program that forwards an argument text passes it as one argument,
// so its blanks arrive unchanged.
std::string ArgumentText(int argc, const char* const* argv);

// Entry 0 is always empty; entries 1..N (N <= MaxArgs) are the arguments in order, each without
// the character that opened it. A "/" opens an argument at the start of the text or after a
// blank (not a tab); any other character, blanks included, belongs to the open argument. The
// first character always opens argument 1. Once MaxArgs arguments are open the rest is ignored.
std::vector<std::string> GetCommandLine(std::string_view argument_text, int MaxArgs = 10);

}  // namespace register_wizard
