// PageBox: one box of a page, a host dialog set with its name, outer and inner rectangles,
// scrolling state and the table of named elements placed in it; and the box directives
// #box, #sbox and #ebox that make one.
//
// Boxes belong to their page (ZepPage::boxes, in creation order). The page list closes their
// widgets and frees their `placed` tables on a re-layout, and frees the boxes when the page is
// cleared (FreePageBox). Host thread only.
#pragma once

#include <cstdint>

#include "sxpbrowser/browser.h"

class DialogsSystem;
class VScrollBar;

namespace sxpbrowser {

class BoxView;
struct ZepPage;

// PageBox::flags
enum : std::uint8_t {
  kBoxScrolling = 1,  // made by #sbox with its border picture: the content scrolls
  kBoxFramed = 2,     // made by #box
  // bits 4 and 8 carry the box's keyboard-focus state (frame loop)
};

struct PlacedElement {
  char name[16];       // with its "%"; empty for an unnamed element
  int x0, y0, x1, y1;  // the rectangle as the element's creator left it
  int firstWidget;     // the box's widget count before the creator ran
  int endWidget;       // ... and after it: the element's widgets are [firstWidget, endWidget)
};

struct PageBox {
  DialogsSystem* dialogs;  // the host dialog set that holds the box's widgets
  char name[16];           // with its leading "%", at most 14 characters
  Rect outerRect;          // as the box directive placed it
  Rect innerRect;          // content rectangle: outerRect less the style margins
  std::uint8_t flags;      // kBoxScrolling | kBoxFramed | focus bits
  short firstScrolled;     // index of the first widget that scrolling moves
  int scrollOffset;        // scroll offset now applied to the content widgets
  VScrollBar* scrollBar;   // the bar of a scrolling box, or null
  PlacedElement* placed;   // named elements of the box (host heap), in placing order, with
                           // their name index behind them (name_index.h)
  int placedCount;
  int placedCapacity;  // doubles when full
  BoxView* view;       // what a frame shows of the box (box_view.h); null until first shown
};

// Box kinds, by directive.
enum class BoxKind {
  Box,        // #box: framed with boxStyle, clipped to the inner rectangle
  ScrollBox,  // #sbox: framed with sboxStyle, with a scroll bar when scrollStyle's picture exists
  EmptyBox,   // #ebox: no border, no clip region
};

// Reads a box directive at `*pos` (right behind its tag) in `source`, makes the box
// and appends it to the page. -1 on success with `*pos` behind the placement, else the error
// offset: no "[" (at that character), no "%" after it (at it), a name of 15 or more characters
// (at the "%").
int ReadBoxDirective(ZepPage* page, const char* source, BoxKind kind, int* pos);

// The first box of the page named `name` ("%" included), or null.
PageBox* FindBox(ZepPage* page, const char* name);

// Appends a named element to the box's table.
void AppendPlaced(PageBox* box, const char* name, int x0, int y0, int x1, int y1, int firstWidget,
                  int endWidget);

// The last element of the box with that name, or null.
const PlacedElement* FindPlaced(const PageBox* box, const char* name);

// Number of widgets in the box's dialog set.
int BoxWidgetCount(const PageBox* box);

// Frees the box's placed table and leaves it empty (a re-layout keeps nothing of it).
void ClearPlaced(PageBox* box);

// Grows with every change to any page's boxes or placed elements (one appended, cleared or
// freed): what was found in a page's layout is still there while this stays the same.
std::uint64_t PageLayoutChanges();

// Closes the box's widgets, frees its dialog set, its view, its placed table and the box itself.
void FreePageBox(PageBox* box);

}  // namespace sxpbrowser
