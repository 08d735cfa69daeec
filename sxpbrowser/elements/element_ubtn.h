// #ubtn: a text button on a sprite frame, with up to two sprite pictures under it.
//
// Page strings (at least seven): picture, picture frame, dx, dy, button frame, second picture
// frame, text. The picture frame (-1: none) is drawn at the element's corner; the second
// picture frame (-1: none) and the text button at the corner moved by (dx, dy). The text
// button runs the line's first command when clicked. The element's rectangle stays.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateSpriteTextButton(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                            int commandCount, char** commands, int stringCount, char** strings,
                            const char* align);

}  // namespace sxpbrowser
