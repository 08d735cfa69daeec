// The desktop shell: special folders, shortcuts, opening documents and web addresses, and
// private temporary folders.
//
// Special folders are Windows-form paths under the fake root (the desktop is
// "C:\Users\Player\Desktop"), created on first use. A shortcut keeps its ".lnk" file name; its
// content is a desktop entry that records the Windows-form target, description and working
// folder, so it can be read back exactly. Every field is written with the characters the
// desktop-entry rules reserve escaped (a "%" on the Exec line is no field code), so a launcher
// starts the target with exactly the recorded arguments. Thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::shell {

namespace fs = std::filesystem;

enum class SpecialFolder {
  Desktop,       // the user's desktop
  Programs,      // the start menu's program groups
  Startup,       // programs started at every logon
  ProgramFiles,  // where programs are installed
  System,        // the system folder
  Temp,          // the user's temporary folder
};

// The folder's Windows-form path; the folder exists afterwards.
Result<std::string> SpecialFolderPath(SpecialFolder folder);
// The same path, for a caller that only looks: nothing is created.
std::string SpecialFolderLocation(SpecialFolder folder);

// The desktop-entry format has a place for the icon (Icon, the icon file's host path, or the
// target's when no file is given); window style, show command and the Windows-form icon fields
// are kept in keys of our own. Fields left unset are not written, so shortcuts that never set
// them keep their bytes.
struct Shortcut {
  std::string target;  // Windows-form path of the program or document
  std::string description;
  std::string working_folder;  // Windows-form; may be empty
  std::string arguments = {};  // the argument text; the program receives it as one argument
  std::optional<int> window_style = {};  // the window the program opens: 1 normal, 3 maximised,
                                         // 7 minimised; passed on unchanged
  std::optional<int> show_command = {};  // the link's show command, passed on unchanged
  std::string icon_file = {};            // Windows-form; empty: the target's icon
  std::optional<int> icon_index = {};    // the icon in that file; a negative index counts as 0
};

// Writes the shortcut file (a host path, normally "<folder>/<name>.lnk"), replacing it.
Status WriteShortcut(const fs::path& file, const Shortcut& shortcut);
Result<Shortcut> ReadShortcut(const fs::path& file);

// Opens a document (an existing file, given in Windows form) or an http/https address with the
// desktop's opener, without waiting. Programs and every other kind of address are refused.
// With CASTELLAN_SHELL_LOG set, the target is appended to that file (one line) instead.
Status Open(std::string_view target);

// A new empty folder that only the current user can enter, made fresh for each call, under the
// system's temporary folder; its name starts with `prefix`.
Result<fs::path> MakePrivateTempFolder(std::string_view prefix);
// The same inside `parent` (a Linux path that exists), e.g. the Temp special folder.
Result<fs::path> MakePrivateTempFolder(std::string_view prefix, const fs::path& parent);

}  // namespace platform::shell
