/*
 * Gives a widget its own copy of a command, which a click passes to StoreUserClick with the
 * browser.
 */
#include "sxpbrowser/commands/run_command_click.h"

#include <cstring>

#include "host/engine.h"

namespace sxpbrowser {

void BindCommand(SimpleDialog* widget, Browser* browser, const char* command) {
  int size = static_cast<int>(std::strlen(command)) + 1;
  // The old text is freed before the copy, so `command` must not point into it.
  _ExFree(widget->text);
  widget->text = static_cast<char*>(_ExMalloc(size));
  std::memcpy(widget->text, command, size);
  widget->user_param = browser;
  widget->on_click = OnCommandClick;
}

bool OnCommandClick(SimpleDialog* widget) {
  if (widget->text != nullptr) {
    StoreUserClick(static_cast<Browser*>(widget->user_param), widget->text);
  }
  UnPress();
  return false;
}

}  // namespace sxpbrowser
