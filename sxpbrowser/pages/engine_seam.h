// The engine host's services that the page code calls: dialog sets and the widgets a box adds
// itself (border, clip regions, scroll bar), the skin, the screen size and the host fonts.
//
// Every call of the page and element code into the host goes through here, so the host can
// change behind one file. Host thread only.
#pragma once

#include <vector>

class DialogsSystem;
class SimpleDialog;
class VScrollBar;
class RLCFont;

namespace sxpbrowser::engine {

// A dialog set on the host heap, built with the host's constructor; null never.
DialogsSystem* NewDialogSet();
// Closes the set's widgets, runs the host's destructor and frees the block.
void DeleteDialogSet(DialogsSystem* set);
// Number of widgets in the set (its dynarray count).
int WidgetCount(DialogsSystem* set);
// Makes `set` (from NewDialogSet) show exactly `widgets`, which belong to `owner`, with the
// owner's hint placement; nothing is closed or freed.
void ShowWidgets(DialogsSystem* set, const DialogsSystem* owner,
                 const std::vector<SimpleDialog*>& widgets);
// Frees a set that only showed widgets of another set; the widgets stay.
void DeleteShowingSet(DialogsSystem* set);

// addCustomBorder(x0, y0, x1, y1, picture, frames, frames again, -1, -1) on the set.
void AddCustomBorder(DialogsSystem* set, int x0, int y0, int x1, int y1, int picture,
                     const int frames[8]);
// addClipper(x0, y0, x1, y1) on the set (inclusive corners).
void AddClipper(DialogsSystem* set, int x0, int y0, int x1, int y1);
// addNewGP_VScrollBar(no parent, x, y, height, 10, 0, picture, last) on the set, with its
// track shortened by `inset` on both ends and its range and position 0.
VScrollBar* AddScrollBar(DialogsSystem* set, int x, int y, int height, int picture, int last,
                         int inset);

// Sprite package index of a picture name, -1 when the host has none.
int PreLoadPicture(const char* name);

int Skin();          // CurPalette: the interface skin, 0 to 2
int ScreenWidth();   // RealLx
int ScreenHeight();  // RealLy

// The host's eighteen text fonts.
enum class HostFont {
  Fn10,
  Fn8,
  White,
  Yellow,
  Red,
  Black,
  SmallWhite,
  SmallYellow,
  SmallRed,
  SmallBlack,
  BigWhite,
  BigYellow,
  BigRed,
  BigBlack,
  SpecialWhite,
  SpecialYellow,
  SpecialRed,
  SpecialBlack,
};
RLCFont* Font(HostFont font);

}  // namespace sxpbrowser::engine
