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

namespace installer::pages {

// The chosen folder (Windows form), or nothing when the user cancelled.
std::optional<std::string> PickFolder(std::string_view title);

}  // namespace installer::pages
