// Create function of the element kinds whose widgets are not built yet: it makes nothing, so
// every page that uses them still parses, and their lines still leave their placed entries.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateNothing(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                   int commandCount, char** commands, int stringCount, char** strings,
                   const char* align);

}  // namespace sxpbrowser
