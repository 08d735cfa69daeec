// #hint: gives the widgets of the elements placed earlier on the page under a name a hint
// text, shown while the mouse is over them.
//
// Page strings (at least two): element name ("%" included), hint text. Every placed element of
// every box whose name equals the first string exactly gets it; elements placed after the line
// are not found. It makes no widget.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateHint(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                int commandCount, char** commands, int stringCount, char** strings,
                const char* align);

}  // namespace sxpbrowser
