// The stand-in host's own state and drawing helpers, shared by its source files only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/qelt.h"
#include "outside/qelt_host/qelt_host.h"

namespace qelt_host::internal {

struct State {
  std::vector<std::string> call_log;
  std::vector<DialogsSystem*> live_sets;  // creation order
  int frame = 0;
  bool quitting = false;
  int cd_volume = 80;
  std::function<void(int)> pass_hook;
  std::function<std::vector<Event>()> event_source;
  std::deque<Event> queued;
  std::vector<Event> pass_events;  // this pass's input, handed over by ProcessMessages
  int mouse_x = -1;
  int mouse_y = -1;
  std::function<void(const platform::display::Framebuffer&)> frame_sink;
};

State& GetState();
void Log(std::string line);
// The menu globals and the host's own options back to their start values.
void SetDefaultGlobals();

// ---- drawing: the screen (kScreenWidth x kScreenHeight, clipped to the RLC window) or a
// picture. Colours are 0xAARRGGBB: alpha below 0xFF blends; what is stored is 0x00RRGGBB on the
// screen and keeps the alpha it was drawn with in a picture.

struct Canvas {
  std::uint32_t* pixels;
  int width;
  int height;
  int clip_left = 0;  // clip rectangle, right and bottom exclusive
  int clip_top = 0;
  int clip_right = width;
  int clip_bottom = height;
  std::uint32_t stored_mask = 0xFFFFFFFF;  // the screen drops the alpha byte
};

Canvas& ScreenCanvas();
platform::display::Framebuffer& ScreenFrame();
void SetClip(int x, int y, int width, int height);
void ResetScreen();  // black, clip over the whole screen

void Fill(Canvas& canvas, int x, int y, int width, int height, std::uint32_t colour);
void Outline(Canvas& canvas, int x, int y, int width, int height, std::uint32_t colour);
void DrawText(Canvas& canvas, int pixel_size, std::uint32_t colour, int x, int y,
              std::string_view text);
int TextWidth(int pixel_size, std::string_view text);

// The same on the screen.
void Fill(int x, int y, int width, int height, std::uint32_t colour);
void Outline(int x, int y, int width, int height, std::uint32_t colour);
void Dim(int x, int y, int width, int height);  // halves the brightness: disabled widgets
// Copies a picture; pixels with alpha 0 are left out.
void Blit(const std::uint32_t* pixels, int width, int height, int x, int y);
void DrawText(const RLCFont& font, int x, int y, std::string_view text);

// ---- sprite packages (the host's own synthesized art)

int RegisterPackage(std::string_view name);  // the same id for the same name, whatever its case
const std::string& PackageName(int package);
struct FrameSize {
  int width;
  int height;
};
FrameSize SpriteSize(int package, int frame);
void DrawSprite(int package, int frame, int x, int y);
// Font packages carry a glyph size and a colour.
void FontStyle(int package, int& pixel_size, std::uint32_t& colour);
// Fills a picture for `path`: the .bmp file when it exists and reads, else the host's own art.
void LoadPicture(SQPicture& picture);
// An uncompressed 24- or 32-bit .bmp; false (picture untouched) for anything else.
bool ReadBmp(std::string_view bytes, SQPicture& picture);

std::string Hex(unsigned value);

}  // namespace qelt_host::internal
