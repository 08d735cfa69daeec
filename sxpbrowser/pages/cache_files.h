// Files of the page code in the browser's cache folder "Internet\Cash" and its error log.
//
// Names come from pages and answers: a name that would leave the cache folder (a drive, a
// leading separator, a ".." component, a link leading out) is refused, and the caller treats
// it like a file that is not there. Writers replace a file whole (temporary file + rename).
// Host thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace sxpbrowser {

// The whole contents of cache file `name`; nullopt when it is missing, unreadable or refused,
// or a page may not have it (page_files.h).
std::optional<std::string> ReadCacheFile(std::string_view name);

// Cache files read by one pass over a page that writes none (the fragment pass): the cache folder
// is listed once, when the first name is asked, and a name that listing lacks is missing without
// asking the disk again; every other name is read by ReadCacheFile. A file that arrives after the
// listing is seen by the next pass.
class CacheSnapshot {
 public:
  std::optional<std::string> Read(std::string_view name);

 private:
  std::optional<platform::paths::FolderNames> names_;  // listed on the first Read
};

// Creates or replaces cache file `name` with `bytes`, as a copy the service can deliver again
// (WriteRefetchableForPage); false when refused or failing.
bool WriteCacheFile(std::string_view name, std::string_view bytes);

// Replaces "Internet\error.log" with the source of a page that failed to parse: the source up
// to `offset`, "[!!!ERROR!!!]" and the rest; the whole source without the marker when the
// offset lies beyond its end. False when the file cannot be written.
bool WriteErrorLog(std::string_view source, int offset);

// The Linux path of the error log "Internet\error.log".
std::optional<platform::paths::InsidePath> ErrorLogPath();

}  // namespace sxpbrowser
