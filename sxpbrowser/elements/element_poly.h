// #poly: a line through a list of points, drawn in one palette colour on a canvas the size of
// the element. The element ends at the lowest point reached.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

// Strings: two unused, the colour, the start point, then further points as x, y pairs
// relative to the element's corner.
bool CreatePolyline(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                    int commandCount, char** commands, int stringCount, char** strings,
                    const char* align);

}  // namespace sxpbrowser
