// Undoing an installation run: the rollback of a run that failed or was cancelled, and of a run
// whose installer was killed (or lost its power) before it could roll back or complete, which
// the next start of the installer, or the uninstaller, finds in the journal it left behind.
#pragma once

#include <string>
#include <vector>

#include "installer/install/install_journal.h"

namespace installer {

// The name of the single-instance lock every working copy of the installer holds while it runs:
// whoever holds it knows that no installation run is under way.
inline constexpr char kInstanceLockName[] = "CastellanInstallerWorkingCopy";

namespace install {

// Rolls `journal`'s run back: removes what it wrote (`recorded` adds the paths of the run's
// installed-files list), the unpacking library's unfinished files and the folders it made, then
// puts back what it replaced; the journal closes once everything is back.
void RollBack(InstallJournal& journal, const std::vector<std::string>& recorded = {});

// What killed starts left: rolls back a run found in the journal, removes kept copies no journal
// names and the private temporary folders whose owners have ended. Only for a caller holding the
// instance lock (no run is under way then). True when a run was rolled back.
bool UndoWhatKilledStartsLeft();

}  // namespace install
}  // namespace installer
