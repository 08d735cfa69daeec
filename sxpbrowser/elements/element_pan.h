// #pan and #apan: framed panels in one of the page's sixteen #def_panel styles. #apan adds a
// caption centred in the panel and makes the whole panel run its command when clicked.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreatePanel(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                 int commandCount, char** commands, int stringCount, char** strings,
                 const char* align);
bool CreateCaptionPanel(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                        int commandCount, char** commands, int stringCount, char** strings,
                        const char* align);

}  // namespace sxpbrowser
