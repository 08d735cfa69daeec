// A browser of 1024 x 768 with one page of its own for the page benchmarks: the element registry
// built and the page's style defaults applied. The page is not in the browser's list of pages
// until a benchmark puts it there.
#pragma once

#include <string>

#include "sxpbrowser/pages/zep_page.h"

namespace bench {

struct OnePage {
  OnePage();
  ~OnePage();
  OnePage(const OnePage&) = delete;
  OnePage& operator=(const OnePage&) = delete;

  // `text` becomes the page's source; the source it had is freed.
  void SetSource(const std::string& text);

  sxpbrowser::Browser browser;
  sxpbrowser::ZepPage* page;
};

}  // namespace bench
