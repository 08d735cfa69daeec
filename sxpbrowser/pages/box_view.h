// BoxView: what one frame of a box hands the host's dialog processing. A page can hold far more
// widgets than a screen shows, and the host walks every widget of a set it processes, so a
// frame gives the host a second set that holds only the box's widgets that the screen can show
// (the widgets themselves stay in, and are owned by, the box's own set).
//
// The view keeps the box's content widgets in an index by vertical position, taken when the box
// is first shown and taken again whenever its widget count changes (page widgets are made by the
// parse and keep their place; only scrolling moves them). A frame visits the widgets that lie
// within the screen's rows (and a margin) at the box's scroll offset, and
// - moves just those to their scrolled place: a widget is brought to the offset when a frame
//   shows it, at the same place eager moving would have given it;
// - adds the widgets the host's input handling must still reach wherever they are: the box's own
//   widgets ahead of its content, clip regions, the first scroll bar (the wheel's target), the
//   widgets that hold the keyboard focus (keys go to them) and open drop-down lists (a click
//   elsewhere closes them).
// A widget's reaction to a click (focus, radio groups) still works on the box's whole set.
// Host thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "sxpbrowser/pages/reach_index.h"

class DialogsSystem;

namespace sxpbrowser {

struct PageBox;

class BoxView {
 public:
  BoxView();
  ~BoxView();
  BoxView(const BoxView&) = delete;
  BoxView& operator=(const BoxView&) = delete;

  // Takes the box's widgets into the index when they are new to the view or their number
  // changed; true when it did.
  bool Refresh(PageBox* box);
  // The largest of (scroll offset + bottom edge) over the box's widgets from `firstScrolled` on,
  // and 0 when none is larger: what the scroll range is measured from.
  int Lowest() const { return lowest_; }
  // Fills the frame's set with the widgets that the screen can show at the box's scroll offset,
  // and the ones input must reach, moved to their place, in the box's order. Returns the set.
  DialogsSystem* Show(PageBox* box);
  // The set of the last Show: every widget that holds the keyboard focus is in it.
  DialogsSystem* Shown() const { return shown_; }
  // The box's widgets in the set of the last Show, by their index in the box's set.
  const std::vector<int>& ShownIndices() const { return shownIndices_; }
  // Appends the indices of the content widgets that the screen shows at scroll offset
  // `offset`, as of the last Refresh, without moving them.
  void OnScreen(int offset, std::vector<int>* out) const;
  // Where the box's widgets may draw (inclusive rows and columns, screen pixels) at any scroll
  // offset its bar can take before the box is shown again, as of the last Refresh; clip regions
  // only narrow it. Empty (top past bottom) when nothing draws.
  ReachIndex::Entry Extent() const { return extent_; }

 private:
  enum class Kind : std::uint8_t { Plain, DropDown, DropDownBar };
  struct Place {
    int top, bottom;  // at scroll offset 0 (32-bit, wrapping like the moves they stand for)
    int partner;      // a drop-down's scroll bar, the drop-down of such a bar; -1 none
    Kind kind;
  };
  void Build(PageBox* box);
  // Brings every content widget to the box's scroll offset (before the index is taken anew).
  void Settle(PageBox* box);

  DialogsSystem* shown_;
  std::vector<int> shownIndices_;  // indices of the set's widgets in the last Show
  int builtCount_ = -1;            // widget count of the box when the index was taken
  int first_ = 0;                  // the box's first content widget
  int lowest_ = 0;
  std::vector<Place> places_;  // per content widget
  std::vector<int> always_;    // shown whatever the offset
  ReachIndex content_;         // content widgets by where they reach at scroll offset 0
  ReachIndex::Entry extent_{1, 0, 1, 0, -1};
  std::vector<int> picked_;  // scratch of Show
};

}  // namespace sxpbrowser
