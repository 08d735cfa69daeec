#include "installer/install/interrupted_run.h"

#include <cstdio>

#include "installer/install/temp_folders.h"
#include "installer/install/unfinished_uninstall.h"
#include "installer/removal/removal.h"

namespace installer::install {

bool RollBack(InstallJournal& journal) {
  const std::string folder = journal.RunFolder();
  if (folder.empty()) return true;
  // Once the first half is done it is never repeated: the files put back since are the user's.
  if (!journal.Undone()) {
    RemoveListedPaths(RemovalScope(folder), journal.WrittenInFolder(), journal.FoldersBefore());
    if (!journal.UndoWrites()) return false;
  }
  if (!journal.PutBack()) return false;
  journal.Close();
  return true;
}

bool UndoWhatKilledStartsLeft() {
  bool undone = false;
  InstallJournal journal;
  if (journal.Resume()) {
    std::fprintf(stderr, "Setup: undoing the installation into %s that did not end\n",
                 journal.RunFolder().c_str());
    RollBack(journal);
    undone = true;
  }
  RemoveUnlistedKeptCopies();
  FinishLastSteps();
  RemoveStaleTempFolders();
  return undone;
}

}  // namespace installer::install
