// Click commands that page text or an answer hands to the browser (the ":" form of LW_show
// and LW_file): they run as any click command, but only with the LW commands an answer may
// carry, so such text can never make pages of its own.
#pragma once

#include "sxpbrowser/browser.h"

namespace sxpbrowser {

void RunRestrictedCommand(Browser* browser, const char* command);

// True while such a command is being routed.
bool InRestrictedCommand();

}  // namespace sxpbrowser
