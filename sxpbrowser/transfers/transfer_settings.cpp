/*
 * Loads the transfer settings afresh from the game folder at each call, caching nothing. The path
 * is resolved first, the file is read whole under a size limit, then each line is split at its
 * first blank into key and value. A path or file that cannot be had gives empty settings, not an
 * error.
 */
#include "sxpbrowser/transfers/transfer_settings.h"

#include <cstdint>
#include <sstream>

#include "platform/crypto.h"
#include "platform/files.h"
#include "sxpbrowser/commands/cache_names.h"

namespace sxpbrowser {
namespace {

constexpr char kSettingsFile[] = "Internet\\transfer.ini";
// A few lines of settings; far more is no settings file, and is not read into memory.
constexpr std::uint64_t kMaxSettingsBytes = 1 << 20;

// Only the ends are trimmed: "UploadFolder  my files " gives "my files", its inner blank kept.
std::string TrimmedValue(const std::string& line, std::size_t from) {
  std::size_t start = line.find_first_not_of(" \t", from);
  if (start == std::string::npos) return {};
  std::size_t end = line.find_last_not_of(" \t\r");
  return line.substr(start, end + 1 - start);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FromHex(const std::string& text) {
  if (text.size() != 2 * platform::crypto::kPublicKeyBytes) return {};
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return {};
    // "1f" becomes 1 << 4 | 15 = 31, one byte.
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

}  // namespace

std::optional<platform::paths::InsidePath> TransferSettingsPath() {
  return PathInside("", kSettingsFile);
}

TransferSettings ReadTransferSettings() {
  TransferSettings settings;
  const auto path = TransferSettingsPath();
  if (!path) return settings;
  auto text = platform::files::ReadCheckedFile(*path, kMaxSettingsBytes);
  if (!text) return settings;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t key_end = line.find_first_of(" \t");
    const std::string key = line.substr(0, key_end);
    const std::string value = key_end == std::string::npos ? "" : TrimmedValue(line, key_end);
    // A repeated key overwrites the earlier value; only UploadHosts lines add up.
    if (key == "UploadHost") settings.account.host = value;
    if (key == "UploadLogin") settings.account.login = value;
    if (key == "UploadPassword") settings.account.password = value;
    if (key == "UploadFolder") settings.account.folder = value;
    if (key == "UpdateKey") {
      settings.updateKey = FromHex(value);
      // Kept even when FromHex refuses it, so text beside an empty key means a malformed key.
      settings.updateKeyText = value;
    }
    if (key == "UploadHosts") {
      std::istringstream hosts(value);
      for (std::string host; hosts >> host;) settings.uploadHosts.push_back(host);
    }
  }
  // Added after the loop because only the last UploadHost line counts; a host also listed in
  // UploadHosts appears twice.
  if (!settings.account.host.empty()) settings.uploadHosts.push_back(settings.account.host);
  return settings;
}

}  // namespace sxpbrowser
