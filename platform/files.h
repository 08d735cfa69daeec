// Whole-file reading, crash-safe writing and sorted folder listings.
//
// Writers never leave a half-written file: data goes to a temporary file beside the target,
// which is flushed and then renamed over it. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::files {

namespace fs = std::filesystem;

// The whole file as bytes.
Result<std::string> ReadFile(const fs::path& path);

// Replaces `path` with `bytes` atomically (temporary file + rename). `mode` is the permission
// of a newly created file (owner-only files pass 0600). Folders are not created.
Status WriteFileAtomic(const fs::path& path, std::string_view bytes,
                       fs::perms mode = fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read);

// Appends `bytes` to the end of `path`. A missing file is created with `mode`; an existing one
// keeps its mode. Folders are not created. For logs, where a whole-file rewrite would not do.
Status AppendFile(const fs::path& path, std::string_view bytes,
                  fs::perms mode = fs::perms::owner_read | fs::perms::owner_write);

// Sets both the access and the modification time of `path` to `seconds` since 1970 (UTC).
Status SetFileTimes(const fs::path& path, std::int64_t seconds);

// Names of the entries of `folder` (not "." or ".."), sorted bytewise so listings are stable.
Result<std::vector<std::string>> ListDirectory(const fs::path& folder);

// Bytes free for the current user on the file system that holds `path`, as a 64-bit count.
Result<std::uint64_t> FreeDiskSpace(const fs::path& path);

}  // namespace platform::files
