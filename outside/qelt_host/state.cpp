// The host's state and the control interface of qelt_host.h.
#include <cstdio>

#include "outside/qelt_host/internal.h"

namespace qelt_host {
namespace internal {

// Built on the first call, then shared by every function below, so what one caller sets stays
// until it is changed or Reset runs.
State& GetState() {
  static auto* state = new State;  // immortal: widgets may log while the process ends
  return *state;
}

void Log(std::string line) {
  GetState().call_log.push_back(std::move(line));
}

// Sixteen bytes hold 0x, eight digits and the closing zero of a 32-bit value; 255 becomes 0xFF,
// without padding.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace internal

using internal::GetState;

// Drops the hooks together with whatever they captured. The body does not touch live_sets, so
// CurrentSet can still answer with a set made before the reset.
void Reset() {
  internal::State& state = GetState();
  state.call_log.clear();
  state.frame = 0;
  state.quitting = false;
  state.cd_volume = 80;
  state.pass_hook = nullptr;
  state.event_source = nullptr;
  state.queued.clear();
  state.pass_events.clear();
  // No widget placed at zero or beyond contains -1, so nothing there is under the mouse until an
  // event moves it.
  state.mouse_x = state.mouse_y = -1;
  state.frame_sink = nullptr;
  internal::SetDefaultGlobals();
  internal::ResetScreen();
}

const std::vector<std::string>& CallLog() {
  return GetState().call_log;
}
void ClearCallLog() {
  GetState().call_log.clear();
}

std::vector<std::string> DescribeWidgets(const DialogsSystem& set) {
  std::vector<std::string> lines;
  for (const auto& widget : set.widgets) lines.push_back(widget->Describe());
  return lines;
}

// The set listed last wins when several are alive; with none the answer is null, so callers must
// check.
DialogsSystem* CurrentSet() {
  auto& sets = GetState().live_sets;
  return sets.empty() ? nullptr : sets.back();
}

int Frame() {
  return GetState().frame;
}

void SetPassHook(std::function<void(int)> hook) {
  GetState().pass_hook = std::move(hook);
}
void QueueEvent(const Event& event) {
  GetState().queued.push_back(event);
}
void SetEventSource(std::function<std::vector<Event>()> source) {
  GetState().event_source = std::move(source);
}
void SetFrameSink(std::function<void(const platform::display::Framebuffer&)> sink) {
  GetState().frame_sink = std::move(sink);
}
const platform::display::Framebuffer& Screen() {
  return internal::ScreenFrame();
}

Event ClickAt(int x, int y) {
  Event event;
  event.kind = platform::display::EventKind::MouseDown;
  event.x = x;
  event.y = y;
  return event;
}
Event Typed(std::string text) {
  Event event;
  event.kind = platform::display::EventKind::Text;
  event.text = std::move(text);
  return event;
}
Event KeyPress(int key) {
  Event event;
  event.kind = platform::display::EventKind::KeyDown;
  event.key = key;
  return event;
}

void RequestQuit() {
  GetState().quitting = true;
}
bool Quitting() {
  return GetState().quitting;
}
// TOTALEXIT must fall too: the menu loops leave it raised after a quit, and clearing quitting
// alone would not lower it.
void ResumeAfterQuit() {
  GetState().quitting = false;
  TOTALEXIT = false;
}
void SetCDVolume(int volume) {
  GetState().cd_volume = volume;
}

}  // namespace qelt_host
