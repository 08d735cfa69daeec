// The menu widgets: UiClickRegion, an invisible area whose handler runs when the left button
// is released over it, and UiHoverGroup, which draws the highlight picture of the item under
// the mouse. A page builds a menu as click regions (highlight picture in their `image`, and a
// handler each) followed by one hover group over the whole menu whose items are those regions.
#pragma once

#include <vector>

#include "installer/toolkit/ui_widget.h"

namespace installer::toolkit {

class UiClickRegion : public UiWidget {
 public:
  bool Draw() override { return true; }
  bool Build() override { return true; }
  // True for the left button's release only, so the parent runs the region's handler then.
  bool Mouse(int code) override { return code == mouse::kLeftUp; }
};

class UiHoverGroup : public UiWidget {
 public:
  // Draws the hovered item's picture centred on the item, clipped to the group; nothing (and
  // false) while the mouse is outside the group.
  bool Draw() override;
  // On a move, the hovered item becomes the first item under the mouse (or none).
  bool Mouse(int code) override;
  bool Build() override { return true; }

  std::vector<UiWidget*> items;  // not owned: children of the page, filled by the creator
  UiWidget* hovered = nullptr;
};

}  // namespace installer::toolkit
