// #ftxt: a text file of the browser's cache shown in a host text viewer as wide as the element,
// whose height follows the file so that the elements placed below it come after the text.
//
// Page parameters:
//   strings  1: the file name, relative to "Internet\Cash"; 2 (optional): extra pixels between
//            lines (decimal)
//
// A file that is missing, or whose name would leave the cache folder, gives an element of no
// height and no widget. Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateFileText(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                    int commandCount, char** commands, int stringCount, char** strings,
                    const char* align);

}  // namespace sxpbrowser
