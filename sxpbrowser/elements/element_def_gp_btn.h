// #def_gp_btn: sets the page's button style that the #gpbtn elements after it use.
//
// Page strings: picture (at most 127 characters), text frame, button frame, text shift a, text
// shift b (decimal, kept in 16 bits); numbers that are not given keep their values. It makes
// no widget.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool DefineButtonStyle(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                       int commandCount, char** commands, int stringCount, char** strings,
                       const char* align);

}  // namespace sxpbrowser
