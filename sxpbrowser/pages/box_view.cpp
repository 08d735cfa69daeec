/*
 * Each content widget's edges at scroll offset 0 are kept in places_, and its y and y1 on screen
 * are worked out from them. Refresh must run before Show: when the widget count has changed it
 * calls Settle, so that each y matches the current offset, and then Build, which derives places_,
 * the position index, the drop-down links, the lowest edge and the drawing extent. Show picks
 * indices from that state, moves just those widgets and hands them to the host's set. The indices
 * it showed feed the next Show, which is how a focused widget scrolled off screen stays included.
 */
#include "sxpbrowser/pages/box_view.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "host/engine.h"
#include "platform/wrapping.h"
#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/page_box.h"

namespace sxpbrowser {
namespace {

using I = std::int64_t;

// Where the widget's drawing may reach, `top` and `bottom` being its edges at offset 0: its
// rectangle, and what some kinds draw outside it.
void Reach(const SimpleDialog* widget, I top, I bottom, I* reach) {
  // The edges may come in either order, so they are sorted first; 64-bit values keep the sums
  // below from overflowing.
  I left = std::min<I>(widget->x, widget->x1), right = std::max<I>(widget->x, widget->x1);
  I up = std::min(top, bottom), down = std::max(top, bottom);
  if (const auto* canvas = dynamic_cast<const Canvas*>(widget)) {
    for (int i = 0; i < canvas->line_count; ++i) {
      const Canvas::Line& line = canvas->line_list[i];
      up = std::min({up, top + line.ya, top + line.yb});
      down = std::max({down, top + line.ya, top + line.yb});
      left = std::min({left, I{widget->x} + line.xa, I{widget->x} + line.xb});
      right = std::max({right, I{widget->x} + line.xa, I{widget->x} + line.xb});
    }
  } else if (const auto* combo = dynamic_cast<const ComboBox*>(widget)) {
    // The opened list hangs below the box.
    down += I{std::max(combo->visible_lines, 1)} * std::max(combo->line_height, 1) +
            std::max(combo->drop_height, 0) + 1;
    // The list is shifted sideways by list_x, which may be negative, so the reach covers both the
    // box and the shifted list.
    left = std::min(left, left + combo->list_x);
    right = std::max(right, right + combo->list_x);
  } else if (const auto* button = dynamic_cast<const GP_TextButton*>(widget)) {
    // The caption may be set off its centred place.
    up -= std::abs(I{button->text_dy});
    down += std::abs(I{button->text_dy});
    left -= std::abs(I{button->text_dx});
    right += std::abs(I{button->text_dx});
  }
  reach[0] = up;
  reach[1] = down;
  reach[2] = left;
  reach[3] = right;
}

}  // namespace

BoxView::BoxView() : shown_(engine::NewDialogSet()) {}

BoxView::~BoxView() {
  engine::DeleteShowingSet(shown_);
}

// Compares only the widget count with the one indexed last. builtCount_ starts at -1, so the first
// call builds without settling, as there are no places yet to settle from.
bool BoxView::Refresh(PageBox* box) {
  const int count = engine::WidgetCount(box->dialogs);
  if (count == builtCount_) return false;
  if (builtCount_ >= 0) Settle(box);
  Build(box);
  return true;
}

// Show moves only the widgets it picks, so the others still carry the y of an older offset, while
// Build computes offset + y for all. With offset 100, a widget left at y 500 since offset 0 would
// be indexed at 600; settling first sets y to 400, which gives 500 again. Widgets added behind the
// old index have no place and keep their y.
void BoxView::Settle(PageBox* box) {
  dynarray<SimpleDialog*>& widgets = box->dialogs->widgets;
  const int end = std::min(widgets.NValues, first_ + static_cast<int>(places_.size()));
  for (int i = first_; i < end; ++i) {
    const Place& place = places_[i - first_];
    SimpleDialog* widget = widgets[i];
    if (widget == nullptr || place.kind == Kind::DropDownBar) continue;
    widget->y = platform::WrapSub(place.top, box->scrollOffset);
    widget->y1 = platform::WrapSub(place.bottom, box->scrollOffset);
  }
}

namespace {

// Widens `extent` to take in `reach`.
void Widen(ReachIndex::Entry* extent, const I (&reach)[4]) {
  // Top past bottom marks an empty extent. It is replaced whole, since a minimum or maximum with
  // its placeholder edges would pull in rows and columns that nothing reaches.
  if (extent->top > extent->bottom) {
    *extent = {reach[0], reach[1], reach[2], reach[3], extent->id};
    return;
  }
  extent->top = std::min(extent->top, reach[0]);
  extent->bottom = std::max(extent->bottom, reach[1]);
  extent->left = std::min(extent->left, reach[2]);
  extent->right = std::max(extent->right, reach[3]);
}

}  // namespace

void BoxView::Build(PageBox* box) {
  dynarray<SimpleDialog*>& widgets = box->dialogs->widgets;
  const int count = widgets.NValues;
  const int offset = box->scrollOffset;
  builtCount_ = count;
  // Clamped so that the size of places_ cannot be negative; places_ is indexed by widget index
  // minus first_ from here on.
  first_ = std::clamp<int>(box->firstScrolled, 0, count);
  places_.assign(static_cast<std::size_t>(count - first_), Place{0, 0, -1, Kind::Plain});
  always_.clear();
  shownIndices_.clear();
  lowest_ = 0;
  std::vector<ReachIndex::Entry> entries;
  ReachIndex::Entry fixed{1, 0, 1, 0, -1};    // widgets that scrolling leaves in place
  ReachIndex::Entry content{1, 0, 1, 0, -1};  // the others, at scroll offset 0
  for (int i = 0; i < first_; ++i) {
    always_.push_back(i);
    const SimpleDialog* widget = widgets[i];
    if (widget == nullptr || dynamic_cast<const Clipper*>(widget) != nullptr) continue;
    I reach[4];
    Reach(widget, widget->y, widget->y1, reach);
    Widen(&fixed, reach);
  }

  // A drop-down places its list's scroll bar itself whenever it is drawn: the bar is shown
  // with its drop-down and never moved by the view.
  std::unordered_map<const SimpleDialog*, int> drop_down_of_bar;
  // The links are gathered in a pass of their own because a bar may stand before its drop-down in
  // the set.
  for (int i = first_; i < count; ++i) {
    const auto* combo = dynamic_cast<const ComboBox*>(widgets[i]);
    if (combo != nullptr && combo->scroll != nullptr) drop_down_of_bar[combo->scroll] = i;
  }
  bool first_bar = true;
  for (int i = first_; i < count; ++i) {
    SimpleDialog* widget = widgets[i];
    if (widget == nullptr) continue;
    Place& place = places_[i - first_];
    place.top = platform::WrapAdd(offset, widget->y);
    place.bottom = platform::WrapAdd(offset, widget->y1);
    lowest_ = std::max(lowest_, place.bottom);
    // Seeds the list that the next Show checks for focus, so a focused widget is found even when
    // it lies off screen.
    if (widget->flags & ::engine::kFocused) shownIndices_.push_back(i);  // kept on screen

    if (auto bar = drop_down_of_bar.find(widget); bar != drop_down_of_bar.end()) {
      place.kind = Kind::DropDownBar;
      place.partner = bar->second;
      // Both places now point at each other. The drop-down's own turn sets only its kind, so the
      // link survives whichever of the two comes first.
      places_[bar->second - first_].partner = i;
      continue;
    }
    if (const auto* combo = dynamic_cast<const ComboBox*>(widget)) {
      place.kind = Kind::DropDown;
      if (combo->open) shownIndices_.push_back(i);
    }
    const bool clipper = dynamic_cast<const Clipper*>(widget) != nullptr;
    I reach[4];
    Reach(widget, place.top, place.bottom, reach);
    if (!clipper) Widen(&content, reach);
    // Only the first scroll bar that belongs to no drop-down is exempt from the screen test; later
    // ones go into the index like other content.
    if (clipper || (first_bar && dynamic_cast<const VScrollBar*>(widget) != nullptr)) {
      first_bar = first_bar && dynamic_cast<const VScrollBar*>(widget) == nullptr;
      always_.push_back(i);
      continue;
    }
    entries.push_back({reach[0], reach[1], reach[2], reach[3], i});
  }
  content_.Build(std::move(entries));

  // Content moves up by the scroll offset: by any the bar may take until the box is shown again
  // (the frame fits the bar's range to the content before it shows the box).
  if (content.top <= content.bottom) {
    // The highest offset lifts content furthest up and the lowest leaves it furthest down. Content
    // rows 0 to 3000 with offsets 0 to 2400 reach rows -2400 to 3000.
    I low_offset = std::min<I>(0, offset), high_offset = std::max<I>(0, offset);
    if (const VScrollBar* bar = box->scrollBar) {
      low_offset = std::min<I>(low_offset, bar->position);
      high_offset = std::max({high_offset, I{bar->position}, I{bar->max_value},
                              I{lowest_} - box->innerRect.y1 + kReachMargin});
    }
    const I reach[4] = {content.top - high_offset, content.bottom - low_offset, content.left,
                        content.right};
    Widen(&fixed, reach);
  }
  extent_ = fixed;
}

// The index holds rows at offset 0, so the screen's rows are shifted by the offset instead of the
// widgets: at offset 500 a screen 768 high asks for rows 500 to 1267, widened by the margin.
void BoxView::OnScreen(int offset, std::vector<int>* out) const {
  content_.Collect(I{offset} - kReachMargin, I{offset} + engine::ScreenHeight() - 1 + kReachMargin,
                   -kReachMargin, I{engine::ScreenWidth()} - 1 + kReachMargin, out);
}

DialogsSystem* BoxView::Show(PageBox* box) {
  dynarray<SimpleDialog*>& widgets = box->dialogs->widgets;
  const int offset = box->scrollOffset;
  picked_.clear();
  // What input must still reach: the focused widgets and the open drop-downs shown before.
  for (int i : shownIndices_) {
    // The indices date from the last Show or Build, so each is checked against the set as it is
    // now.
    if (i >= widgets.NValues || widgets[i] == nullptr) continue;
    const SimpleDialog* widget = widgets[i];
    const bool open_drop_down = i >= first_ && places_[i - first_].kind == Kind::DropDown &&
                                static_cast<const ComboBox*>(widget)->open;
    if ((widget->flags & ::engine::kFocused) || open_drop_down) picked_.push_back(i);
  }
  picked_.insert(picked_.end(), always_.begin(), always_.end());

  OnScreen(offset, &picked_);

  // A drop-down's list bar comes with it.
  for (std::size_t p = 0, picked = picked_.size(); p < picked; ++p) {
    // The loop's bound was taken before any bar was appended, and entries are read by index
    // because push_back may move the vector's storage.
    const int i = picked_[p];
    if (i >= first_ && places_[i - first_].kind == Kind::DropDown &&
        places_[i - first_].partner >= 0) {
      picked_.push_back(places_[i - first_].partner);
    }
  }
  // Sorting restores the box's order, and duplicates go because a widget can be picked both as
  // focused and as on screen.
  std::sort(picked_.begin(), picked_.end());
  picked_.erase(std::unique(picked_.begin(), picked_.end()), picked_.end());

  shownIndices_.clear();
  std::vector<SimpleDialog*> shown;
  shown.reserve(picked_.size());
  for (int i : picked_) {
    if (i >= widgets.NValues) continue;
    SimpleDialog* widget = widgets[i];
    if (widget == nullptr) continue;
    // Widgets ahead of first_ do not scroll and have no place, and a drop-down's bar is positioned
    // by its drop-down, so neither is moved here.
    if (i >= first_ && places_[i - first_].kind != Kind::DropDownBar) {
      const Place& place = places_[i - first_];
      // A top of 1500 at offset 1200 gives y 300. Working from the stored place rather than the
      // current y means repeated frames add up no error.
      widget->y = platform::WrapSub(place.top, offset);
      widget->y1 = platform::WrapSub(place.bottom, offset);
    }
    shownIndices_.push_back(i);
    shown.push_back(widget);
  }
  engine::ShowWidgets(shown_, box->dialogs, shown);
  return shown_;
}

}  // namespace sxpbrowser
