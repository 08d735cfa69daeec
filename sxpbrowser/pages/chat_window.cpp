/*
 * Holds three window states, all 0 at start; setting any other window does nothing.
 */
#include "sxpbrowser/pages/chat_window.h"

namespace sxpbrowser {
namespace {

int g_states[3];

}  // namespace

void SetChatWState(int window, int state) {
  if (window >= 0 && window < 3) g_states[window] = state;
}

int ChatWState(int window) {
  return window >= 0 && window < 3 ? g_states[window] : 0;
}

}  // namespace sxpbrowser
