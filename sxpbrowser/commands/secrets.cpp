#include "sxpbrowser/commands/secrets.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "messaging/debug_log.h"
#include "messaging/secret_text.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/paths.h"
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

// Where the secret files lie. Finding a missing one whatever its case lists its folder, and a
// page may read thousands of files a pass: the places are found again only when the game folder
// changes, a second has passed, or the browser itself wrote one of them.
struct SecretPlaces {
  fs::path game_folder;
  std::chrono::steady_clock::time_point found;
  bool stale = true;
  std::vector<fs::path> paths;
};
SecretPlaces g_secret_places;

const std::vector<fs::path>& SecretFilePaths() {
  constexpr auto kFindAgainAfter = std::chrono::seconds(1);
  SecretPlaces& places = g_secret_places;
  const auto now = std::chrono::steady_clock::now();
  const fs::path game_folder = GameFolder();
  if (places.stale || game_folder != places.game_folder || now - places.found >= kFindAgainAfter) {
    places = SecretPlaces{game_folder, now, false, {}};
    for (const auto& file : {std::optional<fs::path>(TransferSettingsPath()),
                             std::optional<fs::path>(CookiePath(kProtectedCookieName)),
                             std::optional(platform::crypto::KeyFile())}) {
      if (file) places.paths.push_back(*file);
    }
  }
  return places.paths;
}

using SecretStates = std::vector<std::optional<platform::files::FileState>>;

// What the living SecretFilesScopes hold: the states of the secret files at their first check.
int g_scopes = 0;
std::optional<SecretStates> g_held_states;

// The secret files as they are now, one look at each (nullopt for one that is not there), or as
// they were at the first check of the living scope.
SecretStates SecretFileStates() {
  if (g_scopes > 0 && g_held_states) return *g_held_states;
  SecretStates states;
  for (const fs::path& file : SecretFilePaths()) states.push_back(platform::files::StateOf(file));
  if (g_scopes > 0) g_held_states = states;
  return states;
}

// The values are read (and the cookie unsealed) again only when one of the files changed.
std::vector<std::string> SecretsInFiles() {
  static std::vector<fs::path> places;
  static SecretStates states;
  static std::vector<std::string> values;
  static bool read = false;
  SecretStates now = SecretFileStates();
  if (read && now == states && places == SecretFilePaths()) return values;
  values.clear();
  TransferSettings settings = ReadTransferSettings();
  // The publisher's update key is public: it is no secret.
  if (!settings.account.password.empty()) values.push_back(std::move(settings.account.password));
  if (auto stored = ReadCookieValue(kProtectedCookieName)) AddAccountPassword(*stored, values);
  states = std::move(now);
  places = SecretFilePaths();
  read = true;
  return values;
}

}  // namespace

namespace {

// A secret file that is not there yet is matched by its name, whatever its case.
bool IsSecretName(const fs::path& path) {
  const std::string name = path.lexically_normal().string();
  for (const fs::path& secret : SecretFilePaths()) {
    if (platform::paths::SameIgnoringCase(name, secret.lexically_normal().string())) return true;
  }
  return false;
}

bool IsSecretIdentity(const platform::files::FileIdentity& identity) {
  for (const auto& secret : SecretFileStates()) {
    if (secret && secret->identity == identity) return true;
  }
  return false;
}

}  // namespace

bool IsSecretFile(const fs::path& path) {
  auto identity = platform::files::IdentityOf(path);
  return (identity && IsSecretIdentity(*identity)) || IsSecretName(path);
}

bool IsSecretFile(const fs::path& path, const platform::files::FileIdentity& identity) {
  return IsSecretIdentity(identity) || IsSecretName(path);
}

void ForgetSecretFiles() {
  g_secret_places.stale = true;
  g_held_states.reset();
}

SecretFilesScope::SecretFilesScope() {
  ++g_scopes;
}

SecretFilesScope::~SecretFilesScope() {
  if (--g_scopes == 0) g_held_states.reset();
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
