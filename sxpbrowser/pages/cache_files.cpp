// Cache files and the error log.
#include "sxpbrowser/pages/cache_files.h"

#include <filesystem>

#include "messaging/debug_log.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/pages/page_disk.h"

namespace sxpbrowser {
namespace {

constexpr const char* kErrorLog = "Internet\\error.log";
constexpr std::string_view kErrorMarker = "[!!!ERROR!!!]";

}  // namespace

std::optional<std::string> ReadCacheFile(std::string_view name) {
  return ReadForPage(CachePath(name));
}

std::optional<std::string> CacheSnapshot::Read(std::string_view name) {
  if (!names_) {
    // Without a cache folder an empty path is used, so names_ is filled either way and later reads
    // do not ask for the folder again.
    const auto folder = CacheFolder();
    names_.emplace(folder ? std::filesystem::path(*folder) : std::filesystem::path());
  }
  // A name the cache-name rule refuses goes on to be refused, and logged, by ReadCacheFile.
  if (IsRelativeCacheName(std::string(name).c_str()) && !names_->MayHold(name)) return std::nullopt;
  return ReadCacheFile(name);
}

// A refused name yields no path, and the result is false before anything is written.
bool WriteCacheFile(std::string_view name, std::string_view bytes) {
  auto path = CachePath(name);
  return path && WriteRefetchableForPage(*path, bytes);
}

bool WriteErrorLog(std::string_view source, int offset) {
  std::string text;
  // An offset equal to the length is still inside and puts the marker at the very end. For source
  // "abcd" and offset 2 the log reads "ab[!!!ERROR!!!]cd"; a negative offset takes the other
  // branch, just like one past the end.
  if (offset >= 0 && static_cast<std::size_t>(offset) <= source.size()) {
    text.reserve(source.size() + kErrorMarker.size());
    text.append(source.substr(0, offset));
    text.append(kErrorMarker);
    text.append(source.substr(offset));
  } else {
    text.assign(source);
  }
  const auto path = ErrorLogPath();
  return path && WriteForPage(*path, text);
}

std::optional<platform::paths::InsidePath> ErrorLogPath() {
  return PathInside("", kErrorLog);
}

}  // namespace sxpbrowser
