// #btn and #sbtn: buttons that run their command when clicked. #btn is a standard skin button
// or a button in the page's #def_btn style, chosen by #btn_style; #sbtn is a sprite with a
// caption button in the page's #def_sbtn style, centred on the element.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateButton(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                  int commandCount, char** commands, int stringCount, char** strings,
                  const char* align);
bool CreateSpriteButton(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                        int commandCount, char** commands, int stringCount, char** strings,
                        const char* align);

}  // namespace sxpbrowser
