// The browser's writes for pages under "Internet\" (cache files, cookies, downloads, composed and
// packed files, the error log) share one quota, so that no run of answers can fill the disk.
// $CASTELLAN_PAGE_DISK_MB sets it in MiB (default 256). A write that would take the folder past
// it is refused with a log line and leaves the file as it was; writes elsewhere are not counted.
//
// Use is counted in whole blocks of 4 KiB for every file and folder, an empty file taking one:
// many small or empty files fill the quota too, so their number stays bounded as well.
//
// The folder's use is counted from the disk once and then kept up to date by the writes that go
// through here; before a write is refused the count is taken from the disk again (at most once a
// second), so files removed meanwhile give their room back. A new file or folder made here costs no
// listing of its folder (platform::paths::CreateKnown), nor does a file removed here. Host thread
// only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/paths.h"

namespace sxpbrowser {

// The mode of a file a page makes, unless it is the user's secret.
inline constexpr std::filesystem::perms kPageFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
    std::filesystem::perms::group_read | std::filesystem::perms::others_read;

// Replaces `path` with `bytes` (temporary file + rename, flushed to the disk before the rename)
// when the quota allows it. `mode` is that of a newly created file, as for
// platform::files::WriteFileAtomic.
bool WriteForPage(const platform::paths::InsidePath& path, std::string_view bytes,
                  std::filesystem::perms mode = kPageFileMode);

// WriteForPage for a copy of what the service delivered, which it can deliver again: never
// half-written either, but not flushed file by file (platform::files::Durability::kRefetchable),
// as an answer of thousands of small files would otherwise spend nearly all its time flushing.
bool WriteRefetchableForPage(const platform::paths::InsidePath& path, std::string_view bytes);

// Appends `bytes` to `path` (created when missing) when the quota allows it.
bool AppendForPage(const platform::paths::InsidePath& path, std::string_view bytes);

// Makes `folder` and the folders above it that are missing, when the quota allows them.
bool MakeFoldersForPage(const platform::paths::InsidePath& folder);

// Removes the file `path`, its room given back to the quota at once; false when it was not there.
bool RemoveForPage(const platform::paths::InsidePath& path);

// The quota in bytes, read anew from the environment on every call.
std::uint64_t PageDiskQuota();

}  // namespace sxpbrowser
