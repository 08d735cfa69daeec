// What every wizard page builds from: its background, menus of click regions under one hover
// group, and widgets with a handler.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "installer/toolkit/ui_menu.h"
#include "installer/toolkit/ui_widget.h"

namespace installer::pages {

struct MenuItem {
  toolkit::UiRect place;
  std::string picture;  // the highlight shown while the mouse is over the item
  std::function<void()> action;
};

// Appends a click region per item (its picture read, its action as handler), then a hover group
// at `group` over all of them.
void AddMenu(toolkit::UiPage& page, std::initializer_list<MenuItem> items,
             const toolkit::UiRect& group);

// Places `widget` at `place` and appends it to `page` with `action` as its handler.
template <class Widget>
Widget* AddWidget(toolkit::UiPage& page, std::unique_ptr<Widget> widget,
                  const toolkit::UiRect& place, std::function<void(Widget&)> action = {}) {
  widget->x = place.x;
  widget->y = place.y;
  widget->width = place.width;
  widget->height = place.height;
  Widget* added = page.AddChild(std::move(widget));
  if (action) {
    page.SetHandler(*added, [action](toolkit::UiWidget& child) {
      action(static_cast<Widget&>(child));
      return true;
    });
  }
  return added;
}

}  // namespace installer::pages
