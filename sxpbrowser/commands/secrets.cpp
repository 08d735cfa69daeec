#include "sxpbrowser/commands/secrets.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "messaging/debug_log.h"
#include "messaging/secret_text.h"
#include "platform/crypto.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/transfers/transfer_settings.h"
#include "sxpbrowser/transfers/upload_account.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;

void AddAccountPassword(std::string_view account_text, std::vector<std::string>& secrets) {
  // Whatever a lenient reader would take for the password; a page holds it masked.
  UploadAccount account = AccountFields(account_text);
  if (!account.password.empty() && account.password != messaging::kSecretMask) {
    secrets.push_back(std::move(account.password));
  }
}

// What the secret files were like when they were last read (size and time of change): their
// values are read (and the cookie unsealed) again only when one of them changed, not for every
// file a page reads.
std::vector<std::string> FileStamps() {
  std::vector<std::string> stamps;
  for (const fs::path& file : SecretFilePaths()) {
    std::error_code size_error, time_error;
    const auto size = fs::file_size(file, size_error);
    const auto changed = fs::last_write_time(file, time_error);
    stamps.push_back(size_error || time_error
                         ? file.string()
                         : file.string() + ":" + std::to_string(size) + "@" +
                               std::to_string(changed.time_since_epoch().count()));
  }
  return stamps;
}

std::vector<std::string> SecretsInFiles() {
  static std::vector<std::string> stamps;
  static std::vector<std::string> values;
  static bool read = false;
  std::vector<std::string> now = FileStamps();
  if (read && now == stamps) return values;
  values.clear();
  TransferSettings settings = ReadTransferSettings();
  // The publisher's update key is public: it is no secret.
  if (!settings.account.password.empty()) values.push_back(std::move(settings.account.password));
  if (auto stored = ReadCookieValue(kProtectedCookieName)) AddAccountPassword(*stored, values);
  stamps = std::move(now);
  read = true;
  return values;
}

}  // namespace

const std::vector<fs::path>& SecretFilePaths() {
  constexpr auto kFindAgainAfter = std::chrono::seconds(1);
  static fs::path game_folder;
  static std::chrono::steady_clock::time_point found;
  static std::vector<fs::path> files;
  const auto now = std::chrono::steady_clock::now();
  if (GameFolder() != game_folder || now - found >= kFindAgainAfter) {
    game_folder = GameFolder();
    found = now;
    files.clear();
    for (const auto& file : {std::optional<fs::path>(TransferSettingsPath()),
                             std::optional<fs::path>(CookiePath(kProtectedCookieName)),
                             std::optional(platform::crypto::KeyFile())}) {
      if (file) files.push_back(*file);
    }
  }
  return files;
}

std::vector<std::string> KnownSecrets() {
  std::vector<std::string> secrets = SecretsInFiles();
  for (Browser& browser : g_Browsers) {
    if (browser.AccessKey[0] != '\0') secrets.emplace_back(browser.AccessKey);
    if (const char* shown = browser.FindPageVariable(kProtectedCookieName)) {
      AddAccountPassword(shown, secrets);
    }
  }
  return secrets;
}

bool HoldsKnownSecret(std::string_view bytes) {
  return messaging::HoldsSecret(bytes, KnownSecrets());
}

bool AddressHoldsKnownSecret(std::string_view address) {
  return messaging::AddressHoldsSecret(address, KnownSecrets());
}

void RefuseSecretCommands(messaging::CommandList& list) {
  std::vector<std::string> secrets;
  bool asked = false;
  for (int i = 0; i < list.count; ++i) {
    messaging::Command& command = list.commands[i];
    if (command.name[0] == '\0' || command.argc == 0) continue;
    if (!asked) {
      secrets = KnownSecrets();
      asked = true;
    }
    for (int a = 0; a < command.argc; ++a) {
      std::string_view argument(command.args[a], static_cast<std::size_t>(command.arglens[a]));
      if (!messaging::HoldsSecret(argument, secrets)) continue;
      messaging::WriteLog("request refused, it carries a secret: %s\n", command.name);
      command.name[0] = '\0';
      break;
    }
  }
}

}  // namespace sxpbrowser
