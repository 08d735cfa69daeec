// qelt: the host game program as far as menuplug needs it. It opens its window, loads
// "menuplug.dll" from its own folder and runs the chosen screen, or every screen in turn, printing
// each screen's result as "NAME: CODE".
//
//   qelt [--screen name|main|options|single|multi|connection|all] [--frames N]
//        [--screenshot FILE] [--screenshots DIR] [--events FILE]
//
// With --frames N each screen runs at most N frames: one still running then ends as on a closed
// window, and the next screen starts (frames and the script's frame numbers count on across
// screens). A window really closed ends the run. --screenshots saves a picture of each screen.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "outside/qelt_host/qelt_host.h"
#include "platform/display.h"
#include "platform/dynlib.h"

namespace {

namespace display = platform::display;

struct ScreenExport {
  const char* name;
  const char* export_name;  // the decorated name the host imports it by
  bool returns_bool;
};

constexpr ScreenExport kScreens[] = {
    {"name", "?EnterName@@YA_NXZ", true},
    {"main", "?processMainMenu@@YAHXZ", false},
    {"options", "?ProcessMenuOptions@@YA_NXZ", true},
    {"single", "?MM_ProcessSinglePlayer@@YAHXZ", false},
    {"multi", "?MM_ProcessMultiPlayer@@YAHXZ", false},
    {"connection", "?MPL_ChooseConnection@@YAHXZ", false},
};

constexpr auto kFramePause = std::chrono::milliseconds(16);  // about 60 frames a second

int Usage(const std::string& problem) {
  std::fprintf(stderr,
               "qelt: %s\nusage: qelt [--screen name|main|options|single|multi|connection|all] "
               "[--frames N] [--screenshot FILE] [--screenshots DIR] [--events FILE]\n",
               problem.c_str());
  return 2;
}

bool KnownScreen(const std::string& name) {
  if (name == "all") return true;
  for (const auto& screen : kScreens)
    if (name == screen.name) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = display::TakeRunOptions(args);
  if (!options) return Usage(options.error());
  std::string chosen = "all";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screen" && i + 1 < args.size()) {
      chosen = args[++i];
    } else if (args[i].starts_with("--screen=")) {
      chosen = args[i].substr(9);
    } else {
      return Usage("unknown argument " + args[i]);
    }
  }
  if (!KnownScreen(chosen)) return Usage("unknown screen " + chosen);

  auto opened = display::OpenWindow({"qelt", qelt_host::kScreenWidth, qelt_host::kScreenHeight});
  if (!opened) {
    std::fprintf(stderr, "qelt: cannot open the window: %s\n", opened.error().c_str());
    return 1;
  }
  display::Window& window = **opened;
  auto& loader = platform::dynlib::HostLoader();
  auto plugin = loader.Load("menuplug.dll");
  if (!plugin) {
    std::fprintf(stderr, "qelt: %s\n", plugin.error().c_str());
    return 1;
  }

  // The frame limit is each screen's; the loop itself runs as long as the screens do.
  const std::optional<int> screen_frames = std::exchange(options->frames, std::nullopt);
  display::FrameLoop loop(std::move(*options));
  const bool paced = window.backend() == "sdl2";
  std::string page;
  int shown_of_screen = 0;
  bool window_closed = false;
  int status = 0;
  qelt_host::SetEventSource([&] {
    loop.BeginFrame(window);
    std::vector<qelt_host::Event> events;
    while (auto event = window.PollEvent()) {
      window_closed = window_closed || event->kind == display::EventKind::Quit;
      events.push_back(std::move(*event));
    }
    return events;
  });
  const auto screen_running = [&] { return !screen_frames || shown_of_screen < *screen_frames; };
  qelt_host::SetFrameSink([&](const display::Framebuffer& frame) {
    // Frames after the screen's last one are drawn while it winds down, but not shown.
    if (!screen_running()) return;
    window.Present(frame);
    if (auto saved = loop.EndFrame(frame, page); !saved) {
      std::fprintf(stderr, "qelt: %s\n", saved.error().c_str());
      status = 1;
    }
    ++shown_of_screen;
    if (!screen_running()) qelt_host::RequestQuit();
    if (paced) std::this_thread::sleep_for(kFramePause);
  });

  for (const auto& screen : kScreens) {
    if (chosen != "all" && chosen != screen.name) continue;
    if (window_closed) break;
    // A screen ended by its frame limit lets the next one run.
    if (qelt_host::Quitting()) qelt_host::ResumeAfterQuit();
    void* entry = loader.Find(*plugin, screen.export_name);
    if (!entry) {
      std::fprintf(stderr, "qelt: menuplug.dll has no %s\n", screen.export_name);
      status = 1;
      continue;
    }
    page = screen.name;
    shown_of_screen = 0;
    int result = screen.returns_bool ? reinterpret_cast<bool (*)()>(entry)()
                                     : reinterpret_cast<int (*)()>(entry)();
    std::printf("%s: %d\n", screen.name, result);
    std::fflush(stdout);
  }

  if (auto saved = loop.Finish(window.last_presented()); !saved) {
    std::fprintf(stderr, "qelt: %s\n", saved.error().c_str());
    status = 1;
  }
  qelt_host::SetEventSource(nullptr);
  qelt_host::SetFrameSink(nullptr);
  loader.Free(*plugin);
  return status;
}
