// The folder picker the options page's Browse opens.
//
// Scripted like every dialog of the system: CASTELLAN_PICK=VALUE answers with the folder VALUE
// (Windows form), CASTELLAN_PICK=cancel cancels. Without a script the picker cancels, with one
// line on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace installer::pages {

// The chosen folder (Windows form), or nothing when the user cancelled.
std::optional<std::string> PickFolder(std::string_view title);

}  // namespace installer::pages
