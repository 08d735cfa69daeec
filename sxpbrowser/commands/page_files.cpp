#include "sxpbrowser/commands/page_files.h"

#include <cctype>
#include <system_error>

#include "messaging/debug_log.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/picked_files.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/page_data.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCachePrefix = "internet\\cash\\";

// "Internet\Cash\" (either separator, any case) at the start of `name`.
bool InCache(std::string_view name) {
  if (name.size() <= kCachePrefix.size()) return false;
  for (std::size_t i = 0; i < kCachePrefix.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    if (c != kCachePrefix[i] && !(kCachePrefix[i] == '\\' && c == '/')) return false;
  }
  return true;
}

// The same file on disk as one of the files that keep the browser's secrets (a link, a second
// name or another spelling of the name included), or, for one that was not there when its
// place was found, the same name whatever its case.
bool IsSecretFile(const fs::path& path) {
  for (const fs::path& secret : SecretFilePaths()) {
    std::error_code error;
    if (fs::equivalent(path, secret, error)) return true;
    if (platform::paths::SameIgnoringCase(path.lexically_normal().string(),
                                          secret.lexically_normal().string())) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<platform::paths::InsidePath> PageFilePath(std::string_view name) {
  std::optional<platform::paths::InsidePath> path;
  if (InCache(name)) {
    path = CachePath(name.substr(kCachePrefix.size()));
  } else if (WasPicked(name)) {
    path = platform::drives::DriveFolder(name);
  } else {
    messaging::WriteLog("refused a file that is neither cached nor picked: %.*s\n",
                        static_cast<int>(name.size()), name.data());
  }
  if (path && !MayPageHave(*path)) path.reset();
  return path;
}

bool MayPageHave(const platform::paths::InsidePath& path) {
  if (!platform::files::IsRegularFile(path)) {
    // A file that is simply not there is no refusal worth a line.
    std::error_code error;
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found) {
      messaging::WriteLog("refused a file a page named, not a regular file: %s\n", path.c_str());
    }
    return false;
  }
  if (IsSecretFile(path)) {
    messaging::WriteLog("refused a file a page named, it keeps a secret: %s\n", path.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> ReadForPage(const std::optional<platform::paths::InsidePath>& path,
                                       std::uint64_t max_bytes) {
  if (!path || !MayPageHave(*path)) return std::nullopt;
  auto bytes = platform::files::ReadCheckedFile(*path, max_bytes);
  if (!bytes) {
    messaging::WriteLog("a file a page named is not read: %s: %s\n", path->c_str(),
                        bytes.error().c_str());
    return std::nullopt;
  }
  if (HoldsKnownSecret(*bytes)) {
    messaging::WriteLog("refused a file a page named, it holds a secret: %s\n", path->c_str());
    return std::nullopt;
  }
  return std::move(*bytes);
}

}  // namespace sxpbrowser
