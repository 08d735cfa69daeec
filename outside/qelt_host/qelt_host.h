// Control of the qelt stand-in host, for the qelt program and for tests: input, frames, the
// screen, and the logs that show what a plug-in asked of the host.
//
// The host's services themselves are declared in host/qelt.h. Everything here runs on the
// host's one thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"

class DialogsSystem;

namespace qelt_host {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

// The code a host loop ends with when the host is quitting and nothing was chosen.
inline constexpr int kQuitChoice = 255;

// Input events are the display's: a mouse move, a left press (a click: this host acts on the
// press), a right press (moves the mouse only), a key press (Backspace edits the box that has
// the keyboard), typed text, and Quit (the window was closed: RequestQuit).
using Event = platform::display::Event;
Event ClickAt(int x, int y);
Event Typed(std::string text);
Event KeyPress(int key);  // platform::display::Key

// Globals, settings, logs, hooks and input back to the state of a freshly started host.
void Reset();

// Every resource, set and service call, one line each ("LocalGP Interface\Main_Menu",
// "~DialogsSystem", "SlowLoadPalette 2\kilm_1.pal"), oldest first. ProcessMessages,
// ProcessDialogs and RefreshView are counted by Frame() instead.
const std::vector<std::string>& CallLog();
void ClearCallLog();

// One line per widget of `set` in creation order (SimpleDialog::Describe).
std::vector<std::string> DescribeWidgets(const DialogsSystem& set);
// The most recently created set still alive; null when none is.
DialogsSystem* CurrentSet();

// Frames shown so far (RefreshView calls since Reset).
int Frame();

// Called by every ProcessMessages with the current frame number, before input is delivered:
// the place where tests look at the screen's state and act within a pass.
void SetPassHook(std::function<void(int frame)> hook);

// Input: events queued here are delivered by the next ProcessMessages, after those of the
// event source (polled once per ProcessMessages).
void QueueEvent(const Event& event);
void SetEventSource(std::function<std::vector<Event>()> source);

// Called by RefreshView with the finished frame (kScreenWidth x kScreenHeight).
void SetFrameSink(std::function<void(const platform::display::Framebuffer& frame)> sink);
const platform::display::Framebuffer& Screen();

// From the next ProcessMessages on, every loop ends: TOTALEXIT is set, CurProtocol becomes 100
// (the host's "session over" mark that the connection screen looks for) and an unset
// ItemChoose becomes kQuitChoice.
void RequestQuit();
bool Quitting();
// Lifts a RequestQuit once the loops it ended have returned (TOTALEXIT is cleared): the host goes
// on to another screen, whose loops run again.
void ResumeAfterQuit();

// Settings that the screens read through host calls.
void SetCDVolume(int volume);

}  // namespace qelt_host
