// #txt, #ctxt and #rtxt: a paragraph that flows word by word into the element's width, with
// links ("{...}", the k-th link running the line's k-th command) and inline sprites
// ("|name.gp,dx,dy,frameA,frameB|"), aligned left, centred or right. Every run of text that
// shares a line and a link state becomes one host text button, every sprite a sprite button.
// The element reports its real extent back: x1 the rightmost edge reached, y1 the bottom of the
// last line.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

// Create function of the three kinds; `align` "c" centres, "r" aligns right, anything else
// aligns left.
bool CreateText(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                int commandCount, char** commands, int stringCount, char** strings,
                const char* align);

}  // namespace sxpbrowser
