/*
 * Keeps a highlight in step with the mouse: a move event chooses the item, and later draws paint
 * that item's picture.
 */
#include "installer/toolkit/ui_menu.h"

#include "installer/toolkit/ui_screen.h"

namespace installer::toolkit {

bool UiHoverGroup::Draw() {
  if (!Contains(g_MouseX, g_MouseY)) return false;
  if (hovered != nullptr) {
    TgaImage& picture = hovered->image;
    g_Screen->SetClip(UiRect{x, y, width, height});
    // An item at x 100, 80 wide, with a 60 wide picture draws at 100 + 40 - 30 = 110.
    g_Screen->DrawImage(picture, hovered->x + hovered->width / 2 - picture.width() / 2,
                        hovered->y + hovered->height / 2 - picture.height() / 2, 1.0f);
    g_Screen->SetClip(std::nullopt);
  }
  return true;
}

bool UiHoverGroup::Mouse(int code) {
  if (code != mouse::kMove) return false;
  // Cleared first, so a move over a gap between items drops the highlight.
  hovered = nullptr;
  for (UiWidget* item : items) {
    if (item->Contains(g_MouseX, g_MouseY)) {
      hovered = item;
      break;
    }
  }
  return hovered != nullptr;
}

}  // namespace installer::toolkit
