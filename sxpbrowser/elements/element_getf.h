// #getf: asks the online service for a file of the browser's cache, sending the modification
// time of the copy the cache holds, so the server answers with a newer file (LW_xcfile) or with
// nothing.
//
// Page parameters:
//   strings  1: the file name, relative to "Internet\Cash"
//
// A name that would leave the cache folder, or whose request would not fit in 255 characters,
// asks for nothing. A file the cache does not hold is sent with the time 0. Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateGetFile(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                   int commandCount, char** commands, int stringCount, char** strings,
                   const char* align);

}  // namespace sxpbrowser
