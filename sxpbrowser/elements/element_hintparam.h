// #hintparam: where and in which font the page's boxes show hints: the element's top-left
// corner and the font of the font code in its first string, given to every box of the page that
// already holds a placed element. It makes no widget.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateHintParam(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                     int commandCount, char** commands, int stringCount, char** strings,
                     const char* align);

}  // namespace sxpbrowser
