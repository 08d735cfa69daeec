// The message pump, cursor, recorders and the single operations of the host.
#include <cstring>

#include "outside/engine_host/internal.h"
#include "outside/host_heap/host_heap.h"
#include "outside/host_rfiles/host_rfiles.h"

// Copies of the position in the input state, refreshed at the end of every Apply. A value written
// here from outside lasts until the next event is applied.
ENGINE_HOST_API int mouseX = 0;
ENGINE_HOST_API int mouseY = 0;
ENGINE_HOST_API bool GameInProgress = false;

namespace engine_host {

using platform::display::Event;
using platform::display::EventKind;
using platform::display::MouseButton;

namespace {

// Folds one event into the input state. A position replaces the last one, while wheel steps, keys
// and text add up until EndFrame, so several events within one frame are not lost.
void Apply(const Event& event) {
  internal::Input& input = internal::GetState().input;
  switch (event.kind) {
    case EventKind::MouseMove:
      input.mouse_x = event.x;
      input.mouse_y = event.y;
      break;
    case EventKind::MouseDown:
      input.mouse_x = event.x;
      input.mouse_y = event.y;
      // A press of another button moves the pointer but makes no click. The release leaves the
      // click set, so a press and release pumped together still reach the dialogs.
      if (event.button == MouseButton::Left) {
        input.click = true;
        input.click_x = event.x;
        input.click_y = event.y;
      }
      break;
    case EventKind::MouseUp:
      input.mouse_x = event.x;
      input.mouse_y = event.y;
      break;
    case EventKind::Wheel:
      input.wheel += event.wheel;
      break;
    case EventKind::KeyDown:
      input.keys.push_back(event.key);
      break;
    case EventKind::KeyUp:
      break;
    case EventKind::Text:
      input.typed += event.text;
      break;
    case EventKind::Quit:
      // EndFrame does not clear this, so once it is set ProcessWindowMessages returns false on
      // later calls too.
      input.quit = true;
      break;
    case EventKind::Minimized:
    case EventKind::Restored:
    case EventKind::FocusGained:
    case EventKind::FocusLost:
      break;
  }
  mouseX = input.mouse_x;
  mouseY = input.mouse_y;
}

}  // namespace

void AttachWindow(platform::display::Window* window) {
  internal::GetState().window = window;
}

void InjectEvent(const Event& event) {
  internal::GetState().injected.push_back(event);
}

// Queues move, press and release in the order a real mouse gives them; nothing changes until
// ProcessWindowMessages runs.
void InjectClick(int x, int y) {
  for (EventKind kind : {EventKind::MouseMove, EventKind::MouseDown, EventKind::MouseUp}) {
    Event event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    InjectEvent(event);
  }
}

// Call it after the dialogs have seen the input. The position and the quit request outlive the
// frame.
void EndFrame() {
  internal::Input& input = internal::GetState().input;
  input.click = false;
  input.wheel = 0;
  input.keys.clear();
  input.typed.clear();
}

bool QuitRequested() {
  return internal::GetState().input.quit;
}

int Cursor() {
  return internal::GetState().cursor;
}
std::vector<std::string> PlayedRecfiles() {
  return internal::GetState().recfiles;
}
std::vector<std::string> ExComms() {
  return internal::GetState().ex_comms;
}
std::vector<std::string> PreloadRequests() {
  return internal::GetState().preloads;
}
std::vector<std::string> Assertions() {
  return host_heap::Assertions();
}

void ClearRecords() {
  auto& state = internal::GetState();
  state.recfiles.clear();
  state.ex_comms.clear();
  state.preloads.clear();
  host_heap::ClearAssertions();
}

long LiveBlocks() {
  return host_heap::LiveBlocks();
}
long OpenFiles() {
  return host_rfiles::OpenFiles();
}

}  // namespace engine_host

ENGINE_HOST_API bool ProcessWindowMessages() {
  auto& state = engine_host::internal::GetState();
  if (state.window) {
    while (auto event = state.window->PollEvent()) engine_host::Apply(*event);
  }
  // Injected events come after the window's own, so an injected position wins within one call.
  while (!state.injected.empty()) {
    engine_host::Apply(state.injected.front());
    state.injected.pop_front();
  }
  return !state.input.quit;
}

// Takes the click before the frame ends, so code that runs later in the frame does not see it.
ENGINE_HOST_API void UnPress() {
  engine_host::internal::GetState().input.click = false;
}

ENGINE_HOST_API void SetCurPtr(int shape) {
  engine_host::internal::GetState().cursor = shape;
}

ENGINE_HOST_API void PlayRecfile(char* name) {
  engine_host::internal::GetState().recfiles.push_back(name ? name : "");
}

// The length decides, not a zero byte: "a\0b" with 3 is kept whole. A null block or a length of 0
// or less still adds an empty entry.
ENGINE_HOST_API void SetExComm(char* block, int length) {
  engine_host::internal::GetState().ex_comms.push_back(
      block && length > 0 ? std::string(block, static_cast<size_t>(length)) : std::string());
}
