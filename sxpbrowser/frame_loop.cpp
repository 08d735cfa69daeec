// ProcessSXP: the browser's whole frame. Pump, request servers, answers, the periodic rebuild
// of pages waiting for remote pictures, the page's own work, scroll ranges and drawing per
// box, keyboard focus shared with the host's dialog set, and the deferred click. A frame looks
// only at the boxes that may draw on the screen or hold the input (page_view.h), and a box hands
// the host only what its view shows (box_view.h), so a frame costs what the screen shows, not
// what the page holds.

#include <vector>

#include "host/engine.h"
#include "platform/clock.h"
#include "platform/wrapping.h"
#include "sxpbrowser/commands/user_acts.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/box_view.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/page_view.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr std::uint8_t kBoxLostFocus = 0x04;  // cleared whenever the focus moves
constexpr std::uint8_t kBoxHasFocus = 0x08;
constexpr int kScrollStep = 8;
constexpr int kScrollMargin = 10;
constexpr int kScrollLengthInset = 24;

// Every 3000 ms the parsed pages that some remote picture waits for are parsed again, so
// that pictures that have arrived meanwhile show. Walked by index: a rebuild asks for its
// pictures again, which can grow the list.
void RebuildWaitingPages(Browser* browser) {
  std::uint32_t now = platform::clock::GetTickCount();
  if (browser->rebuildTick == 0) browser->rebuildTick = now;
  if (now - browser->rebuildTick <= kRebuildInterval) return;
  browser->rebuildTick = now;
  for (int p = 0; p < browser->pictureCount; ++p) {
    for (int n = 0; n < kPictureMaskPages && n < browser->pageCount; ++n) {
      if ((browser->pictures[p].pageMask[n / 8] & (1 << (n % 8))) == 0) continue;
      if (browser->pages[n]->state & kPageParsed) browser->pages[n]->Rebuild();
    }
  }
}

// Fits the box's scroll bar to its content and takes the bar's position as the box's scroll
// offset; the view moves the content widgets it shows to that offset.
void UpdateScrolling(PageBox* box, const BoxView& view) {
  VScrollBar* bar = box->scrollBar;
  if (bar == nullptr) return;
  const int lowest = view.Lowest();
  if (lowest > box->innerRect.y1) {
    bar->max_value = platform::WrapAdd(platform::WrapSub(lowest, box->innerRect.y1), kScrollMargin);
    if (bar->position > bar->max_value) bar->position = bar->max_value;
    bar->flags |= ::engine::kVisible | ::engine::kEnabled;
  } else {
    bar->flags |= ::engine::kVisible;
    bar->flags &= ~::engine::kEnabled;
    bar->max_value = 0;
    bar->position = 0;  // content that fits again is shown from its top
  }
  box->scrollOffset = bar->position;
  bar->step = kScrollStep;
  bar->length = platform::WrapSub(platform::WrapSub(box->outerRect.y1, box->outerRect.y0),
                                  kScrollLengthInset);
}

// Every widget of the box that holds the keyboard focus is in the set its view showed last.
ParentFrame* FocusHolders(PageBox* box) {
  return box->view != nullptr ? static_cast<ParentFrame*>(box->view->Shown()) : box->dialogs;
}

bool AnyFocused(ParentFrame* set) {
  for (int k = 0; k < set->widgets.NValues; ++k) {
    SimpleDialog* widget = set->widgets[k];
    if (widget != nullptr && (widget->flags & ::engine::kFocused)) return true;
  }
  return false;
}

void ClearFocus(ParentFrame* set) {
  for (int k = 0; k < set->widgets.NValues; ++k) {
    if (SimpleDialog* widget = set->widgets[k]) widget->flags &= ~::engine::kFocused;
  }
}

void ClearBoxFocus(PageBox* box) {
  ClearFocus(FocusHolders(box));
  box->flags &= ~(kBoxLostFocus | kBoxHasFocus);
}

// One keyboard focus between the host's dialog set and the page's boxes: whoever took it last
// keeps it, the others lose theirs. Only boxes the frame looked at can hold a focus (a box that
// holds one is looked at every frame).
void ArbitrateFocus(Browser* browser, ZepPage* page, DialogsSystem* hostDialogs) {
  static const std::vector<int> kNone;
  const std::vector<int>& looked_at =
      page->shownBoxes != nullptr ? page->shownBoxes->Last() : kNone;
  bool host_focus = hostDialogs != nullptr && AnyFocused(hostDialogs);
  if (host_focus && !browser->hostHasFocus) {
    for (int i : looked_at) {
      if (i < page->boxCount) ClearBoxFocus(page->boxes[i]);
    }
    browser->hostHasFocus = true;
    return;
  }
  int taker = -1;
  for (int i : looked_at) {
    if (i >= page->boxCount) continue;
    PageBox* box = page->boxes[i];
    if (!(box->flags & kBoxHasFocus) && AnyFocused(FocusHolders(box))) taker = i;
  }
  if (taker < 0) return;
  for (int i : looked_at) {
    if (i >= page->boxCount) continue;
    PageBox* box = page->boxes[i];
    if (i == taker) {
      box->flags = (box->flags | kBoxHasFocus) & ~kBoxLostFocus;
    } else {
      ClearBoxFocus(box);
    }
  }
  if (hostDialogs != nullptr) {
    ClearFocus(hostDialogs);
    browser->hostHasFocus = false;
  }
}

}  // namespace

void ProcessBoxes(Browser* b, ZepPage* page) {
  // A copy, by index, and only while the page stays: a box's widgets may change the page, even
  // lay it out anew.
  const std::vector<int> boxes = PageViewOf(page).Frame(page);
  for (int i : boxes) {
    if (b->CurrentPage() != page || i >= page->boxCount) break;
    PageBox* box = page->boxes[i];
    BoxView& view = BoxViewOf(box, page->shownBoxes);
    UpdateScrolling(box, view);
    view.Show(box)->ProcessDialogs();
    g_SetWindParam(0, 0, RealLx - 1, RealLy - 1);
  }
}

void ProcessSXP(int browser, DialogsSystem* hostDialogs) {
  ProcessWindowMessages();
  Router().ProcessServers();
  Router().ProcessAnswers();
  Browser* b = BrowserByNumber(browser);
  if (b == nullptr) return;
  RebuildWaitingPages(b);
  ZepPage* page = b->CurrentPage();
  if (page == nullptr) return;
  page->Process();
  ProcessBoxes(b, page);

  ProcessWindowMessages();
  if (ZepPage* shown = b->CurrentPage()) ArbitrateFocus(b, shown, hostDialogs);

  RunPendingClick();
}

}  // namespace sxpbrowser
