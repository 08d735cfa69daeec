// The per-frame poll of a page (timers, frame handlers, fragments, parsing) and fragment
// substitution.
//
// Callbacks (a timer's click command, a frame handler, the parser's #exec) may route requests
// whose LW commands replace or clear this very page. Nothing here keeps a pointer into the
// page's arrays across a callback: counts and blocks are read again after each one.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine.h"
#include "host/heap.h"
#include "messaging/command_list.h"
#include "messaging/debug_log.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "sxpbrowser/commands/page_walk.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/pages/box_view.h"
#include "sxpbrowser/pages/cache_files.h"
#include "sxpbrowser/pages/fragments.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/neighbours.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/page_view.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr int kTimerCount = 8;
constexpr int kMaxRequestText = 511;  // a timer's LW_file request, text form

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// "open:": only web addresses go to the desktop's opener; a page or an answer must never be
// able to start a program or open a local file this way, nor send a secret to a web server.
void OpenAddress(std::string_view target) {
  if (!StartsWithNoCase(target, "http://") && !StartsWithNoCase(target, "https://")) {
    messaging::WriteLog("timer open refused, not a web address: %.*s\n",
                        static_cast<int>(target.size()), target.data());
    return;
  }
  if (AddressHoldsKnownSecret(target)) {
    messaging::WriteLog("timer open refused, the address carries a secret\n");
    return;
  }
  if (!platform::shell::Open(target).ok()) {
    messaging::WriteLog("timer open failed: %.*s\n", static_cast<int>(target.size()),
                        target.data());
  }
}

// Any other action names a cache file that LW_file loads into the browser as a new page.
void LoadCacheFile(Browser* browser, const char* name) {
  if (!platform::paths::IsContainedName(name)) {
    messaging::WriteLog("timer file refused, outside the cache: %s\n", name);
    return;
  }
  std::string path = std::string("Internet\\Cash\\") + name;
  messaging::CommandList list;
  std::strcpy(list.server, "QD");
  list.AddCommand("LW_file");
  list.AddArgument(path.c_str(), static_cast<int>(path.size()) + 1);
  char text[kMaxRequestText + 1];
  if (list.WriteText(text, sizeof text) > kMaxRequestText) return;
  RouteRequest(browser, text, true);
}

void RunTimerAction(Browser* browser, const char* action) {
  if (StartsWith(action, "com:")) {
    RunCommand(browser, action + 4);
  } else if (StartsWith(action, "open:")) {
    OpenAddress(action + 5);
  } else {
    LoadCacheFile(browser, action);
  }
}

// Puts a fragment pass's text into the page's source block.
void TakeSource(ZepPage* page, const std::string& text) {
  if (text.size() + 1 > static_cast<std::size_t>(page->sourceCapacity)) {
    page->sourceCapacity = static_cast<int>(text.size()) + 1;
    page->source = static_cast<char*>(_ExRealloc(page->source, page->sourceCapacity));
  }
  std::memcpy(page->source, text.c_str(), text.size() + 1);
}

// The widgets of the page's boxes that the host had in the last frame (its input may have
// changed them) and those the screen shows at the boxes' scroll bars now (the frame draws them
// after this pass; the bar's position is the one the frame will take, kept within its range).
// Boxes the last frame did not look at have no widget on the screen.
std::vector<const SimpleDialog*> HandedOutWidgets(const ZepPage* page) {
  std::vector<const SimpleDialog*> widgets;
  if (page->shownBoxes == nullptr) return widgets;  // never shown: its handlers are new, so due
  std::vector<int> indices;
  for (int b : page->shownBoxes->Last()) {
    if (b >= page->boxCount) continue;
    const PageBox* box = page->boxes[b];
    if (box->view == nullptr) continue;
    indices = box->view->ShownIndices();
    const VScrollBar* bar = box->scrollBar;
    const int offset = bar != nullptr ? std::clamp(bar->position, 0, std::max(bar->max_value, 0))
                                      : box->scrollOffset;
    box->view->OnScreen(offset, &indices);
    dynarray<SimpleDialog*>& set = box->dialogs->widgets;
    for (int i : indices) {
      if (i >= 0 && i < set.NValues && set[i] != nullptr) widgets.push_back(set[i]);
    }
  }
  return widgets;
}

bool CanRequestFragments(const ZepPage* page) {
  return page->requestText != nullptr && std::strchr(page->requestText, '|') != nullptr;
}

}  // namespace

void ZepPage::ResolveFragments() {
  MissingFragment missing =
      CanRequestFragments(this) ? MissingFragment::Request : MissingFragment::MakeEmpty;
  FragmentPass pass = SubstituteFragments(source, missing);
  if (pass.changed) TakeSource(this, pass.text);
  // Filled-in texts were filled in themselves, so one pass has done all it can: the page is
  // loaded on the next poll, or once the answer for what was requested has come.
  state |= kPageFragmentsRequested;
  if (pass.wanted.empty()) return;

  // The server prefix of the request that opened the page, asked for every missing token.
  std::string prefix(requestText, std::strchr(requestText, '|'));
  messaging::CommandList list;
  list.ParseText((prefix + "|get").c_str());
  for (const std::string& token : pass.wanted) {
    std::string file = token + ".txt";
    list.AddArgument(token.data(), static_cast<int>(token.size()));
    list.AddArgument(file.data(), static_cast<int>(file.size()));
  }
  int size = list.WriteText(nullptr, 0);
  if (size < 0) return;
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  list.WriteText(text.data(), size + 1);
  fragmentRequest = RouteRequest(browser, text.c_str(), false);
}

void ZepPage::Process() {
  // Timer actions, frame handlers and #exec may route commands that replace this page.
  PageWalk walk(this);
  const std::uint32_t now = platform::clock::GetTickCount();
  for (int i = 0; i < kTimerCount; ++i) {
    if (timerDue[i] == 0) continue;
    auto late = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(timerDue[i]));
    if (late <= 0) continue;
    timerDue[i] = 0;
    char action[sizeof timerAction[i]];
    std::memcpy(action, timerAction[i], sizeof action);
    action[sizeof action - 1] = '\0';
    RunTimerAction(browser, action);
  }

  if (schedule != nullptr) {
    schedule->Begin(this, HandedOutWidgets(this));
    for (int i = schedule->Next(); i >= 0; i = schedule->Next()) {
      if (i >= frameHandlerCount) continue;
      FrameHandler handler = frameHandlers[i];
      if (handler.process != nullptr) handler.process(browser, handler.data, handler.size);
    }
  }

  if (!(state & kPageLoaded)) {
    if (source == nullptr || fragmentRequest != 0) return;
    if (state & kPageFragmentsRequested) {
      // What the fragment answer delivered is filled in now rather than on a later reload.
      if (std::strchr(source, '~') != nullptr) {
        FragmentPass pass = SubstituteFragments(source, MissingFragment::Keep);
        if (pass.changed) TakeSource(this, pass.text);
      }
      state |= kPageLoaded;
    } else if (std::strchr(source, '~') == nullptr) {
      state |= kPageLoaded;
    } else {
      ResolveFragments();
    }
    return;
  }

  if (!(state & kPageParsed)) {
    const char* parsed_source = source;
    int offset = Parse();
    LoadCookies();
    // A command of the page may have replaced its source meanwhile: that source starts over.
    if (source != parsed_source || !(state & kPageLoaded)) return;
    if (source != nullptr && offset != -1) WriteErrorLog(source, offset);
    state |= kPageParsed;
  }
}

}  // namespace sxpbrowser
