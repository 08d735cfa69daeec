// Requests of the transfers (downloads, game records): built as command lists, so names and
// binary chunks travel escaped, and routed through browser 7 without opening a page.
// Host thread only.
#pragma once

#include <string_view>

#include "messaging/command_list.h"

namespace sxpbrowser {

// Routes `list` as its text form through browser 7; a text longer than `limit` characters
// (when given) is not sent.
void SendTransferRequest(const messaging::CommandList& list, int limit = 0);

// Appends `text` with its NUL as one argument of the last command.
void AddTextArgument(messaging::CommandList& list, std::string_view text);

}  // namespace sxpbrowser
