// The command line of the installer's two starts, as pure functions.
//
// The first start passes its own arguments on to the working copy and appends "-CDPath" and
// the disc folder. The working copy joins its arguments with blanks into the command line the
// original program saw, so a disc folder with blanks in its name survives whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "installer/install/temp_folders.h"

namespace installer {

using install::kTempFolderPrefix;
// The copy of the program inside the private temporary folder is named so.
inline constexpr char kWorkingCopyName[] = "$$$0000.tmp";

// The arguments joined by single blanks.
std::string JoinCommandLine(const std::vector<std::string>& args);
// The working copy's arguments: `args`, then "-CDPath" and `disc_folder`.
std::vector<std::string> WorkingCopyArguments(std::vector<std::string> args,
                                              const std::string& disc_folder);
// Everything after "-CDPath" and one more character, to the end; empty when there is nothing.
std::string DiscFolderOf(std::string_view command_line);

}  // namespace installer
