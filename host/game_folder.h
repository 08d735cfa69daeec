// The game folder of a host program: where the game's data lives for the host and for the
// libraries it loads. The launcher starts the engine in the "Data" folder of the folder it was
// started from, so a host runs in its own folder or in that folder's "Data": either is the game
// folder. A host started anywhere else keeps to its own folder, never to whatever folder it was
// started from.
//
// Any thread may call these.
#pragma once

#include <filesystem>

namespace host {

// The game folder of a program whose file lies in `own_folder` and whose current folder is
// `current`: `current` when it is `own_folder` itself or `own_folder`'s "Data" (found whatever its
// case, and only when no link leads it out of `own_folder`), else `own_folder`. Empty when
// `own_folder` is.
std::filesystem::path GameFolderFor(const std::filesystem::path& own_folder,
                                    const std::filesystem::path& current);

// The game folder of the running program, by its own folder and its current folder now. The
// answer is kept while the current folder stays the same, so asking often costs one look at it.
std::filesystem::path RunningGameFolder();

}  // namespace host
