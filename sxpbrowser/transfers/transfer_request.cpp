/*
 * Turns a command list into text, drops it if it exceeds the caller's limit, and otherwise routes
 * it as a request of browser 7.
 */
#include "sxpbrowser/transfers/transfer_request.h"

#include <string>

#include "sxpbrowser/browser.h"

namespace sxpbrowser {

namespace {
constexpr int kTransferBrowser = 7;
}

void SendTransferRequest(const messaging::CommandList& list, int limit) {
  // The first call only measures; the buffer then gets one more byte for the NUL.
  const int size = list.WriteText(nullptr, 0);
  if (size < 0) return;
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  const int length = list.WriteText(text.data(), size + 1);
  // A limit of 0 or less means none.
  if (length < 0 || (limit > 0 && length > limit)) return;
  RouteRequest(BrowserByNumber(kTransferBrowser), text.c_str(), false);
}

// The NUL counts in the argument's length, so "up" is added as three bytes.
void AddTextArgument(messaging::CommandList& list, std::string_view text) {
  std::string with_nul(text);
  with_nul += '\0';
  list.AddArgument(with_nul.data(), static_cast<int>(with_nul.size()));
}

}  // namespace sxpbrowser
