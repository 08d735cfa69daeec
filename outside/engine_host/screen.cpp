// The RGB565 screen, the clip window and the drawing primitives every widget uses.
// glibc 2.36's header spells bool as C does, which clang's C++ does not take.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "outside/engine_host/internal.h"

// These globals have constant initial values, set before any dynamic initialiser runs, so they
// cannot undo the ResetScreen call made at load.
ENGINE_HOST_API int RealLx = 0;
ENGINE_HOST_API int RealLy = 0;
// Length of a screen row in bytes, two per pixel, whereas RealLx counts pixels.
ENGINE_HOST_API int ScrWidth = 0;
// Points into the pages held by State::screen. ResetScreen replaces those, so a copy of this
// pointer must not be kept across that call.
ENGINE_HOST_API std::uint16_t* ScreenPtr = nullptr;
ENGINE_HOST_API int CurPalette = 0;

namespace engine_host {
namespace internal {

// Built on the first call, so initialisers that run at load can use it in whatever order they
// come.
State& GetState() {
  static auto* state = new State;
  return *state;
}

std::uint32_t Xrgb(std::uint16_t c) {
  // Widen each component so that full intensity stays full (31 -> 255, 63 -> 255).
  const std::uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
  // The top bits are repeated at the bottom: a 5-bit 16 becomes 128 + 4 = 132. Rgb565 drops those
  // low bits again, so converting there and back gives the same colour.
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Both ends of the window are inclusive. g_SetWindParam keeps the window within the screen, so a
// true result also means that the ScreenPtr index is in range; an empty window makes this false
// everywhere.
bool Visible(int x, int y) {
  const State& s = GetState();
  return x >= s.clip_x0 && x <= s.clip_x1 && y >= s.clip_y0 && y <= s.clip_y1;
}

void PutPixel(int x, int y, std::uint16_t colour) {
  if (Visible(x, y)) ScreenPtr[static_cast<size_t>(y) * RealLx + x] = colour;
}

void BlendPixel(int x, int y, std::uint16_t colour, std::uint8_t coverage) {
  if (!Visible(x, y)) return;
  Blend(ScreenPtr[static_cast<size_t>(y) * RealLx + x], colour, coverage);
}

// Mixes in 8 bits per component, then narrows. Coverage 0 leaves the pixel as it was; full
// coverage skips the arithmetic.
void Blend(std::uint16_t& under, std::uint16_t colour, std::uint8_t coverage) {
  if (coverage == 255) {
    under = colour;
    return;
  }
  const std::uint32_t a = Xrgb(under), b = Xrgb(colour);
  auto mix = [coverage](std::uint32_t p, std::uint32_t q, int shift) {
    std::uint32_t u = (p >> shift) & 0xFF, v = (q >> shift) & 0xFF;
    // Adding 127 rounds to the nearest value instead of down: 0 under 255 at coverage 128 gives
    // 32767 / 255 = 128.
    return ((u * (255 - coverage) + v * coverage + 127) / 255) << shift;
  };
  under = Rgb565(mix(a, b, 16) | mix(a, b, 8) | mix(a, b, 0));
}

// Both corners are part of the rectangle. If it lies outside the clip window, or its ends are
// reversed, a start exceeds its end after clipping and nothing is drawn.
void FillRect(int x0, int y0, int x1, int y1, std::uint16_t colour) {
  const State& s = GetState();
  x0 = std::max(x0, s.clip_x0);
  y0 = std::max(y0, s.clip_y0);
  x1 = std::min(x1, s.clip_x1);
  y1 = std::min(y1, s.clip_y1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) ScreenPtr[static_cast<size_t>(y) * RealLx + x] = colour;
  }
}

// Each side is clipped on its own, so a side outside the window disappears instead of moving to
// the window's border.
void FrameRect(int x0, int y0, int x1, int y1, std::uint16_t colour) {
  FillRect(x0, y0, x1, y0, colour);
  FillRect(x0, y1, x1, y1, colour);
  FillRect(x0, y0, x0, y1, colour);
  FillRect(x1, y0, x1, y1, colour);
}

void DrawLine(int xa, int ya, int xb, int yb, std::uint16_t colour) {
  // The line is first cut to the clip window (Liang-Barsky), so far-away ends cost nothing.
  const State& s = GetState();
  // The kept part of the line, as fractions of the way from a to b.
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(xb) - xa, dy = static_cast<double>(yb) - ya;
  // Handles one border: the points at t with t * p <= q are inside. A negative p means the line
  // enters there and raises t0, a positive p means it leaves and lowers t1, and zero means it runs
  // parallel. From x = -10 to 30 with the left border at 0, p = -40 and q = -10, so t0 = 0.25 and
  // the start moves to x = 0.
  auto cut = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!cut(-dx, xa - s.clip_x0) || !cut(dx, s.clip_x1 - xa) || !cut(-dy, ya - s.clip_y0) ||
      !cut(dy, s.clip_y1 - ya)) {
    return;
  }
  // Stepping starts afresh from the rounded cut ends, so a cut line may differ by a pixel from the
  // same line drawn whole.
  int x = static_cast<int>(std::lround(xa + t0 * dx)),
      y = static_cast<int>(std::lround(ya + t0 * dy));
  const int x_end = static_cast<int>(std::lround(xa + t1 * dx));
  const int y_end = static_cast<int>(std::lround(ya + t1 * dy));
  const int step_x = x < x_end ? 1 : -1, step_y = y < y_end ? 1 : -1;
  const int width = std::abs(x_end - x), height = -std::abs(y_end - y);
  // Bresenham's error term, with height held negative. From (0,0) to (4,2) it starts at 4 - 2 = 2,
  // and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
  int error = width + height;
  while (true) {
    PutPixel(x, y, colour);
    if (x == x_end && y == y_end) break;
    // Taken before either step changes the error, so both tests judge the same value and may both
    // pass, which makes a diagonal step.
    const int twice = 2 * error;
    if (twice >= height) {
      error += height;
      x += step_x;
    }
    if (twice <= width) {
      error += width;
      y += step_y;
    }
  }
}

// Cube entries count blue fastest, in levels 51 apart: index 100 has levels 2, 4, 4, so 102, 204,
// 204 before narrowing. The 40 greys run from 0 at index 216 to 255 at index 255.
std::uint16_t PaletteColour(std::uint8_t index) {
  if (index < 216) {
    const std::uint32_t r = index / 36, g = (index / 6) % 6, b = index % 6;
    return Rgb565((r * 51) << 16 | (g * 51) << 8 | b * 51);
  }
  const std::uint32_t grey = (index - 216) * 255 / 39;
  return Rgb565(grey << 16 | grey << 8 | grey);
}

}  // namespace internal

