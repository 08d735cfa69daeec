#include "installer/install/interrupted_run.h"

#include <cstdio>

#include "installer/install/temp_folders.h"
#include "installer/removal/removal.h"

namespace installer::install {

void RollBack(InstallJournal& journal, const std::vector<std::string>& recorded) {
  const std::string folder = journal.RunFolder();
  if (!folder.empty()) {
    std::vector<std::string> entries = recorded;
    const std::vector<std::string> written = journal.Written();
    entries.insert(entries.end(), written.begin(), written.end());
    RemoveListedPaths(RemovalScope(folder), entries, journal.FoldersBefore());
    journal.RemovePartialFiles();
    journal.RemoveFoldersMade();
  }
  if (journal.PutBack()) journal.Close();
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
  RemoveStaleTempFolders();
  return undone;
}

}  // namespace installer::install
