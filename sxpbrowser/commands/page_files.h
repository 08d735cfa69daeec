// The one rule for the files a page may have: every command that reads, shows, joins, packs,
// attaches or uploads a file for a page or an answer (LW_file, LW_pfile, LW_compose,
// LW_compress, LW_upload, "<@%name>", fragments, file text elements, map files, timer pages)
// asks here, and takes nothing else.
//
// A page may have:
//   - any file of the game folder, named relative to it (the browser's cache, the game's own
//     files, its saves), and files the user picked in a file browser;
//   - only regular files, told before anything is opened, so a named pipe, a device or a socket
//     never blocks the game;
//   - never a file that keeps one of the browser's secrets: the settings "Internet\transfer.ini"
//     (the upload password), the sealed FTP-name cookie, the user's data-protection key, wherever
//     a link or a second name makes them appear;
//   - never a file whose bytes hold a secret, whole or cut (see messaging/secret_text.h).
// Every refusal is logged.
//
// Host thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/paths.h"

namespace sxpbrowser {

// Files a page reads are bounded: no page, fragment, package source or attachment needs more.
inline constexpr std::uint64_t kMaxPageFileBytes = 64ull << 20;

// The Linux path of a file that a page names (relative to the game folder, either separator and
// any case, or a path the user picked), when a page may have it; nullopt, logged, otherwise.
std::optional<platform::paths::InsidePath> PageFilePath(std::string_view name);

// True when a page may have the file at `path`, a path already resolved inside its folder
// (CachePath, PathInside): a regular file and none of the secret files. Logged when not.
bool MayPageHave(const platform::paths::InsidePath& path);

// The bytes of the file at `path` for a page: nullopt (logged) when there is no path, when
// MayPageHave would refuse it (told on the open file, which is the one read), when it holds more
// than `max_bytes`, cannot be read, or its bytes hold a secret. `wanted`, when given, is asked
// which file it is before anything is read: nullopt, not logged, when it refuses it.
std::optional<std::string> ReadForPage(
    const std::optional<platform::paths::InsidePath>& path,
    std::uint64_t max_bytes = kMaxPageFileBytes,
    const std::function<bool(const platform::files::FileIdentity&)>& wanted = nullptr);

}  // namespace sxpbrowser
