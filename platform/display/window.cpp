// What every backend shares (the event queue, the last frame kept), and the choice of backend.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/display/backends.h"

namespace platform::display {

std::optional<Event> Window::PollEvent() {
  ReadInput(queue_);
  if (queue_.empty()) return std::nullopt;
  Event event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

void Window::Present(const Framebuffer& frame) {
  Show(frame);
  last_presented_ = frame;
}

Framebuffer Window::Present(Framebuffer&& frame) {
  Show(frame);
  std::swap(last_presented_, frame);
  return std::move(frame);
}

namespace {

bool HasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

Result<std::string> ChosenBackend() {
  const char* chosen = std::getenv("CASTELLAN_DISPLAY");
  std::string name = chosen ? chosen : "";
  if (name.empty()) {
    return std::string(HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY") ? "sdl2" : "headless");
  }
  if (name == "sdl2" || name == "headless") return name;
  return Error{"CASTELLAN_DISPLAY=" + name + " is not a display backend (use sdl2 or headless)"};
}

Result<std::unique_ptr<Window>> OpenWindowOn(std::string_view backend,
                                             const WindowOptions& options) {
  Result<std::unique_ptr<Window>> window = Error{"unknown display backend " + std::string(backend)};
  if (backend == "headless") window = internal::MakeHeadlessWindow(options);
  if (backend == "sdl2") window = internal::MakeSdl2Window(options);
  if (window) (*window)->SetTitle(options.title);
  return window;
}

Result<std::unique_ptr<Window>> OpenWindow(const WindowOptions& options) {
  auto backend = ChosenBackend();
  if (!backend) return Error{backend.error()};
  auto window = OpenWindowOn(*backend, options);
  const char* explicit_choice = std::getenv("CASTELLAN_DISPLAY");
  if (!window && *backend == "sdl2" && !(explicit_choice && *explicit_choice)) {
    std::fprintf(stderr, "display: %s; running headless\n", window.error().c_str());
    auto headless = internal::MakeHeadlessWindow(options);
    headless->SetTitle(options.title);
    return headless;
  }
  return window;
}

}  // namespace platform::display
