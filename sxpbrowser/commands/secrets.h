// The secrets that no page may send and that s.log never shows in clear: the upload password of
// "Internet\transfer.ini", the password part of the FTP-name variable (stored or on a current
// page), and the browsers' access keys. The publisher's update key there is a public key, and
// pages may send it.
//
// Host thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/command_list.h"
#include "platform/files.h"

namespace sxpbrowser {

// The secret values of the moment; read anew at each call (the settings file may change).
std::vector<std::string> KnownSecrets();

// True when `path` leads to one of the files that keep the browser's secrets (the upload
// settings, the sealed account cookie, the data-protection key), by a link, a second name or
// another spelling of its name, or, for one that is not there, names it whatever its case. Their
// places are found again only when the game folder changes, a second has passed, or the browser
// wrote one of them (ForgetSecretFiles), as a page may read thousands of files a pass; the files
// there are looked at on every call.
bool IsSecretFile(const std::filesystem::path& path);

// The same for the file `identity` names, already opened by `path` (no second look at it).
bool IsSecretFile(const std::filesystem::path& path, const platform::files::FileIdentity& identity);

// The browser wrote one of the secret files: the next check looks at them again.
void ForgetSecretFiles();

// While one lives, the secret files are looked at once, at the first check, and not at every file
// again: for one command, which may read thousands of files. A secret file the browser writes
// meanwhile (ForgetSecretFiles) is looked at again at the next check, and one that another program
// changes is seen by the next command.
class SecretFilesScope {
 public:
  SecretFilesScope();
  ~SecretFilesScope();
  SecretFilesScope(const SecretFilesScope&) = delete;
  SecretFilesScope& operator=(const SecretFilesScope&) = delete;
};

// The one outgoing check (messaging/secret_text.h) against the known secrets: true when `bytes`
// are or hold one of them, or a run of one that cannot be chance. Such a text never leaves for a
// page (a request, a ping name, an upload's names) and such a file is never read, packed, attached
// or uploaded for one (packed, it would no longer be recognised in a request).
bool HoldsKnownSecret(std::string_view bytes);

// The same for a web address, in its written and its %XX-decoded form.
bool AddressHoldsKnownSecret(std::string_view address);

// Refuses every command of an outgoing list that a page could have written with a secret in
// one of its arguments, LW commands included (so no secret reaches the screen, a variable, a
// timer or the cache either): its name is emptied so that it neither runs nor is sent, and the
// refusal is logged.
void RefuseSecretCommands(messaging::CommandList& list);

}  // namespace sxpbrowser
