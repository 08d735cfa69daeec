/*
 * Gathers account, file name and allowed hosts from cookies and settings, and calls g_Upload only
 * after a chain of checks has passed. The settings are read once, so the default account and the
 * host list come from the same reading. A well-formed account from the cookie replaces the default
 * as a whole. Each failed check returns before g_Upload is reached.
 */
#include "sxpbrowser/transfers/ftp_upload.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "messaging/debug_log.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/transfers/upload_account.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxCookieBytes = 128;
constexpr char kUploadFileCookie[] = "%GV_VE_UPLOAD";

// A missing cookie reads as empty text, and a longer one is cut to 128 bytes before it is parsed.
std::string CookieText(const char* name) {
  auto value = ReadCookieValue(name);
  if (!value) return {};
  value->resize(std::min(value->size(), kMaxCookieBytes));
  return *value;
}

}  // namespace

void LwUpload(int, char**, int*) {
  if (g_Upload == nullptr) return;
  const TransferSettings settings = ReadTransferSettings();
  UploadAccount account = settings.account;
  const std::string account_text = CookieText(kProtectedCookieName);
  // A first byte of zero, as in a zero-filled cookie, or one from 0x80 up leaves the default
  // account in place. Other text must parse, with no falling back to the default.
  if (!account_text.empty() && static_cast<unsigned char>(account_text[0]) >= 0x01 &&
      static_cast<unsigned char>(account_text[0]) <= 0x7F) {
    std::optional<UploadAccount> given = ParseUploadAccount(account_text);
    if (!given) {
      messaging::WriteLog(
          "upload refused, the account is not one login, password, host and "
          "folder\n");
      return;
    }
    account = std::move(*given);
  }
  std::string file = CookieText(kUploadFileCookie);
  // Cookies keep their zero filling, so "a.txt" may arrive as 128 bytes. It is cut to 5 here, or
  // empty() would miss a blank name.
  file.resize(std::strlen(file.c_str()));
  if (file.empty()) return;
  // Pages and answers can set both variables: the file must be one a page may have, the server
  // one the settings allow, and no name that goes to the server may carry another secret. The
  // password is never logged.
  if (!ReadForPage(PageFilePath(file))) {
    messaging::WriteLog("upload refused, not a file a page may have: %s\n", file.c_str());
    return;
  }
  std::vector<std::string> secrets = KnownSecrets();
  // The account's own password is meant to go to the server, so only the other secrets count in
  // the search below.
  std::erase(secrets, account.password);
  for (const std::string* sent : {&account.host, &account.login, &account.folder, &file}) {
    if (messaging::HoldsSecret(*sent, secrets)) {
      messaging::WriteLog("upload refused, a name it sends carries a secret\n");
      return;
    }
  }
  const auto& hosts = settings.uploadHosts;
  // The host must equal a listed one exactly. An empty list allows no upload at all.
  if (account.host.empty() || std::find(hosts.begin(), hosts.end(), account.host) == hosts.end()) {
    messaging::WriteLog("upload refused, host not allowed: %s\n", account.host.c_str());
    return;
  }
  g_Upload(account.host.c_str(), account.login.c_str(), account.password.c_str(),
           account.folder.c_str(), file.c_str());
}

}  // namespace sxpbrowser
