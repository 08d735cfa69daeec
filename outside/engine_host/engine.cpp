// engine: the stand-in for the game program that hosts the in-game browser. It opens the game
// window (class "Olm_KERNEL", title "Tarnwell engine", findable by other processes), loads
// "sxpbrowser.dll" from its own folder when it is there, starts it, and drives browser 0 once
// per frame with the host's own dialog set.
//
//   engine.exe [--frames N] [--screenshot FILE] [--screenshots DIR] [--events FILE]
//              [--open TEXT] [--click X,Y@F]...
//
// --open TEXT    the request that RunSXP opens in browser 0, over the whole screen
// --click X,Y@F  a left click at (X, Y) in frame F (frames count from 0); may repeat
// Without --frames the engine runs until its window is closed. It runs in the game folder
// (host/game_folder.h): the folder it was started in when that is its own folder or its "Data"
// (where the launcher starts it), else its own folder, which it then makes its current folder
// first; the relative paths of the browser and of its own services resolve there (the file names
// given to the options above still count from the folder it was started in). Exit status 0, or
// 2 on a usage error. SIGTERM ends it as a closed window does, its last frame saved.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/game_folder.h"
#include "outside/engine_host/engine_host.h"
#include "platform/display.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/windows.h"

namespace {

constexpr const char* kBrowserFile = "sxpbrowser.dll";

struct ScriptedClick {
  int x = 0, y = 0, frame = 0;
};

struct Options {
  platform::display::RunOptions run;
  std::optional<std::string> open;
  std::vector<ScriptedClick> clicks;
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "engine: %s\n", problem.c_str());
  std::fprintf(stderr,
               "usage: engine.exe [--frames N] [--screenshot FILE] [--screenshots DIR] "
               "[--events FILE] [--open TEXT] [--click X,Y@F]...\n");
  return 2;
}

std::optional<ScriptedClick> ParseClick(const std::string& text) {
  ScriptedClick click;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%d,%d@%d%c", &click.x, &click.y, &click.frame, &rest) != 3 ||
      click.frame < 0) {
    return std::nullopt;
  }
  return click;
}

// The browser's plain exports that the engine calls.
struct Browser {
  using InitFn = void (*)();
  using RunFn = void (*)(int, char*, int, int, int, int);
  using ProcessFn = void (*)(int, DialogsSystem*);

  platform::dynlib::Module module = nullptr;
  InitFn init = nullptr;
  RunFn run = nullptr;
  ProcessFn process = nullptr;
};

Browser LoadBrowser(platform::dynlib::Loader& loader) {
  Browser browser;
  auto module = loader.Load(kBrowserFile);
  if (!module) {
    std::fprintf(stderr, "engine: running without the browser: %s\n", module.error().c_str());
    return browser;
  }
  browser.module = *module;
  browser.init = reinterpret_cast<Browser::InitFn>(loader.Find(*module, "InitSXP"));
  browser.run = reinterpret_cast<Browser::RunFn>(loader.Find(*module, "RunSXP"));
  browser.process = reinterpret_cast<Browser::ProcessFn>(loader.Find(*module, "ProcessSXP"));
  return browser;
}

// What the host itself shows behind the browser.
void DrawBackground() {
  engine_host::ClearScreen(0x18E3);  // a dark blue-grey
  const char* title = "Tarnwell engine";
  ShowString((RealLx - GetRLCStrWidth(title, &BigYellowFont)) / 2, RealLy / 2 - 20, title,
             &BigYellowFont);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto run = platform::display::TakeRunOptions(args);
  if (!run) return Usage(run.error());
  Options options{std::move(*run), std::nullopt, {}};
  std::error_code error;
  for (std::filesystem::path* file : {&options.run.screenshot, &options.run.screenshots}) {
    if (!file->empty()) *file = std::filesystem::absolute(*file, error);
  }
  const std::filesystem::path started_in = std::filesystem::current_path(error);
  const std::filesystem::path game =
      host::GameFolderFor(platform::process::OwnFolder(), started_in);
  if (game != started_in) std::filesystem::current_path(game, error);
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--open" || args[i] == "--click") && i + 1 >= args.size()) {
      return Usage(args[i] + " needs a value");
    }
    if (args[i] == "--open") {
      options.open = args[++i];
    } else if (args[i] == "--click") {
      auto click = ParseClick(args[++i]);
      if (!click) return Usage("--click needs X,Y@FRAME, not \"" + args[i] + "\"");
      options.clicks.push_back(*click);
    } else {
      return Usage("unknown argument \"" + args[i] + "\"");
    }
  }

  auto window = platform::display::OpenWindow(
      {"Tarnwell engine", engine::kScreenWidth, engine::kScreenHeight});
  if (!window) {
    std::fprintf(stderr, "engine: %s\n", window.error().c_str());
    return 1;
  }
  auto registration =
      platform::windows::WindowRegistration::Register("Olm_KERNEL", "Tarnwell engine");
  if (!registration) std::fprintf(stderr, "engine: %s\n", registration.error().c_str());
  // The screen already exists, cleared, at the default size: the library makes it when it loads.
  engine_host::AttachWindow(window->get());

  platform::dynlib::Loader& loader = platform::dynlib::HostLoader();
  Browser browser = LoadBrowser(loader);
  if (browser.init) browser.init();
  if (options.open && browser.run) {
    std::vector<char> request(options.open->begin(), options.open->end());
    request.push_back('\0');
    browser.run(0, request.data(), 0, 0, RealLx - 1, RealLy - 1);
  }

  DialogsSystem host_dialogs;
  platform::display::FrameLoop loop(std::move(options.run));
  const bool paced = !loop.options().frames;
  // The screen is converted into this frame, which the window then keeps; it hands back the
  // frame it kept before, for the next conversion.
  platform::display::Framebuffer frame;
  while (loop.Running() && !engine_host::QuitRequested()) {
    loop.BeginFrame(**window);
    // The window is read here, not by the host library: this program's copy of the display
    // layer is the one that turns SIGTERM into a Quit of the window (the library has its own
    // copy, which never hears of it), so a session's end or a kill reaches the loop.
    while (auto event = (*window)->PollEvent()) engine_host::InjectEvent(*event);
    for (const ScriptedClick& click : options.clicks) {
      if (click.frame == loop.frame()) engine_host::InjectClick(click.x, click.y);
    }
    ProcessWindowMessages();
    DrawBackground();
    host_dialogs.ProcessDialogs();
    if (browser.process) browser.process(0, &host_dialogs);
    g_SetWindParam(0, 0, RealLx - 1, RealLy - 1);
    engine_host::ScreenFrame(&frame);
    frame = (*window)->Present(std::move(frame));
    if (auto saved = loop.EndFrame((*window)->last_presented()); !saved) {
      std::fprintf(stderr, "engine: %s\n", saved.error().c_str());
    }
    engine_host::EndFrame();
    if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  int status = 0;
  if (auto saved = loop.Finish((*window)->last_presented()); !saved) {
    std::fprintf(stderr, "engine: %s\n", saved.error().c_str());
    status = 1;
  }
  host_dialogs.CloseDialogs();
  if (browser.module) loader.Free(browser.module);
  engine_host::AttachWindow(nullptr);
  return status;
}
