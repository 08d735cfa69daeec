// #stbl: a static table of framed cells in one of the page's panel styles. Columns have a width
// in percent of the element and an alignment; each row has a height and one text per column.
// A cell text is plain, a link ("{" in front: it runs the next of the line's commands), or a
// sprite ("|name.gp,dx,dy,frameA,frameB") centred in the cell. The element ends below its
// last row.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

class RLCFont;

namespace sxpbrowser {

// Strings: column count n, panel style, n pairs of width and alignment (0 left, 1 centre,
// 2 right), then per row its height and n cell texts.
bool CreateStaticTable(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                       int commandCount, char** commands, int stringCount, char** strings,
                       const char* align);

// Shortens `text` in place until it is at most `width` pixels wide in `font`: its last three
// characters become "...", and each further step drops one more character in front of them.
// A text of three characters or fewer stays as it is.
void FitText(char* text, RLCFont* font, int width);

}  // namespace sxpbrowser
