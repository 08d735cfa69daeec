// The peer of the start-up races: a program that opens a headless window of the engine's size,
// shows one frame and ends, through the same display layer and frame loop as our programs.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = platform::display::TakeRunOptions(args);
  if (!options) {
    std::fprintf(stderr, "trivial_frame: %s\n", options.error().c_str());
    return 1;
  }
  auto window = platform::display::OpenWindow({"trivial", 1024, 768});
  if (!window) {
    std::fprintf(stderr, "trivial_frame: %s\n", window.error().c_str());
    return 1;
  }
  platform::display::FrameLoop loop(std::move(*options));
  platform::display::Framebuffer frame(1024, 768);
  while (loop.Running()) {
    loop.BeginFrame(**window);
    frame.Fill(platform::display::Rgb(0, 0, 64));
    (*window)->Present(frame);
    (void)loop.EndFrame(frame);
  }
  return loop.Finish(frame) ? 0 : 1;
}
