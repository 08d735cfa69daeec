/*
 * Turns a list of menu items into click regions on a page, then adds one hover group that points
 * to them.
 */
#include "installer/pages/menu.h"

namespace installer::pages {

void AddMenu(toolkit::UiPage& page, std::initializer_list<MenuItem> items,
             const toolkit::UiRect& group) {
  auto hover = std::make_unique<toolkit::UiHoverGroup>();
  for (const MenuItem& item : items) {
    auto region = std::make_unique<toolkit::UiClickRegion>();
    region->image.Load(item.picture);
    // Copied because the item list is gone after the call, while the handler stays with the page.
    auto action = item.action;
    hover->items.push_back(AddWidget<toolkit::UiClickRegion>(
        page, std::move(region), item.place, [action](toolkit::UiClickRegion&) { action(); }));
  }
  AddWidget(page, std::move(hover), group);
}

}  // namespace installer::pages
