// What an installation run changes besides the files it writes, so that its rollback can leave
// the disc exactly as it found it: the folders that were there before the run touched them
// (never removed by the rollback) and the files it replaced (kept aside under a free name in
// their own folder, put back by the rollback, deleted once the run is complete), and the folders
// it made.
//
// Paths are ANSI, Windows form. Thread-safe: the install worker notes, the UI thread may roll
// back or complete.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace installer::install {

class InstallJournal {
 public:
  // Starts a run into `folder`: forgets the previous run and notes which folders of the
  // folder's chain exist. The folders of the chain that do not exist yet, outermost first
  // (what the run will create for it; the drive never counts).
  std::vector<std::string> Begin(std::string folder);

  // Before a file of the run is written at `path`, which lies in the run's folder: notes which of
  // its folders (down from the run's folder, `path` itself included) exist already, and moves a
  // file or link that is there aside. An error when it cannot be moved aside: nothing may be
  // written over it then. Before any run has begun it does nothing.
  platform::Status BeforeWrite(const std::string& path);

  // The folders that were there before the run touched them.
  std::set<std::string> FoldersBefore() const;

  // Removes the folders the run looked at before they existed, innermost first, when they are
  // empty: what the run made, also for an entry that failed before it could be recorded.
  void RemoveFoldersMade();
  // Puts every file kept aside back in its place (after the rollback has removed what the run
  // wrote), newest first.
  void PutBack();
  // Deletes the files kept aside: the run is complete and keeps what it wrote.
  void Discard();

 private:
  void NoteFolder(const std::string& folder);

  mutable std::mutex mutex_;
  std::string folder_;
  std::set<std::string> seen_;    // folders looked at, existing or not
  std::set<std::string> before_;  // those that existed when first looked at
  std::vector<std::pair<std::string, std::string>> kept_;  // original path, kept-aside path
};

}  // namespace installer::install
