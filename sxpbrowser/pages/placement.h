// Placement lists and their expressions: how an element or box line such as
// "x:10,y:%title+4,w:50%,h:20" turns into a rectangle relative to the box's content rectangle
// and to the elements placed before it; and the number reader shared with the style directives.
//
// Every reader stops at the NUL that ends the text. Host thread only.
#pragma once

#include <cstdint>

#include "platform/wrapping.h"

namespace sxpbrowser {

struct PageBox;

// Coordinates come from the page and may be anything: arithmetic on them wraps at 32 bits
// instead of overflowing.
using platform::Wrap32;
using platform::WrapAdd;
using platform::WrapSub;

// Reads one number: an optional leading "-", decimal digits, and an optional "%" right behind
// the digits that makes it number * base / 100 (truncated toward zero). `*used` receives the
// characters read, "-" and "%" included; 0 when nothing was read. Values beyond 32 bits wrap.
int ParseNumber(const char* text, int* used, int base);

// One horizontal (L, R, C) or vertical (U, D, C) expression between two edges; references
// ("%name") give the x1 or y1 of the last element of that name placed in `box`. Leaves
// `*cursor` on the character that ended the expression.
int ParseHorizontal(const char** cursor, int left, int right, const PageBox* box);
int ParseVertical(const char** cursor, int top, int bottom, const PageBox* box);

// Reads a placement list and changes the rectangle; leaves `*cursor` on its closing bracket
// (")", "]" or "}") or on the end of the text.
void ParsePlacement(const char** cursor, int* x0, int* y0, int* x1, int* y1, const PageBox* box);

}  // namespace sxpbrowser
