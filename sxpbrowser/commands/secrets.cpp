#include "sxpbrowser/commands/secrets.h"

#include <string_view>

#include "messaging/debug_log.h"
#include "messaging/secret_text.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/transfers/ftp_upload.h"
#include "sxpbrowser/transfers/transfer_settings.h"

namespace sxpbrowser {
namespace {

void AddAccountPassword(std::string_view account_text, std::vector<std::string>& secrets) {
  UploadAccount account = ParseUploadAccount(account_text);
  // A page holds the account with its password masked.
  if (!account.password.empty() && account.password != messaging::kSecretMask) {
    secrets.push_back(std::move(account.password));
  }
}

}  // namespace

std::vector<std::string> KnownSecrets() {
  std::vector<std::string> secrets;
  TransferSettings settings = ReadTransferSettings();
  if (!settings.account.password.empty()) secrets.push_back(std::move(settings.account.password));
  if (!settings.updateKeyText.empty()) secrets.push_back(std::move(settings.updateKeyText));
  if (auto stored = ReadCookieValue(kProtectedCookieName)) AddAccountPassword(*stored, secrets);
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
