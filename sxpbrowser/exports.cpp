// The entry points that the engine calls in "sxpbrowser.dll".
#include <cstring>

#include "platform/dynlib.h"
#include "sxpbrowser/browser.h"

using sxpbrowser::Browser;
using sxpbrowser::BrowserByNumber;

CASTELLAN_EXPORT char* GetAccessKey(int browser) {
  Browser* b = BrowserByNumber(browser);
  return b != nullptr ? b->AccessKey : nullptr;
}

CASTELLAN_EXPORT void SetAccessKey(int browser, char* key) {
  Browser* b = BrowserByNumber(browser);
  if (b == nullptr) return;
  std::strncpy(b->AccessKey, key, sizeof b->AccessKey - 1);
  b->AccessKey[sizeof b->AccessKey - 1] = 0;
}
