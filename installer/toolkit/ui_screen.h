// UiScreen and the page list: the screen object the installer draws through, and the globals
// that hold it, the wizard pages, the current page, the page area and the mouse position.
//
// Everything is drawn into one 24-bit back buffer the size of the page area, which Present
// copies to the window in one step. The concrete screen is BackBufferScreen
// (back_buffer_screen.h); widgets and fonts only see this interface through g_Screen.
//
// No lock: the UI thread draws and presents, and the install worker may redraw only while the
// UI thread does not (the application hands its redraws to the UI thread).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "installer/toolkit/tga_image.h"

namespace platform::display {
class Window;
}

namespace installer::toolkit {

class UiPage;

// The window handle of the screen: the window it presents to and the size of its client area.
struct UiWindow {
  platform::display::Window* window = nullptr;
  int width = 0;
  int height = 0;
};

class UiScreen {
 public:
  virtual ~UiScreen() = default;

  // Takes the window: the viewport becomes its client area, the logos are read. Always 0.
  virtual int Init(const UiWindow& window) = 0;
  // Called once per idle pass; does nothing.
  virtual void Idle() = 0;
  // Blends the part `source` (bottom-up y, as in a glyph table) of `image` at (x, y) inside the
  // clip rectangle; nothing at alpha 0.
  virtual void DrawImagePart(TgaImage& image, int x, int y, const UiRect& source, float alpha) = 0;
  // Blends the whole of `image` at (x, y) inside the clip rectangle; nothing at alpha 0.
  virtual void DrawImage(TgaImage& image, int x, int y, float alpha) = 0;
  // The only part of the back buffer that drawing may change; nullopt: the whole back buffer.
  virtual void SetClip(std::optional<UiRect> rect) = 0;
  // Copies the back buffer (and the logos) to the window.
  virtual void Present() = 0;
  // Sizes the back buffer to the rectangle (cleared to black) and shows it there. Always 0.
  virtual int SetViewport(const UiRect& rect) = 0;
};

// The screen every widget draws through; set by InitScreen.
extern UiScreen* g_Screen;
// The wizard pages in drawing order; the list does not own them.
extern std::vector<UiPage*> g_Pages;
// The page that receives the window's mouse and key events.
extern UiPage* g_CurrentPage;
// The rectangle of the window that shows the pages (the 550 x 440 panel).
extern UiRect g_PageArea;
// The position of the mouse event being delivered, relative to g_PageArea's top-left corner.
extern int g_MouseX;
extern int g_MouseY;

// Points g_Screen at the program's screen, initialises it on `window`, resets the clip and
// builds every page of g_Pages in order.
void InitScreen(const UiWindow& window);

// Every active page of g_Pages draws itself, in order, then the screen presents.
void RedrawPages();

}  // namespace installer::toolkit
