// FrameSchedule: which of a page's frame handlers run in a pass of ZepPage::Process, so that a
// pass costs what can change in it, not what the page holds.
//
// Handlers run in the order they were made, as every pass used to run them all; a handler runs
// - in the pass right after it is made;
// - in every pass while it is tied to no widget (elements whose work is driven by time or data
//   the page cannot see change);
// - while one of its widgets was handed to the host in the last frame (the host's input may
//   have changed it) or lies on the screen at the box's scroll position (what it shows is drawn);
// - after a variable it watches was written by anybody else, in the same pass when it comes
//   later in the order, else in the next one; a variable a holder outside the page may write at
//   any time (exposed) counts as written in every pass;
// - after something marked its widget due: a handler's widget that the host had may have
//   changed others (a radio button clears its group), which the handler's `spread` marks
//   before the pass runs.
// A handler that refreshes a variable on read runs before the page hands the variable out by
// name. Extra runs are harmless: handlers only publish what differs.
//
// Owned by its page (ZepPage::schedule, made on the first handler). Host thread only.
#pragma once

#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

class SimpleDialog;

namespace sxpbrowser {

struct ZepPage;

// Marks, through MarkWidgetDue, the widgets that `data`'s widget may have changed.
using SpreadFunction = void (*)(ZepPage* page, void* data);

class FrameSchedule {
 public:
  void Added(int handler);
  void Tie(int handler, const SimpleDialog* widget, SpreadFunction spread);
  void Watch(int handler, const char* value, bool refreshOnRead);
  // `widget` edits `value` in place whenever the host has it.
  void TieEdit(const SimpleDialog* widget, const char* value);
  void Expose(const char* value);
  void Written(const char* value);
  void MarkDue(const SimpleDialog* widget);
  // The handler that refreshes `value` before it is read; -1 when none or it is running now.
  int RefresherOf(const char* value) const;
  // Whether a variable `handler` watches was written by anybody else since the last call.
  bool TakeWritten(int handler);
  // The handler running now, -1 outside a pass.
  int Current() const { return current_; }
  // Passes begun so far.
  std::uint32_t Pass() const { return pass_; }
  bool Running() const { return running_; }

  // Begins a pass of `page` with the widgets the host had in the last frame or that lie on the
  // screen.
  void Begin(ZepPage* page, const std::vector<const SimpleDialog*>& handedOut);
  // The next handler of the pass in order, or -1 when the pass is over.
  int Next();

  // Forgets the handlers, their ties and watches (a new layout makes them anew); variables
  // exposed outside stay exposed.
  void DropHandlers();

 private:
  struct Entry {
    bool tied = false;
    bool due = false;              // waits for the next pass
    std::uint32_t queuedPass = 0;  // the pass whose queue holds it
    bool written = false;          // a watched variable was written since TakeWritten
    SpreadFunction spread = nullptr;
  };
  void Queue(int handler);

  std::vector<Entry> entries_;
  std::vector<int> untied_;  // candidates for running every pass; tied ones drop out
  std::vector<int> due_;
  std::unordered_map<const SimpleDialog*, std::vector<int>> byWidget_;
  std::unordered_map<const char*, std::vector<int>> watchers_;
  std::unordered_map<const char*, int> refreshers_;
  std::unordered_map<const SimpleDialog*, std::vector<const char*>> edits_;
  std::vector<const char*> exposed_;
  std::priority_queue<int, std::vector<int>, std::greater<int>> queue_;
  std::uint32_t pass_ = 0;
  int current_ = -1;  // the handler running now
  bool running_ = false;
};

// The page's schedule, made when missing.
FrameSchedule& ScheduleOf(ZepPage* page);

// What the element create functions and the variable writers tell the page's schedule; `data`
// is a handler's data block (as AddFrameHandler returned it). Nothing happens without a page.
void TieFrameHandler(ZepPage* page, const void* data, const SimpleDialog* widget,
                     SpreadFunction spread = nullptr);
void WatchVariable(ZepPage* page, const void* data, const char* value, bool refreshOnRead);
void TieEditedVariable(ZepPage* page, const SimpleDialog* widget, const char* value);
void ExposeVariable(ZepPage* page, const char* value);
void NoteVariableWritten(ZepPage* page, const char* value);
void MarkWidgetDue(ZepPage* page, const SimpleDialog* widget);
// Whether a variable the handler of `data` watches was written by anybody else since the last
// call: a handler that runs every pass anyway learns whether to publish again.
bool TakeWatchedWrite(ZepPage* page, const void* data);
// Runs the handler that refreshes `value` before it is read, if any.
void RefreshBeforeRead(ZepPage* page, const char* value);
// Handler passes the page has begun.
std::uint32_t HandlerPass(const ZepPage* page);

}  // namespace sxpbrowser
