// The files the user picked through a file-browser element. Besides the cache, they are the only
// files whose bytes a page may attach to a request ("<@%name>"): a page can name any path, but
// only the user's own click puts one here.
//
// Host thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace sxpbrowser {

// Records `path` (the Windows form the file browser publishes) as picked by the user.
void RememberPickedFile(std::string_view path);
// True when the user picked exactly this path.
bool WasPicked(std::string_view path);
// Forgets every picked file (library detach).
void ForgetPickedFiles();

// The Linux path of a file whose bytes a page may attach: "Internet\Cash\<name>" inside the
// real cache, or a path the user picked. nullopt, logged as refused, for anything else (the
// game's settings among them).
std::optional<std::filesystem::path> AttachablePath(std::string_view name);

}  // namespace sxpbrowser
