// What the installation makes outside the game's folder, as the game's string table names it:
// the program group and its shortcuts. The finishing steps make them from this table, and the
// start of a run checks every name in it first (installer/names/disc_names.h), so a refused name
// stops the installation before anything is written.
#pragma once

#include <optional>
#include <string>

#include "platform/result.h"

namespace installer {

struct GroupShortcut {
  const char* target_key;  // the target's text (below the installation folder, or a web
                           // address); null: the copied uninstaller
  const char* name_key;    // the shortcut's text: its description and its file name
  bool always;             // made even when the target's text is empty
  bool web;                // the target's text is a web address
};

// The program group's shortcuts in the order they are made.
inline constexpr GroupShortcut kGroupShortcuts[] = {
    {"PATH_GAME_EXE", "TXT_GAME_ICON_DESCR", true, false},
    {"PATH_GAME_REGISTER", "TXT_REGISTER_ICON_DESCR", false, false},
    {"PATH_MANUAL", "TXT_MANUAL_ICON_DESCR", false, false},
    {"PATH_README", "TXT_README_ICON_DESCR", false, false},
    {"URL_HOMEPAGE", "TXT_SITE_ICON_DESCR", false, true},
    {"URL_SPONSOR_HOMEPAGE", "TXT_SPONSOR_SITE_ICON_DESCR", false, true},
    {nullptr, "TXT_UNINSTALL_ICON_DESCR", true, false},
};

// The game's program group (PATH_GAME_DIR, names::ProgramGroupToMake) as a Windows-form
// code-page path, or why it is refused.
platform::Result<std::string> OwnProgramGroup();

// The first name of the string table that the installation would use for a folder or a shortcut
// and that the names check refuses: "<key>: <why>", for the user. nullopt when all are sound.
// Covers the program group, the shortcut texts, the shortcut targets below the installation
// folder and PATH_MAIN_EXECUTABLE.
std::optional<std::string> RefusedGameName();

}  // namespace installer
