// The folder picker the options page's Browse opens.
//
// On a real display it is a small modal dialog over the installer's screen that walks the
// folders from "C:\" down. Scripted like every dialog of the system: CASTELLAN_PICK=VALUE
// answers with the folder VALUE (Windows form), CASTELLAN_PICK=cancel cancels. Headless and
// without a script it cancels, with one line on standard error.
//
// UI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace installer::pages {

// The chosen folder (Windows form, in the ANSI code page like every other path of the
// installer), or nothing when the user cancelled.
std::optional<std::string> PickFolder(std::string_view title);

// The dialog itself on `window`, drawn over `under` (a 1024 x 768 screen), until the user
// answers: the chosen folder ("C:\Games\"), or nothing. A quit ends the dialog with nothing and
// is left in the window's queue for the program.
std::optional<std::string> RunFolderDialog(platform::display::Window& window,
                                           const platform::display::Framebuffer& under,
                                           std::string_view title);

}  // namespace installer::pages
