// Recording stand-in behind engine_seam.h, used until the engine host's dialog kit, sprites and
// fonts are linked in: it counts widgets per dialog set and writes every host call as one line
// of text, so tests can compare what the page code asked of the host. Host thread only.
#pragma once

#include <string>
#include <vector>

namespace sxpbrowser::engine {

// Every call so far, one line each, e.g. "clipper 1,1,97,97".
std::vector<std::string>& RecordedCalls();
// Picture names the stand-in knows, with their package indices; others give -1.
void SetPicture(const std::string& name, int index);
void SetSkin(int skin);
// Forgets calls and pictures, and sets the skin back to 0.
void ResetRecorder();

}  // namespace sxpbrowser::engine
