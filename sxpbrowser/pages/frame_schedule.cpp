/*
 * Decides which frame handlers run in a pass and in what order, working with handler indices into
 * the page's table. Ties, watches and edits map widgets and variables to handlers; writes and
 * marks look them up and end in Queue, which picks the current pass or the next. Begin gathers
 * everything that is due, then Next is called until it gives -1, which also closes the pass. The
 * free functions at the end translate a handler's data block into its index and tolerate a missing
 * page. Variables are told apart by address, not by their text, so callers must pass the same
 * pointer each time.
 */
#include "sxpbrowser/pages/frame_schedule.h"

#include <algorithm>
#include <utility>

#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

void FrameSchedule::Added(int handler) {
  if (static_cast<int>(entries_.size()) <= handler) entries_.resize(handler + 1);
  // New handlers count as untied at first; a later Tie only sets a flag, and Begin removes them
  // from this list.
  untied_.push_back(handler);
  Queue(handler);
}

void FrameSchedule::Tie(int handler, const SimpleDialog* widget, SpreadFunction spread) {
  entries_[handler].tied = true;
  entries_[handler].spread = spread;
  byWidget_[widget].push_back(handler);
}

void FrameSchedule::Watch(int handler, const char* value, bool refreshOnRead) {
  watchers_[value].push_back(handler);
  // A variable has one refresher: a later one replaces the earlier, while watchers add up.
  if (refreshOnRead) refreshers_[value] = handler;
}

void FrameSchedule::TieEdit(const SimpleDialog* widget, const char* value) {
  edits_[widget].push_back(value);
}

void FrameSchedule::Expose(const char* value) {
  if (std::find(exposed_.begin(), exposed_.end(), value) == exposed_.end()) {
    exposed_.push_back(value);
  }
}

void FrameSchedule::Written(const char* value) {
  auto found = watchers_.find(value);
  if (found == watchers_.end()) return;
  for (int handler : found->second) {
    // The writer itself has just made the variable what it wants.
    if (running_ && handler == current_) continue;
    // The flag is kept apart from queueing because a handler that runs in every pass could not
    // otherwise tell a write from a routine run.
    entries_[handler].written = true;
    Queue(handler);
  }
}

bool FrameSchedule::TakeWritten(int handler) {
  if (handler < 0 || handler >= static_cast<int>(entries_.size())) return false;
  return std::exchange(entries_[handler].written, false);
}

void FrameSchedule::MarkDue(const SimpleDialog* widget) {
  auto found = byWidget_.find(widget);
  if (found == byWidget_.end()) return;
  for (int handler : found->second) Queue(handler);
}

int FrameSchedule::RefresherOf(const char* value) const {
  auto found = refreshers_.find(value);
  if (found == refreshers_.end() || (running_ && found->second == current_)) return -1;
  return found->second;
}

void FrameSchedule::Queue(int handler) {
  Entry& entry = entries_[handler];
  // Only handlers still ahead in the order can join the running pass. With handler 3 running, a
  // write watched by 2 and 5 queues 5 now and leaves 2 in due_ for the next pass. The pass number
  // stamped on the entry stops duplicates without any clearing between passes.
  if (running_ && handler > current_) {
    if (entry.queuedPass == pass_) return;
    entry.queuedPass = pass_;
    queue_.push(handler);
  } else if (!entry.due) {
    entry.due = true;
    due_.push_back(handler);
  }
}

void FrameSchedule::Begin(ZepPage* page, const std::vector<const SimpleDialog*>& handedOut) {
  ++pass_;
  running_ = true;
  // With current_ at -1 every index counts as ahead, so whatever Begin queues, including marks
  // made by the spread functions, lands in this pass. This must be set before the first Queue
  // call.
  current_ = -1;
  std::vector<int> due;
  due.swap(due_);
  for (int handler : due) {
    // The flag has to drop with the list; left set, it would keep the handler from being put in
    // due_ again.
    entries_[handler].due = false;
    Queue(handler);
  }
  std::erase_if(untied_, [&](int handler) { return entries_[handler].tied; });
  for (int handler : untied_) Queue(handler);
  for (const char* value : exposed_) Written(value);
  for (const SimpleDialog* widget : handedOut) {
    if (auto edits = edits_.find(widget); edits != edits_.end()) {
      for (const char* value : edits->second) Written(value);
    }
    auto tied = byWidget_.find(widget);
    if (tied == byWidget_.end()) continue;
    for (int handler : tied->second) {
      Queue(handler);
      // Spreading happens before any handler runs, so the widgets it marks are handled in index
      // order with the rest.
      if (entries_[handler].spread != nullptr && handler < page->frameHandlerCount) {
        entries_[handler].spread(page, page->frameHandlers[handler].data);
      }
    }
  }
}

