// What an installation run changes besides the files it writes, so that its rollback can leave
// the disc exactly as it found it, even when the run never gets to roll back (the installer is
// killed, the power goes): the folders that were there before the run touched them (never
// removed by the rollback), the folders it made, every path it was about to write, and the files
// it replaced.
//
// The journal is a file in a private folder of the user's temporary folder, written before the
// disc changes: the run's start is written whole (temporary file, then rename) and each later
// step is appended as one line. A file that is replaced is moved into the journal's own folder
// (a kept copy), where no archive entry can name it, and only once the line that says so is on
// the disk (flushed): whatever moment the run ends at, the journal finds every kept copy. The
// next start of the installer (or the uninstaller) reads a journal left behind and rolls its run
// back (interrupted_run.h).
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
  InstallJournal() = default;
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // The journal's folder (Windows form): "Castellan Setup" in the user's temporary folder.
  static std::string Folder();

  // Starts a run into `folder`: forgets the previous run, notes which folders of the folder's
  // chain exist and writes the journal. The folders of the chain that do not exist yet,
  // outermost first (what the run will create for it; the drive never counts). An error when
  // the journal cannot be written, or a run that could not be rolled back left one: nothing may
  // be changed then.
  platform::Result<std::vector<std::string>> Begin(std::string folder);

  // Before a file of the run is written at `path`, which lies in the run's folder: notes which of
  // its folders (down from the run's folder, `path` itself included) exist already and the path
  // itself, and moves a file or link that is there into the journal's folder. An error when it
  // cannot be moved aside: nothing may be written over it then. Before any run has begun (or
  // once it is over) it does nothing.
  platform::Status BeforeWrite(const std::string& path);

  // Reads the journal a run left behind into this object, as that run knew it when it ended.
  // False when there is none.
  bool Resume();

  // The run's folder; empty when no run is under way.
  std::string RunFolder() const;
  // The folders that were there before the run touched them.
  std::set<std::string> FoldersBefore() const;
  // Every path the run was about to write, in order (absolute, Windows form).
  std::vector<std::string> Written() const;

  // Removes the folders the run looked at before they existed, innermost first, when they are
  // empty: what the run made, also for an entry that failed before it could be recorded.
  void RemoveFoldersMade();
  // Removes the unpacking library's unfinished output beside each written path.
  void RemovePartialFiles();
  // Puts every file kept aside back in its place (after the rollback has removed what the run
  // wrote), newest first. False when one of them could not go back: it stays where it is, and
  // so does the journal.
  bool PutBack();
  // The run is over: the journal goes first, then whatever kept copies are left (all of them
  // when the run is complete and keeps what it wrote).
  void Close();
  // Close, for a run that completed: what it replaced is gone for good.
  void Discard() { Close(); }

 private:
  void NoteFolder(const std::string& folder, std::string& records);
  platform::Status Append(const std::string& records, bool flush);
  void Reset();

  mutable std::mutex mutex_;
  int fd_ = -1;  // the journal, open for appending while a run is under way
  std::string folder_;
  std::set<std::string> seen_;    // folders looked at, existing or not
  std::set<std::string> before_;  // those that existed when first looked at
  std::vector<std::string> written_;
  std::vector<std::pair<std::string, std::string>> kept_;  // original path, kept copy's path
};

// Removes the kept copies that no journal names any more (a run that completed but ended before
// it could delete them), and the journal's folder when it is empty.
void RemoveUnlistedKeptCopies();

}  // namespace installer::install
