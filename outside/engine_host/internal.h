// The engine host's state and drawing helpers, shared by its source files only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "outside/engine_host/engine_host.h"
#include "outside/engine_host/gp_format.h"
#include "outside/engine_host/screen_pages.h"
#include "platform/wrapping.h"

namespace engine_host::internal {

struct Input {
  int mouse_x = 0;
  int mouse_y = 0;
  bool click = false;  // a left press not yet taken by a widget
  int click_x = 0;
  int click_y = 0;
  int wheel = 0;          // wheel steps not yet taken
  std::vector<int> keys;  // key presses not yet taken
  std::string typed;      // typed text (UTF-8) not yet taken
  bool quit = false;
};

struct State {
  ScreenPages screen;
  int clip_x0 = 0, clip_y0 = 0, clip_x1 = -1, clip_y1 = -1;
  platform::display::Window* window = nullptr;
  std::deque<platform::display::Event> injected;
  Input input;
  int cursor = 0;
  std::vector<std::string> recfiles;
  std::vector<std::string> ex_comms;
  std::vector<std::string> preloads;
};

// Immortal: libraries may draw or free widgets while the process ends.
State& GetState();

// ---- pixels

constexpr std::uint16_t Rgb565(std::uint32_t xrgb) {
  return static_cast<std::uint16_t>(((xrgb >> 8) & 0xF800) | ((xrgb >> 5) & 0x07E0) |
                                    ((xrgb >> 3) & 0x001F));
}
std::uint32_t Xrgb(std::uint16_t rgb565);

// Inside the clip window (and so on the screen).
bool Visible(int x, int y);
// Page coordinates may be anything: the last pixel of something `size` long from `first`, the
// first pixel of something `size` long that ends on `last`, and the size from `first` to
// `last`, wrap at 32 bits rather than overflow.
inline int LastPixel(int first, int size) {
  return platform::WrapSub(platform::WrapAdd(first, size), 1);
}
inline int FirstPixel(int last, int size) {
  return platform::WrapAdd(platform::WrapSub(last, size), 1);
}
inline int Span(int first, int last) {
  return platform::WrapAdd(platform::WrapSub(last, first), 1);
}

void PutPixel(int x, int y, std::uint16_t colour);
void BlendPixel(int x, int y, std::uint16_t colour, std::uint8_t coverage);
// The same into a pixel known to be inside the clip window.
void Blend(std::uint16_t& under, std::uint16_t colour, std::uint8_t coverage);
void FillRect(int x0, int y0, int x1, int y1, std::uint16_t colour);
void FrameRect(int x0, int y0, int x1, int y1, std::uint16_t colour);
void DrawLine(int xa, int ya, int xb, int yb, std::uint16_t colour);

// The 256-colour palette of canvases (a 6×6×6 colour cube, then greys).
std::uint16_t PaletteColour(std::uint8_t index);

// ---- text

// Decodes the one character at `text`: its code point and byte count (0 at the NUL).
char32_t NextChar(const char* text, int* length);
int CharWidth(RLCFont* font);
int FontHeight(RLCFont* font);
int TextWidth(RLCFont* font, std::string_view text);
// Draws with the font's colour (or `colour` when given) and shadow; returns the pen after it.
int DrawText(RLCFont* font, int x, int y, std::string_view text);

// ---- sprites

using gp::Frame;
const Frame* FindFrame(int package, int frame);
// Draws `frame` stretched to width × height by repeating its middle column and row.
void DrawFrameStretched(const Frame& frame, int x, int y, int width, int height);
void DrawFrame(const Frame& frame, int x, int y);

// A copy of `text` ("" for null) from malloc; the widgets free their copies with std::free.
char* CopyText(const char* text);

// Colours of what the host draws without sprites.
inline constexpr std::uint16_t kPanel = Rgb565(0x3A3F4A);
inline constexpr std::uint16_t kPanelHot = Rgb565(0x4F5666);
inline constexpr std::uint16_t kEdge = Rgb565(0x9AA3B5);
inline constexpr std::uint16_t kField = Rgb565(0x101418);
inline constexpr std::uint16_t kMark = Rgb565(0xFFD040);
inline constexpr std::uint16_t kDisabled = Rgb565(0x707070);
inline constexpr std::uint16_t kTableRow = Rgb565(0xE8E0CC);  // light parchment behind table rows

}  // namespace engine_host::internal
