// The uninstaller's last steps: once everything else of the game is gone, what it needed to run
// again (the registry keys that name the game, "MsgBox.exe", install.log, the string table,
// itself) and the game's folders. They are written down first, in the installer's private folder
// of the user's temporary folder, and then removed in that order; an uninstaller killed
// meanwhile can no longer run, so the next start of the uninstaller or of Setup finishes them
// from the record.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace installer::install {

// The game's registry keys and the RunOnce value every start from the disc arms; the parent key
// "SOFTWARE\TarnwellWorks" stays (and exists afterwards), as it always did.
void DeleteGameRegistryKeys();

// Records the last steps for `install_folder` (Windows form): the registry keys, then each of
// `paths` in order (absolute Windows form; one ending in "\" names a folder, removed when empty).
platform::Status RecordLastSteps(const std::string& install_folder,
                                 const std::vector<std::string>& paths);

// Carries out recorded last steps, if any, and then forgets them. Every path is checked against
// the install folder first (installer/removal/removal.h): a folder above it is removed only when
// empty. True when there were steps to carry out.
bool FinishLastSteps();

}  // namespace installer::install
