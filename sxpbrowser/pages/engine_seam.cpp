// The engine host's services for the page code, over host/engine.h.
#include "sxpbrowser/pages/engine_seam.h"

#include <new>

#include "host/engine.h"

namespace sxpbrowser::engine {

DialogsSystem* NewDialogSet() {
  // Allocation and construction are split so that the set lives on the host's heap. Whoever frees
  // it must mirror this with an explicit destructor call and _ExFree; a plain delete would pair
  // the block with another allocator.
  void* block = _ExMalloc(sizeof(DialogsSystem));
  return new (block) DialogsSystem();
}

void DeleteDialogSet(DialogsSystem* set) {
  if (set == nullptr) return;
  // Closing comes first because it works on a live set; after the destructor the widget list may
  // no longer be touched.
  set->CloseDialogs();
  set->~DialogsSystem();
  _ExFree(set);
}

int WidgetCount(DialogsSystem* set) {
  return set->widgets.NValues;
}

void ShowWidgets(DialogsSystem* set, const DialogsSystem* owner,
                 const std::vector<SimpleDialog*>& widgets) {
  // Clearing first makes a repeated call replace the list instead of adding to it. The pointers
  // are borrowed, so the owner has to outlive this showing.
  set->widgets.Clear();
  for (SimpleDialog* widget : widgets) set->widgets.Add(widget);
  set->hint_x = owner->hint_x;
  set->hint_y = owner->hint_y;
  set->hint_font = owner->hint_font;
}

void DeleteShowingSet(DialogsSystem* set) {
  if (set == nullptr) return;
  // The list is emptied before the destructor runs, and CloseDialogs is left out on purpose: it
  // would close widgets that the owning set still uses.
  set->widgets.Clear();
  set->~DialogsSystem();
  _ExFree(set);
}

void AddCustomBorder(DialogsSystem* set, int x0, int y0, int x1, int y1, int picture,
                     const int frames[8]) {
  set->addCustomBorder(x0, y0, x1, y1, picture, frames, frames, -1, -1);
}

void AddClipper(DialogsSystem* set, int x0, int y0, int x1, int y1) {
  set->addClipper(x0, y0, x1, y1);
}

VScrollBar* AddScrollBar(DialogsSystem* set, int x, int y, int height, int picture, int last,
                         int inset) {
  VScrollBar* bar = set->addNewGP_VScrollBar(nullptr, x, y, height, 10, 0, picture, last);
  // The track is shortened at both ends: the 8-bit shift goes down by the inset and the 32-bit
  // margin up by twice the inset, as pages written for the original bar expect.
  bar->track_shift = static_cast<std::uint8_t>(bar->track_shift - inset);
  // An inset of 5 turns a shift of 12 into 7 and adds 10 to the margin.
  bar->track_margin += 2 * inset;
  bar->max_value = 0;
  bar->position = 0;
  return bar;
}

int PreLoadPicture(const char* name) {
  return GPS.PreLoadGPImage(name);
}

int Skin() {
  return CurPalette;
}
int ScreenWidth() {
  return RealLx;
}
int ScreenHeight() {
  return RealLy;
}

RLCFont* Font(HostFont font) {
  switch (font) {
    case HostFont::Fn10:
      return &fn10;
    case HostFont::Fn8:
      return &fn8;
    case HostFont::White:
      return &WhiteFont;
    case HostFont::Yellow:
      return &YellowFont;
    case HostFont::Red:
      return &RedFont;
    case HostFont::Black:
      return &BlackFont;
    case HostFont::SmallWhite:
      return &SmallWhiteFont;
    case HostFont::SmallYellow:
      return &SmallYellowFont;
    case HostFont::SmallRed:
      return &SmallRedFont;
    case HostFont::SmallBlack:
      return &SmallBlackFont;
    case HostFont::BigWhite:
      return &BigWhiteFont;
    case HostFont::BigYellow:
      return &BigYellowFont;
    case HostFont::BigRed:
      return &BigRedFont;
    case HostFont::BigBlack:
      return &BigBlackFont;
    case HostFont::SpecialWhite:
      return &SpecialWhiteFont;
    case HostFont::SpecialYellow:
      return &SpecialYellowFont;
    case HostFont::SpecialRed:
      return &SpecialRedFont;
    case HostFont::SpecialBlack:
      return &SpecialBlackFont;
  }
  // Each enumerator returns inside the switch, so only a number cast to HostFont from outside its
  // range gets here. Without a default case, compilers can warn when a new font lacks its line.
  return &YellowFont;
}

}  // namespace sxpbrowser::engine
