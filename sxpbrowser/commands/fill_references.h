// The placeholders of a click command filled in, before the command is read as a command list:
//   "<#WinW#>", "<#WinH#>"  the browser window's width and height
//   "<%name>"               the escaped value of the variable of that name in the current page
//                           or the page before it (names of at most 39 characters, "%"
//                           included); references a value brings in are filled in as well
// Each name is looked up once per call. A reference that comes in with a value after its name
// was filled in (a value naming itself, directly or through other values) stays as it is, so
// the text never grows without end; a reference or placeholder lies inside one text (the
// command or a value), never across a value's edge. References that cannot be filled in stay.
//
// Linear in the length of the result, which stops growing at the page size cap (references
// past it stay as they are). Host thread only.
#pragma once

#include <string>
#include <string_view>

#include "sxpbrowser/browser.h"

namespace sxpbrowser {

std::string FillReferences(Browser* browser, std::string_view text);

}  // namespace sxpbrowser
