// What every backend shares (the event queue, the last frame kept, SIGTERM as Quit), and the
// choice of backend.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/display/backends.h"

namespace platform::display {

namespace {

std::atomic<unsigned> g_terminations{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted inside a signal handler");

void CountTermination(int) {
  g_terminations.fetch_add(1);
}

// Once, before the first window opens (and before SDL looks, which then leaves SIGTERM to us):
// SIGTERM becomes a Quit of every window. A program that set its own handler keeps it; the
// handler resets itself, so a second SIGTERM ends a program that does not listen.
void TurnTerminationIntoQuit() {
  static const bool installed = [] {
    struct sigaction current {};
    if (::sigaction(SIGTERM, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return false;
    struct sigaction action {};
    action.sa_handler = CountTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
  }();
  static_cast<void>(installed);
}

}  // namespace

std::optional<Event> Window::PollEvent() {
  ReadInput(queue_);
  if (const unsigned terminations = g_terminations.load(); terminations != terminations_seen_) {
    terminations_seen_ = terminations;
    Event quit;
    quit.kind = EventKind::Quit;
    queue_.push_back(std::move(quit));
  }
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
  TurnTerminationIntoQuit();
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
    TurnTerminationIntoQuit();
    auto headless = internal::MakeHeadlessWindow(options);
    headless->SetTitle(options.title);
    return headless;
  }
  return window;
}

}  // namespace platform::display
