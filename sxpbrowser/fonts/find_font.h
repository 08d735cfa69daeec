// Page fonts: pages name host fonts by short codes ("YF", "SWF", "XXRF" ...) or by the name of
// a font that the page made with #nfont; FindFont turns a code into the font to draw with.
// Host thread only.
#pragma once

#include "sxpbrowser/browser.h"

class RLCFont;

namespace sxpbrowser {

// The named fonts of the browser's current page first, then the host's code table; anything
// else, the empty code included, gives the yellow font. Never null.
RLCFont* FindFont(Browser* browser, const char* code);

}  // namespace sxpbrowser
