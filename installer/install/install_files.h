// The files the installer leaves in the game folder for the uninstaller and for its own next
// run: install.log (every installed path, one per line) and addinstf.bin (which of the 16
// additional installations have been offered).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace installer::install {

inline constexpr int kAdditionalSlots = 16;
using OfferedSlots = std::array<std::uint8_t, kAdditionalSlots>;

// install.log's bytes: each entry unchanged followed by CR LF.
std::string InstallLogText(const std::vector<std::string>& entries);

// Writes install.log whole (temporary file, then rename).
platform::Status WriteInstallLog(const std::filesystem::path& path,
                                 const std::vector<std::string>& entries);

// The entries of an existing install.log followed by those of `entries` that it lacks, so a run
// that records only its own paths keeps the game's list. A missing file gives `entries`.
std::vector<std::string> MergedInstallLog(const std::filesystem::path& path,
                                          const std::vector<std::string>& entries);

// addinstf.bin: byte n is 1 once slot n has been offered. A missing or short file reads as 0s.
OfferedSlots ReadOfferedSlots(const std::filesystem::path& path);
platform::Status WriteOfferedSlots(const std::filesystem::path& path, const OfferedSlots& slots);
// Rewrites the 16 bytes of an existing addinstf.bin in place, flushed: a slot marked before its
// program runs leaves no temporary file behind, whenever the installer ends.
platform::Status MarkOfferedSlots(const std::filesystem::path& path, const OfferedSlots& slots);

}  // namespace installer::install
