// #map places the browser's one map view on a page as an owner-drawn box: it loads the named
// map when it is not the one already held, draws it every frame, and turns a click into a
// command: the link of the map object under the cursor, or the element's format filled in with
// the map's name and the clicked spot in nations-map pixels. #murl and #uurl set the links of
// map objects. Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateMap(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1, int commandCount,
               char** commands, int stringCount, char** strings, const char* align);
bool CreateMapLink(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                   int commandCount, char** commands, int stringCount, char** strings,
                   const char* align);
bool CreateMapLinks(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                    int commandCount, char** commands, int stringCount, char** strings,
                    const char* align);

}  // namespace sxpbrowser
