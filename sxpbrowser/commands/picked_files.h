// The files the user picked through a file-browser element. Besides the game folder's files, they
// are the only files a page may have (see page_files.h): a page can name any path, but only the
// user's own click puts one here (see commands/user_acts.h).
//
// Host thread only.
#pragma once

#include <string_view>

namespace sxpbrowser {

// Records `path` (the Windows form the file browser publishes) as picked by the user.
void RememberPickedFile(std::string_view path);
// True when the user picked exactly this path.
bool WasPicked(std::string_view path);
// Forgets every picked file (library detach).
void ForgetPickedFiles();

}  // namespace sxpbrowser
