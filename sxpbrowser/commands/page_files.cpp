#include "sxpbrowser/commands/page_files.h"

#include <system_error>

#include "messaging/debug_log.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/picked_files.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/page_disk.h"

namespace sxpbrowser {

namespace fs = std::filesystem;

std::optional<platform::paths::InsidePath> PageFilePath(std::string_view name) {
  // The user's pick names a drive; everything else is the game folder's (PathInside logs what
  // would leave it).
  std::optional<platform::paths::InsidePath> path =
      WasPicked(name) ? platform::drives::DriveFolder(name) : PathInside("", name);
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

std::optional<std::string> ReadForPage(
    const std::optional<platform::paths::InsidePath>& path, std::uint64_t max_bytes,
    const std::function<bool(const platform::files::FileIdentity&)>& wanted) {
  if (!path) return std::nullopt;
  // One open tells all: a regular file, reached without a link, and which file it is.
  bool refused = false;
  auto bytes = platform::files::ReadCheckedFile(
      *path, max_bytes, [&](const platform::files::FileIdentity& identity) {
        refused = true;
        if (IsSecretFile(*path, identity)) {
          messaging::WriteLog("refused a file a page named, it keeps a secret: %s\n",
                              path->c_str());
          return false;
        }
        if (wanted && !wanted(identity)) return false;
        refused = false;
        return true;
      });
  if (!bytes) {
    // A file that is simply not there is no refusal worth a line.
    std::error_code error;
    if (!refused && fs::symlink_status(*path, error).type() != fs::file_type::not_found) {
      messaging::WriteLog("a file a page named is not read: %s: %s\n", path->c_str(),
                          bytes.error().c_str());
    }
    return std::nullopt;
  }
  if (HoldsKnownSecret(*bytes)) {
    messaging::WriteLog("refused a file a page named, it holds a secret: %s\n", path->c_str());
    return std::nullopt;
  }
  NoteUseForPage(*path);
  return std::move(*bytes);
}

}  // namespace sxpbrowser
