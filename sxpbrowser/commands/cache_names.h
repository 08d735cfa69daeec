// Where the browser finds the files that pages and answers name: every such name is resolved
// here, against the real game folder on disk (the current folder, as an absolute path). Cache
// names resolve inside "Internet\Cash", page files inside "Internet", other names inside the
// folder their command gives. A name that would leave its folder (see IsRelativeCacheName), or
// that reaches through a link leading out of it, resolves to nothing and is logged as refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sxpbrowser {

// The game folder: the current folder, absolute.
std::filesystem::path GameFolder();

// The Linux path of "<folder>\<name>" (folder in Windows form, relative to the game folder; an
// empty folder is the game folder itself); nullopt when the name breaks the cache-name rule or
// a link leads out of the folder, or the folder out of the game folder.
std::optional<std::filesystem::path> PathInside(std::string_view folder, std::string_view name);

// The Linux path of "Internet\Cash\<name>"; nullopt when the name breaks the cache-name rule.
std::optional<std::filesystem::path> CachePath(std::string_view name);

// The Linux path of the cache folder "Internet\Cash" itself.
std::optional<std::filesystem::path> CacheFolder();

// The Linux path of a page file named from the current folder ("Internet\Cash\x.zep",
// "Internet/Cash/tempzep_1F.zep"); nullopt unless it lies inside "Internet".
std::optional<std::filesystem::path> PageFilePath(const char* name);

// The whole file; nullopt when it is missing or unreadable.
std::optional<std::string> ReadWhole(const std::optional<std::filesystem::path>& path);

}  // namespace sxpbrowser