int FrameSchedule::Next() {
  if (queue_.empty()) {
    running_ = false;
    current_ = -1;
    return -1;
  }
  // Set before the handler runs, so that its own writes are recognised and skipped in Written.
  current_ = queue_.top();
  queue_.pop();
  return current_;
}

// The pass count carries on, so numbers from HandlerPass do not repeat after a new layout. Called
// during a pass, this ends it: the next call of Next gives -1.
void FrameSchedule::DropHandlers() {
  entries_.clear();
  untied_.clear();
  due_.clear();
  byWidget_.clear();
  watchers_.clear();
  refreshers_.clear();
  edits_.clear();
  queue_ = {};
  running_ = false;
  current_ = -1;
}

FrameSchedule& ScheduleOf(ZepPage* page) {
  if (page->schedule == nullptr) page->schedule = new FrameSchedule();
  return *page->schedule;
}

namespace {

// The handler whose data block is `data`; the one made last is the usual one.
int HandlerOf(const ZepPage* page, const void* data) {
  for (int i = page->frameHandlerCount - 1; i >= 0; --i) {
    if (page->frameHandlers[i].data == data) return i;
  }
  return -1;
}

}  // namespace

void TieFrameHandler(ZepPage* page, const void* data, const SimpleDialog* widget,
                     SpreadFunction spread) {
  if (page == nullptr || widget == nullptr) return;
  if (int handler = HandlerOf(page, data); handler >= 0) {
    ScheduleOf(page).Tie(handler, widget, spread);
  }
}

void WatchVariable(ZepPage* page, const void* data, const char* value, bool refreshOnRead) {
  if (page == nullptr || value == nullptr) return;
  if (int handler = HandlerOf(page, data); handler >= 0) {
    ScheduleOf(page).Watch(handler, value, refreshOnRead);
  }
}

void TieEditedVariable(ZepPage* page, const SimpleDialog* widget, const char* value) {
  if (page != nullptr && widget != nullptr && value != nullptr) {
    ScheduleOf(page).TieEdit(widget, value);
  }
}

void ExposeVariable(ZepPage* page, const char* value) {
  if (page != nullptr && value != nullptr) ScheduleOf(page).Expose(value);
}

void NoteVariableWritten(ZepPage* page, const char* value) {
  // No schedule means no watchers, so none is created just to note a write.
  if (page != nullptr && page->schedule != nullptr) page->schedule->Written(value);
}

void MarkWidgetDue(ZepPage* page, const SimpleDialog* widget) {
  if (page != nullptr && page->schedule != nullptr) page->schedule->MarkDue(widget);
}

bool TakeWatchedWrite(ZepPage* page, const void* data) {
  if (page == nullptr || page->schedule == nullptr) return false;
  FrameSchedule& schedule = *page->schedule;
  // The handler asking is usually the one running: no search through the page's handlers.
  int handler = schedule.Current();
  if (handler < 0 || handler >= page->frameHandlerCount ||
      page->frameHandlers[handler].data != data) {
    handler = HandlerOf(page, data);
  }
  // Data that belongs to no handler gives -1 here, which TakeWritten answers with false.
  return schedule.TakeWritten(handler);
}

void RefreshBeforeRead(ZepPage* page, const char* value) {
  if (page == nullptr || page->schedule == nullptr || value == nullptr) return;
  const int handler = page->schedule->RefresherOf(value);
  if (handler < 0 || handler >= page->frameHandlerCount) return;
  // A copy, so the call does not depend on the table entry staying in place while the handler
  // runs. The call bypasses Next, so Current still names the handler that asked for the value.
  const FrameHandler refresher = page->frameHandlers[handler];
  if (refresher.process != nullptr)
    refresher.process(page->browser, refresher.data, refresher.size);
}

std::uint32_t HandlerPass(const ZepPage* page) {
  return page != nullptr && page->schedule != nullptr ? page->schedule->Pass() : 0;
}

}  // namespace sxpbrowser
