// The chat library's window states ("Parlei.dll", outside the system): every parse sets the
// three chat windows to 0, and the directives #small, #large and #lockresize set window 0, 1
// and 2 to 1. The engine's chat overlay reads them. Host thread only.
#pragma once

namespace sxpbrowser {

void SetChatWState(int window, int state);
// The state last set for window 0 to 2; 0 for any other window.
int ChatWState(int window);

}  // namespace sxpbrowser
