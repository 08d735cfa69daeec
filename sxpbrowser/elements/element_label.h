// #label and #clabel: a line of text formatted again every frame from up to sixteen values of
// the ValueCellTable, shown in a read-only input box (#clabel centres it). The text lives in a
// page variable "LV_01ED67_<n>", n the first empty widget slot of the box's dialog set.
//
// Page strings: the format (at most 255 characters; only the safe conversions of
// commands/command_format.h take values, one after the other, 0 beyond the sixteenth),
// then up to sixteen addresses in hexadecimal. An address string that does not read makes the
// label show "InvHexValue<index>:<string>" instead; an address without an entry in the table
// makes it show "exception!". The box runs the line's first command when clicked.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

// Create function of both kinds; `align` "c" centres.
bool CreateLabel(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                 int commandCount, char** commands, int stringCount, char** strings,
                 const char* align);

}  // namespace sxpbrowser
