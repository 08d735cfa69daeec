// #edit: a text field that edits a page variable's value buffer in place, so every later command
// that names the variable carries what the player typed.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateEdit(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                int commandCount, char** commands, int stringCount, char** strings,
                const char* align);

}  // namespace sxpbrowser
