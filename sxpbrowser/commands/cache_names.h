// Where the browser finds the files that pages and answers name: every such name is resolved
// here, against the real game folder on disk (host/game_folder.h: the host's folder, or its
// "Data" when the host runs there; never another folder it was started from). Cache names
// resolve inside "Internet\Cash", other names inside the folder their command gives. A name that
// would leave its folder (see IsRelativeCacheName), or that reaches through a link leading out of
// it, resolves to nothing and is logged as refused. Which of the files found a page may have is
// page_files.h's to say.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace sxpbrowser {

// The game folder of the running host (host::RunningGameFolder).
std::filesystem::path GameFolder();

// Tests that run the browser inside their own program name the folder that stands for the game
// folder; an empty path gives the program's own folder again. Gives the folder named before.
std::filesystem::path SetGameFolderForTesting(const std::filesystem::path& folder);

// The Linux path of "<folder>\<name>" (folder in Windows form, relative to the game folder; an
// empty folder is the game folder itself); nullopt when the name breaks the cache-name rule or
// a link leads out of the folder, or the folder out of the game folder. platform::files opens it
// beneath the game folder, following no link on the way.
std::optional<platform::paths::InsidePath> PathInside(std::string_view folder,
                                                      std::string_view name);

// The Linux path of "Internet\Cash\<name>"; nullopt when the name breaks the cache-name rule.
std::optional<platform::paths::InsidePath> CachePath(std::string_view name);

// The same under the cache folder `cache` (CacheFolder()) found once, for a command of many names.
std::optional<platform::paths::InsidePath> CachePath(
    const std::optional<platform::paths::InsidePath>& cache, std::string_view name);

// The Linux path of the cache folder "Internet\Cash" itself.
std::optional<platform::paths::InsidePath> CacheFolder();

}  // namespace sxpbrowser
