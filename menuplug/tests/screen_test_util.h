// Driving the stand-in host from the screens' tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/qelt.h"
#include "outside/qelt_host/qelt_host.h"

namespace menuplug::testing {

// Clicks the middle of `widget` in the current pass.
inline void ClickOn(const SimpleDialog& widget) {
  qelt_host::QueueEvent(
      qelt_host::ClickAt(widget.x + widget.width / 2, widget.y + widget.height / 2));
}

inline void Type(const std::string& text) {
  qelt_host::QueueEvent(qelt_host::Typed(text));
}

inline void Backspaces(int count) {
  for (int i = 0; i < count; ++i)
    qelt_host::QueueEvent(qelt_host::KeyPress(platform::display::Key::kBackspace));
}

// Runs `act(frame, set)` at the start of every pass of the screen that is shown; a screen
// still running after 50 passes is ended by the host so that a wrong test cannot hang.
inline void OnEachPass(std::function<void(int frame, DialogsSystem& set)> act) {
  qelt_host::SetPassHook([act = std::move(act)](int frame) {
    if (frame >= 50) qelt_host::RequestQuit();
    act(frame, *qelt_host::CurrentSet());
  });
}

// The call log from the first line that starts with `first`.
inline std::vector<std::string> LogFrom(const std::string& first) {
  const auto& log = qelt_host::CallLog();
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].starts_with(first)) return {log.begin() + i, log.end()};
  return {};
}

}  // namespace menuplug::testing
