#include "sxpbrowser/pages/page_view.h"

#include <algorithm>

#include "host/engine.h"
#include "sxpbrowser/pages/box_view.h"
#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// Boxes a frame checks in turn for added widgets: a box off the screen that gains some shows
// them within (boxes / this) frames.
constexpr int kChecksPerFrame = 64;

// Focus bits of PageBox::flags (kept by the frame loop).
constexpr std::uint8_t kBoxFocusBits = 0x0C;

// Whether input must reach the box wherever it lies: it holds the focus or an open list.
bool HoldsInput(PageBox* box) {
  if (box->flags & kBoxFocusBits) return true;
  if (box->view == nullptr) return false;
  dynarray<SimpleDialog*>& widgets = box->dialogs->widgets;
  for (int i : box->view->ShownIndices()) {
    if (i >= widgets.NValues || widgets[i] == nullptr) continue;
    const SimpleDialog* widget = widgets[i];
    if (widget->flags & ::engine::kFocused) return true;
    if (const auto* combo = dynamic_cast<const ComboBox*>(widget); combo && combo->open) {
      return true;
    }
  }
  return false;
}

}  // namespace

BoxView& BoxViewOf(PageBox* box, PageView* page) {
  if (box->view == nullptr) box->view = new BoxView();
  if (box->view->Refresh(box) && page != nullptr) page->Changed();
  return *box->view;
}

void PageView::Index(ZepPage* page) {
  std::vector<ReachIndex::Entry> entries;
  entries.reserve(static_cast<std::size_t>(page->boxCount));
  for (int b = 0; b < page->boxCount; ++b) {
    ReachIndex::Entry extent = BoxViewOf(page->boxes[b], nullptr).Extent();
    if (extent.top > extent.bottom) continue;  // draws nothing
    extent.id = b;
    entries.push_back(extent);
  }
  boxes_.Build(std::move(entries));
  indexedCount_ = page->boxCount;
  stale_ = false;
}

const std::vector<int>& PageView::Frame(ZepPage* page) {
  if (page->boxCount != indexedCount_ || stale_) Index(page);
  scratch_.clear();
  for (int b : frame_) {
    if (b < page->boxCount && HoldsInput(page->boxes[b])) scratch_.push_back(b);
  }
  for (int k = 0; k < kChecksPerFrame && k < page->boxCount; ++k) {
    nextCheck_ = nextCheck_ + 1 < page->boxCount ? nextCheck_ + 1 : 0;
    BoxViewOf(page->boxes[nextCheck_], this);
  }
  if (stale_) Index(page);
  boxes_.Collect(-kReachMargin, engine::ScreenHeight() - 1 + kReachMargin, -kReachMargin,
                 engine::ScreenWidth() - 1 + kReachMargin, &scratch_);
  std::sort(scratch_.begin(), scratch_.end());
  scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
  frame_.swap(scratch_);
  for (int b : frame_) BoxViewOf(page->boxes[b], this);
  return frame_;
}

PageView& PageViewOf(ZepPage* page) {
  if (page->shownBoxes == nullptr) page->shownBoxes = new PageView();
  return *page->shownBoxes;
}

}  // namespace sxpbrowser
