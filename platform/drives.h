// The local disks as the system sees them: drive letters, the current folder in drive form
// ("C:\Games"), and the entries of a folder that match a wildcard mask.
//
// Drives are the folders "drive_<letter>" of the fake root (platform/paths.h). Listings are
// sorted bytewise, so the same folder always lists the same way. Thread-safe: nothing here keeps
// state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/result.h"

namespace platform::drives {

namespace fs = std::filesystem;

// The drive roots present, "C:\" and so on, in letter order with upper-case letters.
std::vector<std::string> LogicalDrives();

// The process's current folder in drive form; nullopt when it lies outside every drive.
std::optional<std::string> CurrentFolder();

// The Linux folder of a drive-form folder that must stay on its drive: "C:", "C:\" and
// "c:/games/saves" resolve; nullopt without a drive letter, with a ".." part, or when a link on
// the way leads off the drive. What platform::files opens by it stays beneath the drive.
std::optional<paths::InsidePath> DriveFolder(std::string_view folder);

struct Entry {
  std::string name;
  bool folder;  // a folder (a link to one counts as one)
};

// The entries of `folder` whose names match `mask`: "*" stands for any run of characters, "?"
// for one, anything else for itself without regard to case; "*.*" matches every name. The mask
// is matched against names only, never taken as a path. An error when the folder cannot be read.
Result<std::vector<Entry>> FindFiles(const fs::path& folder, std::string_view mask);

// The matching rule of FindFiles.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace platform::drives
