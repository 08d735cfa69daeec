#include "sxpbrowser/transfers/ftp_upload.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "messaging/debug_log.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxCookieBytes = 128;
constexpr char kUploadFileCookie[] = "%GV_VE_UPLOAD";

bool EndsField(unsigned char c) {
  return c == 0 || c >= 0x80;
}

// Takes the field up to one of `stops` (or an ending byte); true when a stop ended it.
bool TakeField(std::string_view& text, std::string_view stops, std::string& field) {
  std::size_t i = 0;
  while (i < text.size() && !EndsField(static_cast<unsigned char>(text[i])) &&
         stops.find(text[i]) == std::string_view::npos) {
    ++i;
  }
  field.assign(text.substr(0, i));
  const bool stopped = i < text.size() && stops.find(text[i]) != std::string_view::npos;
  text = stopped ? text.substr(i + 1) : std::string_view();
  return stopped;
}

std::string CookieText(const char* name) {
  auto value = ReadCookieValue(name);
  if (!value) return {};
  value->resize(std::min(value->size(), kMaxCookieBytes));
  return *value;
}

}  // namespace

UploadAccount ParseUploadAccount(std::string_view text) {
  UploadAccount account;
  if (TakeField(text, ":", account.login) && TakeField(text, "@", account.password) &&
      TakeField(text, "\\/", account.host)) {
    TakeField(text, "", account.folder);
    if (!account.folder.empty() &&
        (account.folder.back() == '\\' || account.folder.back() == '/')) {
      account.folder.pop_back();
    }
  }
  return account;
}

void LwUpload(int, char**, int*) {
  if (g_Upload == nullptr) return;
  const TransferSettings settings = ReadTransferSettings();
  UploadAccount account = settings.account;
  const std::string account_text = CookieText(kProtectedCookieName);
  if (!account_text.empty() && static_cast<unsigned char>(account_text[0]) >= 0x01 &&
      static_cast<unsigned char>(account_text[0]) <= 0x7F) {
    account = ParseUploadAccount(account_text);
  }
  std::string file = CookieText(kUploadFileCookie);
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
  std::erase(secrets, account.password);
  for (const std::string* sent : {&account.host, &account.login, &account.folder, &file}) {
    if (messaging::HoldsSecret(*sent, secrets)) {
      messaging::WriteLog("upload refused, a name it sends carries a secret\n");
      return;
    }
  }
  const auto& hosts = settings.uploadHosts;
  if (account.host.empty() || std::find(hosts.begin(), hosts.end(), account.host) == hosts.end()) {
    messaging::WriteLog("upload refused, host not allowed: %s\n", account.host.c_str());
    return;
  }
  g_Upload(account.host.c_str(), account.login.c_str(), account.password.c_str(),
           account.folder.c_str(), file.c_str());
}

}  // namespace sxpbrowser
