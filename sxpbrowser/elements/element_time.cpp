#include "sxpbrowser/elements/element_time.h"

#include <cstdint>

#include "platform/clock.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

bool CreateTimer(Browser* browser, PageBox*, int*, int*, int*, int*, int, char**, int stringCount,
                 char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr || stringCount < 2) return false;
  const int index = stringCount == 2 ? 0 : ReadDecimal(strings[2]);
  if (index < 0 || index > 7) return false;
  std::uint32_t due =
      platform::clock::GetTickCount() + static_cast<std::uint32_t>(ReadDecimal(strings[0]));
  // A due tick of 0 marks an idle timer: one that would fall on it fires a millisecond later.
  if (due == 0) due = 1;
  page->timerDue[index] = static_cast<int>(due);
  CopyCut(page->timerAction[index], sizeof page->timerAction[index], strings[1]);
  return true;
}

}  // namespace sxpbrowser
