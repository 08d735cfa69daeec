// One centred line of text with inline sprites ("\p{name,dx,dy,frameA,frameB}"), drawn
// straight to the screen inside a rectangle: the cells of the table element.
//
// Host thread only.
#pragma once

#include "sxpbrowser/browser.h"

class RLCFont;

namespace sxpbrowser {

// Draws `text` centred between x0 and x1 with its top at y, never outside
// (x0, y)..(x1, y + height - 1). Sprites show frameA when `highlighted`, else frameB; a
// sprite whose picture is not available is left out.
void DrawCellText(Browser* browser, int x0, int y, int x1, int height, RLCFont* font,
                  const char* text, bool highlighted);

}  // namespace sxpbrowser
