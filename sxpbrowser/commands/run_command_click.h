// The widget command binding: a widget that carries a page command holds its browser as the
// user pointer, a heap copy of the command as its text and OnCommandClick as its click
// callback. A click only records the command; the frame loop runs it after the page has been
// processed, never inside the host's dialog processing.
//
// Host thread only.
#pragma once

#include "sxpbrowser/browser.h"

class SimpleDialog;

namespace sxpbrowser {

// Binds `command` to the widget; the widget keeps the copy for the life of the page.
void BindCommand(SimpleDialog* widget, Browser* browser, const char* command);

// Click callback of every bound widget: the widget's command becomes the pending click, as the
// user's (commands/user_acts.h), and the host's pressed-button state is released. Always false.
bool OnCommandClick(SimpleDialog* widget);

}  // namespace sxpbrowser
