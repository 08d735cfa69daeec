/*
 * Lets arrow clicks and thumb drags move one scroll position. The bar and its scroller each hold a
 * copy: Step changes the bar's and pushes it to the scroller, while a drag changes the scroller's
 * and its handler copies it back. Build passes the bar's rectangle and visible ratio on to the
 * children, so these must be set before it runs.
 */
#include "installer/toolkit/ui_scroll_bar.h"

#include "installer/toolkit/ui_host.h"
#include "installer/toolkit/ui_screen.h"

namespace installer::toolkit {
namespace {

constexpr int kArrowHeight = 21;
constexpr int kScrollerTop = 27;     // from the bar's top to the scroller's
constexpr int kScrollerMargin = 53;  // the bar's height less the scroller's

SharedPicture g_thumb_tile("scroller.tga");

}  // namespace

float ClampScrollPosition(float position, float visible_ratio) {
  // Position 0.9 with ratio 0.25 becomes 0.76. The zero limit comes second so that it wins: ratio
  // 1.5 gives -0.49 here, then 0.
  if (position + visible_ratio > 1.01f) position = 1.01f - visible_ratio;
  if (position < 0) position = 0;
  return position;
}

bool UiScroller::Build() {
  tile_ = g_thumb_tile.Acquire();
  return true;
}

bool UiScroller::Draw() {
  const int top = static_cast<int>(static_cast<float>(height) * position);
  int length = static_cast<int>(static_cast<float>(height) * visible_ratio);
  // Compared with an absolute row, as the bar always did: a thumb longer than that is hidden.
  if (length > y + height - 20) length = 0;
  // The last tile may reach past the thumb's end; the clip cuts it off there.
  g_Screen->SetClip(UiRect{x, y + top, width, length});
  if (tile_ == nullptr) return true;
  tile_->EnsureLoaded();
  // A missing tile has no height: stop rather than tile it forever.
  if (tile_->height() == 0) return true;
  for (int tile_y = y + top; tile_y < y + top + length; tile_y += tile_->height()) {
    g_Screen->DrawImage(*tile_, x, tile_y, 1.0f);
  }
  return true;
}

bool UiScroller::Mouse(int code) {
  if (code == mouse::kLeftDown) {
    last_mouse_x = g_MouseX;
    last_mouse_y = g_MouseY;
    return true;
  }
  if (code == mouse::kMove && CurrentUiHost().LeftButtonDown()) {
    // Counts only the way since the last event, hence the update of last_mouse_y below: 20 pixels
    // down in a height of 200 add 0.1.
    if (height > 0) position += static_cast<float>(g_MouseY - last_mouse_y) / height;
    last_mouse_y = g_MouseY;
    position = ClampScrollPosition(position, visible_ratio);
    return true;
  }
  return false;
}

bool UiScrollBar::Build() {
  auto up = std::make_unique<UiClickRegion>();
  up->x = x;
  up->y = y;
  up->width = width;
  up->height = kArrowHeight;
  up_arrow = AddChild(std::move(up));

  auto down = std::make_unique<UiClickRegion>();
  down->x = x;
  down->y = y + height - kArrowHeight;
  down->width = width;
  down->height = kArrowHeight;
  down_arrow = AddChild(std::move(down));

  auto thumb = std::make_unique<UiScroller>();
  thumb->x = x;
  thumb->y = y + kScrollerTop;
  thumb->width = width;
  // In a bar 200 high the scroller runs from 27 to 174, clear of the arrows, which end at 21 and
  // begin at 179.
  thumb->height = height - kScrollerMargin;
  thumb->visible_ratio = visible_ratio;
  scroller = AddChild(std::move(thumb));

  SetHandler(*up_arrow, [this](UiWidget&) { return Step(true); });
  SetHandler(*down_arrow, [this](UiWidget&) { return Step(false); });
  SetHandler(*scroller, [this](UiWidget&) {
    position = scroller->position;
    return true;
  });
  UiWidget::Build();
  return true;
}

bool UiScrollBar::Draw() {
  if (scroller != nullptr) scroller->Draw();
  return false;
}

bool UiScrollBar::Step(bool up) {
  // A step of 16 in 800 pixels of content moves 0.02; content_size is the divisor and must not be
  // 0.
  const float delta = static_cast<float>(step) / static_cast<float>(content_size);
  position = ClampScrollPosition(up ? position - delta : position + delta, visible_ratio);
  if (scroller != nullptr) scroller->position = position;
  return true;
}

}  // namespace installer::toolkit
