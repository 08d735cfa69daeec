// The uninstaller: removes an installed game after one confirmation: every path that the
// installer recorded in install.log, the further paths the string table names
// (DEL_FILE_NAME_0..511), the game's registry keys and its RunOnce value, "MsgBox.exe",
// install.log, and finally itself and the game folder when they are empty.
//
// It runs without a window; questions and notices go through "MsgBox.exe" beside it. Every path
// it acts on passes the removal rules of installer/removal/removal.h, so a damaged or hostile
// install.log or string table cannot remove anything outside the game, its shortcuts and its
// program group.
#pragma once

namespace uninstall {

// The whole run; the process exit code: 0, or -1 when the string table cannot be loaded.
int Run();

}  // namespace uninstall
