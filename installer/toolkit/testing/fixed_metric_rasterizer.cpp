/*
 * Measures and fills character boxes from one width table and one height, so the ink matches the
 * cell reported to layout.
 */
#include "installer/toolkit/testing/fixed_metric_rasterizer.h"

namespace installer::toolkit::testing {

FixedMetricRasterizer::FixedMetricRasterizer(int width, int height) : height_(height) {
  widths_.fill(width);
}

GlyphExtent FixedMetricRasterizer::Measure(std::uint8_t code) {
  return GlyphExtent{widths_[code], height_};
}

void FixedMetricRasterizer::Render(std::uint8_t code, int x, int y, CoverageSurface& surface) {
  for (int row = y; row < y + height_; ++row) {
    for (int column = x; column < x + widths_[code]; ++column) {
      // Clipping is per pixel: a cell starting at x = -2 still draws from column 0.
      if (row >= 0 && row < surface.height && column >= 0 && column < surface.width) {
        surface.pixels[row * surface.width + column] = 255;
      }
    }
  }
}

}  // namespace installer::toolkit::testing
