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

// Rolls `journal`'s run back: removes what it wrote, the unfinished files beside it and the
// folders it made, sets the registry values back, then puts back what it replaced; the journal
// closes once everything is back. Cut short at any point, it finishes the same way when it is
// run again (by the next start). False when something could not be undone: the journal stays.
bool RollBack(InstallJournal& journal);

// What killed starts left: rolls back a run found in the journal, removes kept copies no journal
// names and the private temporary folders whose owners have ended. Only for a caller holding the
// instance lock (no run is under way then). True when a run was rolled back.
bool UndoWhatKilledStartsLeft();

}  // namespace install
}  // namespace installer
