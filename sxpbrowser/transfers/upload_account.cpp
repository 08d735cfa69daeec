/*
 * Splits account texts into fields and swaps the password for a mask and back. A lenient splitter
 * does the cutting; the strict parser checks the text around it and refuses what is ambiguous.
 * Masking and unmasking both go through the strict parser, so their searches for ":" and "@"
 * cannot miss.
 */
#include "sxpbrowser/transfers/upload_account.h"

#include <algorithm>

#include "messaging/secret_text.h"
#include "platform/paths.h"

namespace sxpbrowser {
namespace {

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
  // An ending byte drops the rest of the text too, so the fields after it stay empty.
  text = stopped ? text.substr(i + 1) : std::string_view();
  return stopped;
}

// The text up to its first NUL.
std::string_view UpToNul(std::string_view text) {
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

UploadAccount AccountFields(std::string_view text) {
  UploadAccount account;
  // The chain stops at the first missing separator. Without a slash the host is still filled and
  // just the folder stays empty; "bob:pw@h/in/" gives folder "in".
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

std::optional<UploadAccount> ParseUploadAccount(std::string_view text) {
  text = UpToNul(text);
  // Printable ASCII only: a field the lenient reader would cut short is not the whole account.
  if (std::any_of(text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; }))
    return std::nullopt;
  if (std::count(text.begin(), text.end(), ':') == 0 ||
      std::count(text.begin(), text.end(), '@') != 1) {
    return std::nullopt;
  }
  UploadAccount account = AccountFields(text);
  // In "bob:a:b@h" the search from index 4 finds ":" at 5, before the "@" at 7, so the text is
  // refused. With no second ":" it yields npos, which is never below this index.
  const std::size_t at = text.find('@');
  // One ":" before the "@": it ends the login, and none is left for another reading.
  if (text.find(':', account.login.size() + 1) < at || account.login.empty() ||
      account.host.empty() ||
      !std::all_of(account.host.begin(), account.host.end(), IsHostCharacter) ||
      account.folder.find(':') != std::string::npos) {
    return std::nullopt;
  }
  return account;
}

std::string ShownAccount(std::string_view stored) {
  stored = UpToNul(stored);
  if (stored.empty()) return {};
  // Without a clear split the password could be anywhere, so the whole text is masked.
  if (!ParseUploadAccount(stored)) return messaging::kSecretMask;
  return std::string(stored.substr(0, stored.find(':') + 1)) + messaging::kSecretMask +
         std::string(stored.substr(stored.find('@')));
}

std::string StoredAccount(std::string_view shown, std::string_view stored) {
  shown = UpToNul(shown);
  const std::optional<UploadAccount> page = ParseUploadAccount(shown);
  const std::optional<UploadAccount> kept = ParseUploadAccount(stored);
  // The host must match, or a page could pair the mask with another host and have the stored
  // password sent there.
  if (!page || page->password != messaging::kSecretMask || !kept ||
      !platform::paths::SameIgnoringCase(page->host, kept->host)) {
    return std::string(shown);
  }
  // Login, host and folder come from the page: "amy:***@H/out" over a stored "bob:pw@h/in" gives
  // "amy:pw@H/out".
  return page->login + ":" + kept->password + std::string(shown.substr(shown.find('@')));
}

}  // namespace sxpbrowser
