// The secrets that no page may send and that s.log never shows in clear: the upload password and
// the publisher's key from "Internet\transfer.ini", the password part of the FTP-name variable
// (stored or on a current page), and the browsers' access keys.
//
// Host thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "messaging/command_list.h"

namespace sxpbrowser {

// The secret values of the moment; read anew at each call (the settings file may change).
std::vector<std::string> KnownSecrets();

// True when `bytes` hold one of the known secrets: such a file is never packed or uploaded for
// a page (packed, it would no longer be recognised in a request).
bool HoldsKnownSecret(std::string_view bytes);

// Refuses every command of an outgoing list that a page could have written with a secret in
// one of its arguments: its name is emptied so that it is not sent, and the refusal is logged.
void RefuseSecretCommands(messaging::CommandList& list);

}  // namespace sxpbrowser
