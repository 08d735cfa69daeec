// The engine host stand-in's own interface, for the engine program and for tests: what the host
// services of host/engine.h draw into, where their input comes from, and what the recorders
// saw. Everything here runs on the host's one thread.
#pragma once

#include <string>
#include <vector>

#include "host/engine.h"
#include "platform/display.h"

namespace engine_host {

// Makes a black screen of width × height (RealLx, RealLy, ScrWidth, ScreenPtr) and resets the
// clip window to the whole of it. The screen exists from the start at the default size.
ENGINE_HOST_API void ResetScreen(int width = engine::kScreenWidth,
                                 int height = engine::kScreenHeight);
// Fills the whole screen with one RGB565 colour, ignoring the clip window.
ENGINE_HOST_API void ClearScreen(std::uint16_t colour);
// The screen as an XRGB picture (each 5- or 6-bit component widened to 8 bits).
ENGINE_HOST_API platform::display::Framebuffer ScreenFrame();
// The same into `frame`, which keeps its pixels' memory when it already has the screen's size:
// what a frame loop calls every frame.
ENGINE_HOST_API void ScreenFrame(platform::display::Framebuffer* frame);

// The window whose input ProcessWindowMessages reads (null: injected input only). The window
// must outlive the attachment.
ENGINE_HOST_API void AttachWindow(platform::display::Window* window);
// Queues input as if it came from the window; ProcessWindowMessages reads it.
ENGINE_HOST_API void InjectEvent(const platform::display::Event& event);
// A left click (move, press, release) at (x, y).
ENGINE_HOST_API void InjectClick(int x, int y);
// Ends a frame: a click, wheel turn or key that no dialog set took is dropped.
ENGINE_HOST_API void EndFrame();
// True once the window was closed.
ENGINE_HOST_API bool QuitRequested();

// Recorders.
ENGINE_HOST_API int Cursor();                               // the last SetCurPtr shape
ENGINE_HOST_API std::vector<std::string> PlayedRecfiles();  // PlayRecfile names, in order
ENGINE_HOST_API std::vector<std::string> ExComms();         // SetExComm blocks, in order
ENGINE_HOST_API std::vector<std::string>
PreloadRequests();                                      // latest PreLoadGPImage names, in order
ENGINE_HOST_API std::vector<std::string> Assertions();  // SmartAssert reports
ENGINE_HOST_API void ClearRecords();
ENGINE_HOST_API long LiveBlocks();  // host-heap blocks not yet freed
ENGINE_HOST_API long OpenFiles();   // R-files not yet closed

}  // namespace engine_host
