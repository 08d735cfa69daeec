// #pix and #cpix: an animated sprite picture, one sprite button whose two frames step through
// their own ranges every frame; #cpix centres it across the element's width.
//
// Page strings: picture, second-frame start, second-frame end, first-frame start, first-frame
// end (decimal; missing ones count as 0). Commands are accepted and not used. The element's
// bottom becomes the top plus the height of the first-frame start.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

// Create function of both kinds; `align` "1" centres.
bool CreatePicture(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                   int commandCount, char** commands, int stringCount, char** strings,
                   const char* align);

}  // namespace sxpbrowser
