/*
 * Looks the font up once, then writes it and the corner into the dialog sets of the current page's
 * boxes.
 */
#include "sxpbrowser/elements/element_hintparam.h"

#include "host/engine.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

bool CreateHintParam(Browser* browser, PageBox*, int* x0, int* y0, int*, int*, int, char**, int,
                     char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr) return false;
  RLCFont* font = FindFont(browser, strings[0]);
  for (int b = 0; b < page->boxCount; ++b) {
    PageBox* box = page->boxes[b];
    // A box still empty at this point is passed over, so the line has to follow at least one
    // element of each box it is meant for.
    if (box->placedCount < 1) continue;
    box->dialogs->hint_x = *x0;
    box->dialogs->hint_y = *y0;
    box->dialogs->hint_font = font;
  }
  return true;
}

}  // namespace sxpbrowser
