// The transfers' settings: "Internet\transfer.ini" in the game folder, one "key value" per line
// (the value runs to the end of the line; "#" starts a comment line):
//   UploadHost, UploadLogin, UploadPassword, UploadFolder  the default FTP upload account
//   UploadHosts       further FTP hosts a page's own account may name, blank-separated
//   UpdateKey         the publisher's Ed25519 public key for update packages, 64 hex digits
// The password lives only here, never in the program or a log. Read at each use.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace sxpbrowser {

struct UploadAccount {
  std::string host, login, password, folder;
};

struct TransferSettings {
  UploadAccount account;
  std::vector<std::string> uploadHosts;  // the default host and the UploadHosts list
  std::string updateKey;                 // 32 raw bytes, or empty when not configured
  std::string updateKeyText;             // the key as written in the file
};

TransferSettings ReadTransferSettings();

// Where the settings file lies in the game folder; nullopt when a link leads it out.
std::optional<platform::paths::InsidePath> TransferSettingsPath();

}  // namespace sxpbrowser