void ResetScreen(int width, int height) {
  internal::State& s = internal::GetState();
  width = std::clamp(width, 1, 8192);
  height = std::clamp(height, 1, 8192);
  s.screen = internal::ScreenPages(static_cast<size_t>(width) * height);
  RealLx = width;
  RealLy = height;
  ScrWidth = width * 2;
  ScreenPtr = s.screen.get();
  // Must follow the new RealLx and RealLy, because g_SetWindParam limits the window by them.
  g_SetWindParam(0, 0, width - 1, height - 1);
}

void ClearScreen(std::uint16_t colour) {
  internal::State& s = internal::GetState();
  std::fill(s.screen.get(), s.screen.get() + s.screen.size(), colour);
}

platform::display::Framebuffer ScreenFrame() {
  platform::display::Framebuffer frame;
  ScreenFrame(&frame);
  return frame;
}

namespace {

// Forced inlining compiles the loop separately inside each caller, with that caller's instruction
// set. The __restrict promise that input and output do not overlap helps the compiler vectorise
// it.
[[gnu::always_inline]] inline void WidenLoop(const std::uint16_t* __restrict in,
                                             std::uint32_t* __restrict out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = internal::Xrgb(in[i]);
}

// May run only where the processor has AVX2; Widen chooses it after checking.
[[gnu::target("avx2")]] void WidenAvx2(const std::uint16_t* in, std::uint32_t* out, size_t count) {
  WidenLoop(in, out, count);
}

void WidenBaseline(const std::uint16_t* in, std::uint32_t* out, size_t count) {
  WidenLoop(in, out, count);
}

// Every frame widens the whole screen, so the loop gets the widest vectors the processor has.
// The loader has already asked the processor what it has; asking again when the library loads
// (as compiler-chosen clones do) costs microseconds a question in a virtual machine.
void Widen(const std::uint16_t* in, std::uint32_t* out, size_t count) {
  static const bool avx2 = CPU_FEATURE_ACTIVE(AVX2);
  (avx2 ? WidenAvx2 : WidenBaseline)(in, out, count);
}

}  // namespace

void ScreenFrame(platform::display::Framebuffer* frame) {
  // A new buffer is needed only when the size differs. Its initial contents do not matter, since
  // the whole picture is written below.
  if (frame->width() != RealLx || frame->height() != RealLy) {
    *frame = platform::display::Framebuffer::ForOverwrite(RealLx, RealLy);
  }
  auto pixels = frame->pixels();
  // The count comes from the frame, so its size has to match the screen's by now.
  Widen(ScreenPtr, pixels.data(), pixels.size());
}

namespace {
// The screen exists before anyone calls in, at the default size.
[[maybe_unused]] const bool screen_made = (ResetScreen(), true);
}  // namespace

}  // namespace engine_host

// Null pointers are skipped, so a caller can ask for just some of the edges.
ENGINE_HOST_API void g_GetWindParam(int* x0, int* y0, int* x1, int* y1) {
  const auto& s = engine_host::internal::GetState();
  if (x0) *x0 = s.clip_x0;
  if (y0) *y0 = s.clip_y0;
  if (x1) *x1 = s.clip_x1;
  if (y1) *y1 = s.clip_y1;
}

// Limits the window to the screen, which the drawing functions rely on when they index ScreenPtr.
// On a screen 800 wide, -5 and 900 become 0 and 799, while a window starting at 900 ends at 799
// and is empty.
ENGINE_HOST_API void g_SetWindParam(int x0, int y0, int x1, int y1) {
  auto& s = engine_host::internal::GetState();
  s.clip_x0 = std::max(x0, 0);
  s.clip_y0 = std::max(y0, 0);
  s.clip_x1 = std::min(x1, RealLx - 1);
  s.clip_y1 = std::min(y1, RealLy - 1);
}

// Copies pixels as they are, with no transparent colour. No source height is passed, so the caller
// must supply every row down to source_y + height - 1 that falls in the clip window.
ENGINE_HOST_API void ShowRGBBuff(const std::uint16_t* pixels, int source_x, int source_y, int width,
                                 int height, int source_width, int x, int y) {
  if (!pixels || width <= 0 || height <= 0 || source_width <= 0) return;
  for (int row = 0; row < height; ++row) {
    const long source_row = static_cast<long>(source_y) + row;
    if (source_row < 0) continue;
    for (int column = 0; column < width; ++column) {
      const long source_column = static_cast<long>(source_x) + column;
      // Without this, a column outside the source would read a neighbouring row: column -1 is the
      // last pixel of the row above.
      if (source_column < 0 || source_column >= source_width) continue;
      if (!engine_host::internal::Visible(x + column, y + row)) continue;
      engine_host::internal::PutPixel(x + column, y + row,
                                      pixels[source_row * source_width + source_column]);
    }
  }
}
