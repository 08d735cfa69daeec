/*
 * Sets up a zeroed browser with one heap page for benchmarks and lets them replace the page's
 * source text.
 */
#include "bench/page/page.h"

#include <cstring>

#include "host/heap.h"
#include "sxpbrowser/elements/element_registry.h"

namespace bench {

OnePage::OnePage() {
  sxpbrowser::BuildElementRegistry();
  std::memset(static_cast<void*>(&browser), 0, sizeof browser);
  browser.rect = {0, 0, 1023, 767};
  page = static_cast<sxpbrowser::ZepPage*>(_ExMalloc(sizeof(sxpbrowser::ZepPage)));
  // The raw allocation runs no constructor, so this zeroing must come before the style defaults,
  // and it leaves source null for the first SetSource.
  std::memset(static_cast<void*>(page), 0, sizeof(sxpbrowser::ZepPage));
  page->browser = &browser;
  page->ApplyStyleDefaults();
}

OnePage::~OnePage() {
  page->Clear();
  _ExFree(page);
}

void OnePage::SetSource(const std::string& text) {
  _ExFree(page->source);
  // The extra byte holds the terminator: 5 characters need 6.
  page->sourceCapacity = static_cast<int>(text.size()) + 1;
  page->source = static_cast<char*>(_ExMalloc(page->sourceCapacity));
  std::memcpy(page->source, text.c_str(), text.size() + 1);
}

}  // namespace bench
