// Reading one element line of a registered kind and building the element.
#pragma once

namespace sxpbrowser {

struct ElementType;
struct ZepPage;

// Reads the line's groups from `source` at `*pos` (right behind the tag), runs the kind's
// create function and, when the line named a box, appends the element to that box's placed
// table. -1 with `*pos` where the last group ended, else the offset of the error. `source` is
// the text being parsed (the page's source or a copy of it).
int ReadElementLine(ZepPage* page, const char* source, const ElementType& type, int* pos);

}  // namespace sxpbrowser
