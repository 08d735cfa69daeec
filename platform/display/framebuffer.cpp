/*
 * Keeps the pixel array in step with a size that is never negative, and fills all of it or a
 * clipped rectangle.
 */
#include <algorithm>

#include "platform/display.h"

namespace platform::display {

// The array is sized from the clamped members, so width_ and height_ must be declared before
// pixels_.
Framebuffer::Framebuffer(int width, int height, Pixel fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

Framebuffer Framebuffer::ForOverwrite(int width, int height) {
  Framebuffer frame;
  frame.width_ = std::max(width, 0);
  frame.height_ = std::max(height, 0);
  frame.pixels_.resize(static_cast<size_t>(frame.width_) * frame.height_);
  return frame;
}

void Framebuffer::Fill(Pixel p) {
  std::fill(pixels_.begin(), pixels_.end(), p);
}

void Framebuffer::FillRect(int x, int y, int width, int height, Pixel p) {
  // 64-bit ends: x + width may overflow int for rectangles that come from outside data.
  const long long x0 = std::max<long long>(x, 0);
  const long long y0 = std::max<long long>(y, 0);
  // On a frame 100 wide, x = -5 with width 10 fills columns 0 to 4.
  const long long x1 = std::min<long long>(static_cast<long long>(x) + width, width_);
  const long long y1 = std::min<long long>(static_cast<long long>(y) + height, height_);
  // Keeps std::fill from getting a reversed range; an empty height just skips the loop.
  if (x0 >= x1) return;
  for (long long row_y = y0; row_y < y1; ++row_y) {
    auto line = row(static_cast<int>(row_y));
    std::fill(line.begin() + x0, line.begin() + x1, p);
  }
}

}  // namespace platform::display
