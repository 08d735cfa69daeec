// The installer's private temporary folders: each first start from the disc makes one in the
// user's temporary folder for its working copy (the program, "unrar.dll", the music), and the
// working copy removes it when it ends. A start that is killed leaves its folder behind; a later
// start removes it, and only it: a folder is stale once every process that owns it has ended,
// so another installer that still runs keeps its own.
//
// A folder is named "Castellan-<pid>-<start>-XXXXXX" after the process that made it (its
// identity, platform/process.h), so it has an owner from the moment it exists; the file
// "owners" inside names the processes that took it over (the working copy), one "<pid> <start>"
// a line. Thread-safe.
#pragma once

#include <filesystem>

#include "platform/process.h"
#include "platform/result.h"

namespace installer::install {

// The folder names begin so.
inline constexpr char kTempFolderPrefix[] = "Castellan-";

// A new private folder in the user's temporary folder, owned by the calling process (a Linux
// path).
platform::Result<std::filesystem::path> MakeSetupTempFolder();
// Adds `owner` to the owners of `folder`.
platform::Status AddTempFolderOwner(const std::filesystem::path& folder,
                                    const platform::process::ProcessIdentity& owner);
// Removes every folder of ours in the user's temporary folder whose owners have all ended.
void RemoveStaleTempFolders();

}  // namespace installer::install
