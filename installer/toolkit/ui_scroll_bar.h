// UiScrollBar and UiScroller: the text view's scroll bar, two arrow click regions and a
// draggable thumb (the scroller) tiled from "<media folder>\scroller.tga". Positions and
// ratios are fractions of the content: position + visible ratio stays at most 1.01.
#pragma once

#include <memory>

#include "installer/toolkit/ui_menu.h"
#include "installer/toolkit/ui_widget.h"

namespace installer::toolkit {

class UiScroller : public UiWidget {
 public:
  // Loads the shared thumb tile; true.
  bool Build() override;
  // Tiles the thumb over its part of the scroller. Leaves the clip set (the text view resets
  // it); true.
  bool Draw() override;
  // Left press: remembers the mouse. Move with the left button down: drags the position by the
  // mouse's way down as a fraction of the height; true. Other codes: false.
  bool Mouse(int code) override;

  float position = 0.0f;
  float visible_ratio = 0.5f;
  int last_mouse_x = 0;
  int last_mouse_y = 0;

 private:
  std::shared_ptr<TgaImage> tile_;
};

class UiScrollBar : public UiWidget {
 public:
  // Creates the arrows and the scroller with their handlers, then builds them; true.
  bool Build() override;
  // Draws the scroller only; false.
  bool Draw() override;

  // Moves the position by one step up or down and clamps it; true.
  bool Step(bool up);

  float position = 0.0f;
  float visible_ratio = 0.0f;
  UiClickRegion* up_arrow = nullptr;
  UiClickRegion* down_arrow = nullptr;
  UiScroller* scroller = nullptr;
  int content_size = 1;  // pixels of the whole content
  int view_size = 0;     // pixels shown at once
  int step = 0;          // pixels per arrow click
};

// position + visible_ratio kept at most 1.01, then position at least 0, so that content
// shorter than the view never scrolls.
float ClampScrollPosition(float position, float visible_ratio);

}  // namespace installer::toolkit
