#include "sxpbrowser/browser.h"

#include <cstring>

#include "host/heap.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

Browser g_Browsers[8];
PendingClick g_PendingClick;

Browser* BrowserByNumber(int number) {
  return number >= 0 && number < 8 ? &g_Browsers[number] : nullptr;
}

ZepPage* Browser::CurrentPage() {
  return current >= 0 && current < pageCount ? pages[current] : nullptr;
}

void Browser::SetRect(int x0, int y0, int x1, int y1) {
  rect = Rect{x0, y0, x1, y1};
}

void Browser::StepBack() {
  if (current > 0) --current;
}

void Browser::StepForward() {
  if (current < pageCount - 1) ++current;
}

void StorePendingClick(Browser* browser, const char* command) {
  _ExFree(g_PendingClick.text);
  int size = static_cast<int>(std::strlen(command)) + 1;
  g_PendingClick.text = static_cast<char*>(_ExMalloc(size));
  std::memcpy(g_PendingClick.text, command, size);
  g_PendingClick.browser = browser;
}

}  // namespace sxpbrowser
