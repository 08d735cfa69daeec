// #gpbtn: a text button in the page's button style (set by #def_gp_btn), centred in the
// element's rectangle: a sprite button of the style's button frame under a text button of its
// text frame, whose caption is moved by the style's two text shifts.
//
// Page strings: the text. The text button runs the line's first command when clicked.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateStyledButton(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                        int commandCount, char** commands, int stringCount, char** strings,
                        const char* align);

}  // namespace sxpbrowser
