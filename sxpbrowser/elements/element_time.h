// #time: arms one of the page's eight timers; when it fires the page runs its action (a click
// command after "com:", a web address after "open:", else a cache page to load).
//
// Page strings (at least two): delay in milliseconds, action (cut to 159 characters), and an
// optional timer index 0 to 7 (timer 0 without it; another index arms nothing). Arming a timer
// again before it fires replaces its tick and action. It makes no widget.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateTimer(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                 int commandCount, char** commands, int stringCount, char** strings,
                 const char* align);

}  // namespace sxpbrowser
