// Functions of the browser's other parts that the page code calls, declared here until their
// owners' headers carry them: click commands.
#pragma once

#include "sxpbrowser/browser.h"

namespace sxpbrowser {

// Runs a click command of the browser: placeholders filled in, then routed as a request that
// may open a new page.
bool RunCommand(Browser* browser, const char* command);

}  // namespace sxpbrowser
