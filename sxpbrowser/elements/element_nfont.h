// #nfont: a font of the page under a name of its own (a glyph sprite package, a colour and a
// shadow), found by FindFont before the host's font codes.
//
// Page strings (at least three): name (at most 31 characters), glyph picture, colour in
// hexadecimal (0xFFFFFFFF when it does not read), then optionally the shadow: "std" (the
// standard shadow), "none" or a shadow picture, with its x and y offsets (decimal) as a fifth and
// sixth string. A page holds at most 64 named fonts; later ones are ignored, and of two with the
// same name the first is found. It makes no widget.
//
// The page's font table is one host-heap block holding the 64 entries and their font objects,
// so that freeing the table frees the fonts. Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

inline constexpr int kMaxNamedFonts = 64;

bool CreateNamedFont(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                     int commandCount, char** commands, int stringCount, char** strings,
                     const char* align);

}  // namespace sxpbrowser
