// The host's screen and its drawing primitives.
#include <algorithm>

#include "outside/qelt_host/internal.h"

namespace qelt_host::internal {
namespace {

// Fills, outlines, dimming and picture copies all end in ForEachPixel, which hands the old pixel
// to a paint function, then masks and stores what comes back. The screen is one Canvas laid over
// the pixels of one framebuffer, both made on first use, so whatever is drawn through ScreenCanvas
// shows in ScreenFrame. SetClip moves the window that later screen drawing is held to, until the
// next SetClip or ResetScreen. The overloads without a canvas forward to those that take one.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over) {
  std::uint32_t alpha = over >> 24;
  if (alpha == 0xFF) return over;
  std::uint32_t result = std::max(under >> 24, alpha) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    std::uint32_t a = (under >> shift) & 0xFF;
    std::uint32_t b = (over >> shift) & 0xFF;
    // The two weights add up to 255, so a channel cannot overflow into its neighbour: 100 under
    // 200 at alpha 128 gives (100 * 127 + 200 * 128) / 255 = 150.
    result |= ((a * (255 - alpha) + b * alpha) / 255) << shift;
  }
  return result;
}

// Calls `paint(pixel, column, row)` for every pixel of the rectangle inside the clip window,
// with the pixel's position inside the rectangle.
template <class Paint>
void ForEachPixel(Canvas& canvas, int x, int y, int width, int height, Paint paint) {
  // A rectangle wholly outside the window, or with no width or height, gives empty loops.
  int left = std::max(x, canvas.clip_left);
  int top = std::max(y, canvas.clip_top);
  int right = std::min(x + width, canvas.clip_right);
  int bottom = std::min(y + height, canvas.clip_bottom);
  for (int row = top; row < bottom; ++row)
    for (int column = left; column < right; ++column) {
      std::uint32_t& pixel = canvas.pixels[row * canvas.width + column];
      // Positions count from the unclipped corner, so a picture drawn at x = -10 starts with its
      // own column 10.
      pixel = paint(pixel, column - x, row - y) & canvas.stored_mask;
    }
}

}  // namespace

platform::display::Framebuffer& ScreenFrame() {
  // Never deleted, so references stay valid while other statics are destroyed at exit.
  static auto* frame = new platform::display::Framebuffer(kScreenWidth, kScreenHeight);
  return *frame;
}

Canvas& ScreenCanvas() {
  static Canvas canvas{ScreenFrame().pixels().data(),
                       kScreenWidth,
                       kScreenHeight,
                       0,
                       0,
                       kScreenWidth,
                       kScreenHeight,
                       0x00FFFFFF};
  return canvas;
}

void SetClip(int x, int y, int width, int height) {
  Canvas& screen = ScreenCanvas();
  screen.clip_left = std::clamp(x, 0, kScreenWidth);
  screen.clip_top = std::clamp(y, 0, kScreenHeight);
  // Clamped from the left edge up, so a negative width gives an empty window, not an inverted one.
  screen.clip_right = std::clamp(x + width, screen.clip_left, kScreenWidth);
  screen.clip_bottom = std::clamp(y + height, screen.clip_top, kScreenHeight);
}

void ResetScreen() {
  ScreenFrame().Fill(0);
  SetClip(0, 0, kScreenWidth, kScreenHeight);
}

void Fill(Canvas& canvas, int x, int y, int width, int height, std::uint32_t colour) {
  ForEachPixel(canvas, x, y, width, height,
               [colour](std::uint32_t pixel, int, int) { return Blend(pixel, colour); });
}

void Outline(Canvas& canvas, int x, int y, int width, int height, std::uint32_t colour) {
  Fill(canvas, x, y, width, 1, colour);
  Fill(canvas, x, y + height - 1, width, 1, colour);
  // The sides skip the corner rows, which would otherwise blend a translucent colour twice.
  Fill(canvas, x, y + 1, 1, height - 2, colour);
  Fill(canvas, x + width - 1, y + 1, 1, height - 2, colour);
}

void Fill(int x, int y, int width, int height, std::uint32_t colour) {
  Fill(ScreenCanvas(), x, y, width, height, colour);
}

void Outline(int x, int y, int width, int height, std::uint32_t colour) {
  Outline(ScreenCanvas(), x, y, width, height, colour);
}

void Dim(int x, int y, int width, int height) {
  // The shift pushes each channel's low bit into the channel below, and the mask removes it:
  // 0xFF8040 becomes 0x7F4020.
  ForEachPixel(ScreenCanvas(), x, y, width, height,
               [](std::uint32_t pixel, int, int) { return (pixel >> 1) & 0x7F7F7F; });
}

void Blit(const std::uint32_t* pixels, int width, int height, int x, int y) {
  ForEachPixel(ScreenCanvas(), x, y, width, height,
               [pixels, width](std::uint32_t pixel, int column, int row) {
                 std::uint32_t source = pixels[row * width + column];
                 return source >> 24 ? Blend(pixel, source) : pixel;
               });
}

void DrawText(const RLCFont& font, int x, int y, std::string_view text) {
  DrawText(ScreenCanvas(), font.pixel_size, font.colour, x, y, text);
}

}  // namespace qelt_host::internal
