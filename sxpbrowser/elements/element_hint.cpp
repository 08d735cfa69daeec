/*
 * Searches the placed tables of the current page's boxes for a name and hangs a copy of the text
 * on the widgets in each match's recorded range. The search does not stop at the first match.
 */
#include "sxpbrowser/elements/element_hint.h"

#include <cstring>

#include "host/engine.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

void SetHint(SimpleDialog* widget, const char* text) {
  const int size = static_cast<int>(std::strlen(text)) + 1;
  _ExFree(widget->hint);  // a second #hint for the same element replaces the first
  widget->hint = static_cast<char*>(_ExMalloc(size));
  std::memcpy(widget->hint, text, size);
  widget->flags2 |= engine::kShowHint;
}

}  // namespace

bool CreateHint(Browser* browser, PageBox*, int*, int*, int*, int*, int, char**, int stringCount,
                char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr || stringCount < 2) return false;
  for (int b = 0; b < page->boxCount; ++b) {
    PageBox* box = page->boxes[b];
    auto& widgets = box->dialogs->widgets;
    for (int p = 0; p < box->placedCount; ++p) {
      const PlacedElement& placed = box->placed[p];
      if (std::strcmp(placed.name, strings[0]) != 0) continue;
      // The end is one past the last widget, so 3 and 5 cover widgets 3 and 4. The range is also
      // cut to the set's present size, and emptied slots are skipped.
      for (int w = placed.firstWidget; w < placed.endWidget && w < widgets.NValues; ++w) {
        if (w >= 0 && widgets[w] != nullptr) SetHint(widgets[w], strings[1]);
      }
    }
  }
  return true;
}

}  // namespace sxpbrowser
