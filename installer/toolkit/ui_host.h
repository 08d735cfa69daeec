// UiHost: the little the toolkit asks of the program that runs it: the language media folder
// the widgets' pictures come from, the window procedure's key-held flag, the state of the left
// mouse button and the I-beam cursor. The installer sets its own at start; without one the
// toolkit uses inert defaults ("MediaEng", no key held, button up, cursor unchanged).
//
// UI thread only.
#pragma once

#include <string>
#include <string_view>

namespace installer::toolkit {

class UiHost {
 public:
  virtual ~UiHost() = default;
  // The language media folder, relative to the current folder ("MediaEngl").
  virtual std::string MediaFolder() const = 0;
  // True while a key is held down (set by every key press, cleared by every release).
  virtual bool KeyHeld() const = 0;
  // True while the left mouse button is down, asked of the system rather than of an event.
  virtual bool LeftButtonDown() const = 0;
  // Shows the text-entry cursor.
  virtual void ShowIBeamCursor() = 0;
};

// Makes `host` the one the toolkit asks (not owned); nullptr restores the defaults.
void SetUiHost(UiHost* host);
UiHost& CurrentUiHost();

// `name` inside the media folder: "<media folder>\<name>".
std::string MediaPath(std::string_view name);

}  // namespace installer::toolkit
