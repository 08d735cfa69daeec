// RunCommand: the one way a page command runs. The command text's placeholders are filled in
// (window size, page variables, files named by page variables), then the text goes to the
// library's router as a request that may open the browser's first page.
//
// Host thread only.
#pragma once

#include "sxpbrowser/browser.h"

namespace sxpbrowser {

// Fills in and routes `text`; true when a server took the request.
//   "<#WinW#>", "<#WinH#>"  the browser window's width and height
//   "<%name>"               the value of a variable of the current page or the page before it,
//                           escaped so that it reaches the server byte for byte; each name is
//                           filled in once per call, and references a value brings in are
//                           filled in as well
//   argument "<@%name>"     the bytes of the file (under 16384 bytes, inside the game folder)
//                           that the current page's variable names
// References that cannot be filled in travel as they are.
bool RunCommand(Browser* browser, const char* text);

}  // namespace sxpbrowser
