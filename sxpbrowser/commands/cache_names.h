// Where the page content commands find their files: cache names resolve inside
// "Internet\Cash", page files inside "Internet". Names come from pages and answers, so a
// name that would leave its folder (see IsRelativeCacheName, and links leading out) resolves
// to nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sxpbrowser {

// The Linux path of "<folder>\<name>" (folder relative to the game folder); nullopt when the
// name breaks the cache-name rule or a link inside the folder leads out.
std::optional<std::filesystem::path> PathInside(const char* folder, const char* name);

// The Linux path of "Internet\Cash\<name>"; nullopt when the name breaks the cache-name rule.
std::optional<std::filesystem::path> CachePath(const char* name);

// The Linux path of a page file named from the current folder ("Internet\Cash\x.zep",
// "Internet/Cash/tempzep_1F.zep"); nullopt unless it lies inside "Internet".
std::optional<std::filesystem::path> PageFilePath(const char* name);

// The whole file; nullopt when it is missing or unreadable.
std::optional<std::string> ReadWhole(const std::optional<std::filesystem::path>& path);

}  // namespace sxpbrowser
