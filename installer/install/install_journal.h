// What an installation run changes, so that its rollback can leave the machine exactly as it
// found it, even when the run never gets to roll back (the installer is killed, the power goes)
// and even when the rollback itself is cut short: the folders that were there before the run
// touched them (never removed by the rollback), the folders it made, every path it was about to
// write (its files, shortcuts, the uninstaller, install.log), the files it replaced and the
// registry values it was about to set.
//
// The journal is a file in a private folder of the user's temporary folder, written before the
// machine changes: the run's start is written whole (temporary file, then rename) and each later
// step is appended as one line. A file that is replaced is moved into the journal's own folder
// (a kept copy), where no archive entry can name it, and only once the line that says so is on
// the disk (flushed): whatever moment the run ends at, the journal finds every kept copy. When
// the kept folder lies on another file system the file is copied there, flushed, and only then
// removed from its place. The next start of the installer (or the uninstaller) reads a journal
// left behind and rolls its run back (interrupted_run.h).
//
// The rollback has two halves: removing what the run wrote (and setting the registry back), then
// putting the kept copies back. Between them the journal is renamed, so a rollback that is cut
// short and resumed never removes again a file it has put back. Each half can be repeated.
//
// Paths are ANSI, Windows form. Thread-safe: the install worker notes, the UI thread may roll
// back or complete.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"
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

  // Before a file or folder of the run is written at `path`: notes which of its folders (down
  // from `root`, `path` itself included) exist already and the path itself, and moves a file or
  // link that is there into the journal's folder. `root` is the run's folder when empty;
  // what the run makes for the user elsewhere (the program group, shortcuts) names the folder it
  // goes into. The path as it is to be written: the spelling of a file that was there, whatever
  // the case of `path`. An error, saying why, when it cannot be kept aside: nothing may be
  // written over it then. Before any run has begun (or once it is over) it does nothing.
  platform::Result<std::string> BeforeWrite(const std::string& path, const std::string& root = {});

  // Before a registry value is set by the run: notes the value (and its key) as they are, once
  // per value. An error when the note cannot be written: the value may not be set then.
  platform::Status BeforeRegistryWrite(platform::registry::Hive hive, const std::string& key,
                                       const std::string& name);

  // Reads the journal a run left behind into this object, as that run knew it when it ended.
  // False when there is none.
  bool Resume();

  // The run's folder; empty when no run is under way.
  std::string RunFolder() const;
  // The folders that were there before the run touched them.
  std::set<std::string> FoldersBefore() const;
  // Every path the run was about to write in its folder, in order (absolute, Windows form).
  std::vector<std::string> WrittenInFolder() const;

  // True once the first half of the rollback is done (see above).
  bool Undone() const;
  // The first half of the rollback, but the removal of the paths in the run's folder (the
  // removal passes do that): sets the registry values back, removes what the run wrote outside
  // its folder, the unfinished files beside every written path and the folders the run made,
  // then marks the half done. False when a registry value could not be set back or the mark
  // could not be made.
  bool UndoWrites();
  // Puts every file kept aside back in its place, newest first. False when one of them could
  // not go back: it stays where it is, and so does the journal.
  bool PutBack();
  // The run is over: the journal goes first, then whatever kept copies are left (all of them
  // when the run is complete and keeps what it wrote).
  void Close();
  // Close, for a run that completed: what it replaced is gone for good.
  void Discard() { Close(); }

 private:
  struct RegistryNote {
    platform::registry::Hive hive;
    std::string key, name;
    bool key_was_there, value_was_there;
    std::string old_value;
  };

  void NoteFolder(const std::string& folder, std::string& records);
  platform::Status Append(const std::string& records, bool flush);
  platform::Status KeepAside(const std::string& real_path, const std::string& aside);
  bool RestoreRegistry();
  void RemoveWrittenOutside();
  void RemoveTemporaries();
  void RemoveFoldersMade();
  void Reset();

  mutable std::mutex mutex_;
  int fd_ = -1;  // the journal, open for appending while a run is under way
  bool undone_ = false;
  std::string folder_;
  std::set<std::string> seen_;    // folders looked at, existing or not
  std::set<std::string> before_;  // those that existed when first looked at
  std::vector<std::string> written_;
  std::vector<std::pair<std::string, std::string>> kept_;  // original path, kept copy's path
  std::vector<RegistryNote> registry_;
};

// Removes the kept copies that no journal names any more (a run that completed but ended before
// it could delete them), and the journal's folder when it is empty.
void RemoveUnlistedKeptCopies();

}  // namespace installer::install
