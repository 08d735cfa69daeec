/*
 * Holds the eight browser records and the one deferred click, and manages the heap blocks they
 * own. CreatePage appends to a browser's page list, StepBack and StepForward move the index that
 * CurrentPage reads, and Refresh hands the current page's own request text back to the router.
 * Resize drops every page's layout but rebuilds only the current page at once. Close releases
 * pages, tables and pictures and leaves a zeroed record that still knows its number.
 */
#include "sxpbrowser/browser.h"

#include <cstring>

#include "host/heap.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/neighbours.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

Browser g_Browsers[8];
PendingClick g_PendingClick;

Browser* BrowserByNumber(int number) {
  return number >= 0 && number < 8 ? &g_Browsers[number] : nullptr;
}

ZepPage* Browser::CurrentPage() {
  // After Close both values are 0, so the test 0 < 0 fails and the result is null.
  return current >= 0 && current < pageCount ? pages[current] : nullptr;
}

void Browser::SetRect(int x0, int y0, int x1, int y1) {
  rect = Rect{x0, y0, x1, y1};
}

char* HeapCopy(const char* text) {
  int size = static_cast<int>(std::strlen(text)) + 1;
  auto* copy = static_cast<char*>(_ExMalloc(size));
  std::memcpy(copy, text, static_cast<std::size_t>(size));
  return copy;
}

ZepPage* Browser::CreatePage(const char* requestText, const char* gid) {
  // On a zeroed browser 0 equals 0, so the first page makes room for 8 and the ninth for 16.
  if (pageCount == pageCapacity) {
    pageCapacity += 8;
    pages = static_cast<ZepPage**>(
        _ExRealloc(pages, pageCapacity * static_cast<int>(sizeof(ZepPage*))));
  }
  auto* page = static_cast<ZepPage*>(_ExMalloc(sizeof(ZepPage)));
  std::memset(static_cast<void*>(page), 0, sizeof *page);
  // The block is already zeroed and the copy stops one byte short, so an overlong GID is cut but
  // still terminated.
  std::strncpy(page->gid, gid, sizeof page->gid - 1);
  page->requestText = HeapCopy(requestText);
  page->browser = this;
  page->ApplyStyleDefaults();
  pages[pageCount++] = page;
  return page;
}

void Browser::Close() {
  for (int i = 0; i < pageCount; ++i) {
    pages[i]->Clear();
    _ExFree(pages[i]);
  }
  _ExFree(pages);
  for (int i = 0; i < tableCount; ++i) {
    tables[i]->DropRows();
    _ExFree(tables[i]);
  }
  _ExFree(tables);
  _ExFree(pictures);
  // The number identifies the record, so it is carried across the zeroing that clears the freed
  // pointers and their counts.
  int kept_number = number;
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  number = kept_number;
}

void CloseAllBrowsers() {
  for (int i = 0; i < 8; ++i) {
    g_Browsers[i].Close();
    g_Browsers[i].number = i;
  }
}

void Browser::Refresh() {
  ZepPage* page = CurrentPage();
  if (page == nullptr || page->requestText == nullptr) return;
  // The text and the GID are copied out before Clear and put back after it, so the page keeps its
  // identity and owns the text being routed.
  char* request = HeapCopy(page->requestText);
  char gid[sizeof page->gid];
  std::memcpy(gid, page->gid, sizeof gid);
  page->Clear();
  page->browser = this;
  std::memcpy(page->gid, gid, sizeof gid);
  page->requestText = request;
  RouteRequest(this, request, false);
}

void Browser::Resize(int x0, int y0, int x1, int y1) {
  SetRect(x0, y0, x1, y1);
  for (int i = 0; i < pageCount; ++i) {
    // Cookies are saved before the layout goes; the current page loads them again after its new
    // Parse.
    pages[i]->SaveCookies();
    pages[i]->DropLayout();
  }
  ZepPage* page = CurrentPage();
  for (int i = 0; i < pageCount; ++i) {
    if (pages[i] != page) pages[i]->state &= ~kPageParsed;
  }
  if (page == nullptr) return;
  // Both bits are needed to rebuild now; otherwise the page is only marked as not parsed.
  if ((page->state & (kPageLoaded | kPageParsed)) != (kPageLoaded | kPageParsed)) {
    page->state &= ~kPageParsed;
    return;
  }
  if (page->resizeCommand != nullptr) {
    char* command = page->resizeCommand;
    // Detached before it runs, so the command cannot reach this text through the page, and it is
    // freed once here.
    page->resizeCommand = nullptr;
    RunCommand(this, command);
    _ExFree(command);
    return;
  }
  page->Parse();
  page->LoadCookies();
}

void* Browser::AddFrameHandler(FrameFunction process, FrameFunction release, int size) {
  ZepPage* page = CurrentPage();
  return page != nullptr ? page->AddFrameHandler(process, release, size) : nullptr;
}

void Browser::StepBack() {
  if (current > 0) --current;
}

void Browser::StepForward() {
  if (current < pageCount - 1) ++current;
}

void StorePendingClick(Browser* browser, const char* command) {
  _ExFree(g_PendingClick.text);
  g_PendingClick.text = HeapCopy(command);
  g_PendingClick.browser = browser;
  g_PendingClick.byUser = false;
}

void StoreUserClick(Browser* browser, const char* command) {
  StorePendingClick(browser, command);
  // Set after the call, because StorePendingClick resets it to false.
  g_PendingClick.byUser = true;
}

}  // namespace sxpbrowser
