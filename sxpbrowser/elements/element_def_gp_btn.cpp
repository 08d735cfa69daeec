/*
 * Overwrites the current page's gpButtonStyle in place, so a second definition changes only the
 * values it gives.
 */
#include "sxpbrowser/elements/element_def_gp_btn.h"

#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

bool DefineButtonStyle(Browser* browser, PageBox*, int*, int*, int*, int*, int, char**,
                       int stringCount, char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr) return false;
  auto& style = page->gpButtonStyle;
  CopyCut(style.picture, sizeof style.picture, strings[0]);
  // The picture is strings[0], so number i sits at i + 1: a stringCount of 3 sets only numbers[0]
  // and numbers[1].
  for (int i = 0; i < 4 && i + 1 < stringCount; ++i) {
    style.numbers[i] = static_cast<short>(ReadDecimal(strings[i + 1]));
  }
  return true;
}

}  // namespace sxpbrowser
