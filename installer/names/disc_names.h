// Names from discs: the one check for every folder and shortcut name that a game's string table
// (PATH_GAME_DIR, the shortcut texts and targets), install.log or a delete list gives. The
// installer refuses a bad name before it writes anything and again where it joins one to a
// folder; the uninstaller builds its removal scope from the same answers, so the two programs
// never disagree on what a name may reach.
//
// Texts are code-page text (or UTF-8): separators, dots, colons and control characters are the
// same bytes in both, and the names rule of platform/codepage.h keeps an escaped dot or separator
// ("<U+002E>") the text it is, so what holds for the text holds for the file name.
//
// Thread-safe; nothing here makes a folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace installer::names {

// One level of a folder, or a shortcut's text: not empty, not "." or "..", no "\" or "/", no ":"
// (a drive, "C:x", or a stream) and no control character.
bool IsPlainName(std::string_view name);

// A name below a folder ("Data\game.pak", "Studio\Game"): plain names joined by single "\" or
// "/", so no drive, no root, no empty part and nothing above the folder.
bool IsRelativeName(std::string_view name);

// A whole path from a list (install.log, a delete list, the registry's install folder): no "." or
// ".." part and no control character. Repeated and trailing separators are allowed (install.log
// ends folders with one); whether a drive must start it is the caller's rule.
bool HasOnlyRealParts(std::string_view path);

// The game's program group for a PATH_GAME_DIR text: the start menu's Programs folder, "\" and
// the text's levels joined by "\" (a group may be nested: "Studio\Game"). An error that says why
// when the text is not a relative name (so never Programs itself) or names the Startup folder or
// a folder in it. Looks at no disk: see PassesThroughLink for that.
platform::Result<std::string> ProgramGroup(std::string_view group_text);

// ProgramGroup for the installer, which makes the group: also refused when a level of it below
// Programs is a link on disk (PassesThroughLink), since what is made through one lands elsewhere.
platform::Result<std::string> ProgramGroupToMake(std::string_view group_text);

// True when a level of `path` below `root`, `path` itself included, is a link on disk, so that
// what is reached through it may lie anywhere. Both are Windows-form code-page paths with "\"
// between levels, `path` at or below `root`.
bool PassesThroughLink(const std::string& root, const std::string& path);

}  // namespace installer::names
