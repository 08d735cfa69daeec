// Removal of installed paths: the passes that the uninstaller runs over install.log and that the
// installer's rollback runs over its installed-files list. One implementation, so both carry
// the same checks.
//
// The lists come from files that any user could edit (install.log lies in the game folder), so
// every path is checked before anything is deleted:
//   - a path acts only inside the install folder (the folder itself included), or on what the
//     game's installer made for the user: its own program group below the start menu's
//     programs (with what lies in it) and its own shortcuts on the desktop, by the names the
//     string table gives them. The user's desktop, programs and Startup folders, and everything
//     else in them, are never touched, even when they lie inside the install folder;
//   - "." and ".." parts are refused (installer/names/disc_names.h: the rule for every name a
//     disc or a list gives), and no link is followed: a link is removed as a link, and a path
//     that would pass through a link leading elsewhere is refused;
//   - an entry that ends in a separator names a folder (install.log records folders so): only an
//     empty folder goes, never a file or link that someone put in its place;
//   - removing containing folders climbs only inside the install folder; elsewhere (program
//     groups) a folder goes only when it is listed itself, so a folder that was there before the
//     installer created its own in it stays;
//   - a listed folder above the install folder (one the installer created for it, such as
//     "C:\Games\" for "C:\Games\Castellan") is only ever removed when empty, never a drive.
//
// Paths are Windows-form code-page text (install.log's and the registry's form); they reach the
// disk through the names rule of platform/codepage.h. An entry is absolute when it is longer than
// three characters and its second character is ":", else relative to the install folder. Not
// thread-safe.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace installer {

// What the installer makes for the user outside the install folder, named as its string table
// names them (code-page text).
struct OwnShortcuts {
  std::string group;                 // PATH_GAME_DIR: the program group ("Studio\Castellan")
  std::vector<std::string> desktop;  // shortcut texts on the desktop ("Castellan")
};

class RemovalScope {
 public:
  // `install_folder` is Windows-form ("C:\Games\Castellan"); a drive root or an empty folder
  // name allows nothing.
  //
  // The rollback's scope: the installer's own list of this run, made before any shortcut. Only
  // the install folder is allowed, and the user's folders are not looked up (so none is made).
  explicit RemovalScope(std::string install_folder);
  // The uninstaller's scope, for a list from a file: also what the installer made for the user
  // by `own`'s names, and never anything else in the user's folders. A group and desktop texts
  // that the names check refuses (names::ProgramGroup, names::IsPlainName) allow nothing.
  RemovalScope(std::string install_folder, const OwnShortcuts& own);

  // The entry's full Windows-form path by the absolute-or-relative rule.
  std::string Resolve(const std::string& entry) const;
  // True when `windows_path` may be deleted (see above).
  bool Allows(const std::string& windows_path) const;
  // True when `windows_path` is a folder above the install folder (not a drive), or one between
  // the start menu's Programs folder and the game's own group: one that may be removed when
  // empty, and nothing else.
  bool IsFolderAbove(const std::string& windows_path) const;

  const std::string& install_folder() const { return install_folder_; }

 private:
  bool IsUserFolderPath(const std::string& path) const;
  bool AllowsOwnShortcut(const std::string& path) const;

  std::string install_folder_;
  bool valid_;
  std::string desktop_, programs_;      // the user's folders, code-page text; empty: not guarded
  std::string own_group_;               // full path of the game's program group; empty: none
  std::vector<std::string> own_links_;  // full paths of the game's desktop shortcuts
};

struct RemovalReport {
  std::vector<std::string> refused;    // entries that break the rules; nothing was done to them
  std::vector<std::string> remaining;  // allowed files and links still there after the passes
};

// The removal passes: up to 64 passes over `entries` from the last to the first; each deletes
// the entry's file, tries to remove each containing folder innermost first, and removes the
// entry itself when it is an empty folder. Passes stop early once one removes nothing.
// Listed folders above the install folder are removed when empty (RemoveListedFoldersAbove).
// Paths in `kept` (files held open by the caller, folders that were there before) are left alone
// and not reported.
RemovalReport RemoveListedPaths(const RemovalScope& scope, const std::vector<std::string>& entries,
                                const std::set<std::string>& kept = {});

// Removes the listed folders above the install folder that are empty, innermost first (the
// uninstaller's last step, once the install folder itself is gone). True when one went.
bool RemoveListedFoldersAbove(const RemovalScope& scope, const std::vector<std::string>& entries);

// Deletes `windows_path` when it is an allowed file or link; otherwise, when it is an allowed
// folder, the folder with everything in it (read-only entries included), never following a
// link. False when something allowed could not be removed or the path is not allowed.
bool DeleteFileOrTree(const RemovalScope& scope, const std::string& windows_path);

}  // namespace installer
