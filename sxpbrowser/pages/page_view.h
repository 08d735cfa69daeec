// PageView: which of a page's boxes a frame looks at, so that a frame costs what the screen
// shows, not how many boxes the page holds. A box is looked at when its widgets may draw on the
// screen (BoxView::Extent), when it holds the keyboard focus or an open drop-down list (input
// must reach it wherever it is), and, a few boxes a frame in turn, to notice widgets added to a
// box the screen does not show. The boxes' extents are indexed (reach_index.h) when the page's
// box count changes and again when a box's widgets change; boxes stay where the parse put them
// otherwise (only their content scrolls, which the extent allows for).
//
// Owned by its page (ZepPage::shownBoxes, made at the first frame, dropped with the layout).
// Host thread only.
#pragma once

#include <vector>

#include "sxpbrowser/pages/reach_index.h"

namespace sxpbrowser {

class BoxView;
struct PageBox;
struct ZepPage;

class PageView {
 public:
  // The positions in `page->boxes` of the boxes this frame looks at, in creation order (the
  // order they are drawn in); each has its view, refreshed.
  const std::vector<int>& Frame(ZepPage* page);
  // The boxes of the last Frame.
  const std::vector<int>& Last() const { return frame_; }
  // A box of the frame whose widgets changed: its place in the index is taken again.
  void Changed() { stale_ = true; }

 private:
  void Index(ZepPage* page);

  ReachIndex boxes_;        // the page's boxes by where they may draw
  int indexedCount_ = -1;   // the page's box count when indexed
  bool stale_ = false;      // a box's widgets changed since
  int nextCheck_ = 0;       // the next box checked in turn
  std::vector<int> frame_;  // positions of the boxes of the last Frame
  std::vector<int> scratch_;
};

// The page's view of its boxes, made when missing.
PageView& PageViewOf(ZepPage* page);

// The box's view, made when missing and refreshed; a page view it belongs to learns of a change.
BoxView& BoxViewOf(PageBox* box, PageView* page);

}  // namespace sxpbrowser
