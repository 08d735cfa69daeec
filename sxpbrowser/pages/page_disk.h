// The browser's writes for pages under "Internet\", and the room they may take.
//
// The cache: what pages and answers write into "Internet\Cash" (cache files, composed and packed
// files, back sources), the downloads in "Internet\dnl" and the error log "Internet\error.log"
// share one quota, $CASTELLAN_PAGE_DISK_MB MiB (default 256), so that no run of answers can fill
// the disk. Files the game ships anywhere else ("Internet\Res", "Internet\pix", ...) never count.
// When a write would take the cache past its quota, the least recently used files the cache holds
// are removed (with the sub-folders they leave empty) until it fits, as a browser's cache does. A
// file a page still shows (the back source of an open page), a download still being written and
// the file being written are never removed; a write that cannot fit even so is refused with a log
// line and leaves the file as it was.
//
// The cookies in "Internet\Cash\Cookies" (the pages' persistent variables and the sealed upload
// account) are never removed to make room, and never count against the cache: they have a bound
// of their own, kMaxCookieFiles files and kMaxCookieBytes in all, that no game's settings come
// near, so that answers cannot grow them without end either.
//
// Use is counted in whole blocks of 4 KiB for every file and sub-folder, an empty file taking
// one, so that many small or empty files fill the quota too. What the cache holds (each file's
// size and last use) is listed once per game folder, at the first write or read, and then kept
// by the calls here: no write walks the folder. A read of a cache file by a page is a use.
//
// Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/paths.h"

namespace sxpbrowser {

// The bound of the cookies: files (and sub-folders), and the room they take.
inline constexpr std::size_t kMaxCookieFiles = 16384;
inline constexpr std::uint64_t kMaxCookieBytes = std::uint64_t{64} << 20;

// The mode of a file a page makes, unless it is the user's secret.
inline constexpr std::filesystem::perms kPageFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
    std::filesystem::perms::group_read | std::filesystem::perms::others_read;

// Replaces `path` with `bytes` (temporary file + rename, flushed to the disk before the rename)
// when there is room for it. `mode` is that of a newly created file, as for
// platform::files::WriteFileAtomic.
bool WriteForPage(const platform::paths::InsidePath& path, std::string_view bytes,
                  std::filesystem::perms mode = kPageFileMode);

// WriteForPage for a copy of what the service delivered, which it can deliver again: never
// half-written either, but not flushed file by file (platform::files::Durability::kRefetchable),
// as an answer of thousands of small files would otherwise spend nearly all its time flushing.
bool WriteRefetchableForPage(const platform::paths::InsidePath& path, std::string_view bytes);

// Appends `bytes` to `path` (created when missing) when there is room for it.
bool AppendForPage(const platform::paths::InsidePath& path, std::string_view bytes);

// Makes `folder` and the folders above it that are missing, when there is room for them.
bool MakeFoldersForPage(const platform::paths::InsidePath& folder);

// Removes the file `path`, its room given back at once; false when it was not there.
bool RemoveForPage(const platform::paths::InsidePath& path);

// Renames the file `from` to `to`, replacing what `to` named; false when it did not.
bool RenameForPage(const platform::paths::InsidePath& from, const platform::paths::InsidePath& to);

// A page used the file at `path` (a path resolved as the writers' are): the cache keeps it
// longer than the files used before it.
void NoteUseForPage(const std::filesystem::path& path);

// The quota of the cache in bytes, read anew from the environment on every call. A setting that
// is not a whole number of MiB from 1 up is refused with a line on standard error (again only when
// the text changes), and the default holds.
std::uint64_t PageDiskQuota();

}  // namespace sxpbrowser
