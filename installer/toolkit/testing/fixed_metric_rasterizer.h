// FixedMetricRasterizer: a GlyphRasterizer for tests whose every character is a solid box of a
// known size, so text layout and pixels can be checked without a font file. Test code only.
#pragma once

#include <array>

#include "installer/toolkit/glyph_rasterizer.h"

namespace installer::toolkit::testing {

class FixedMetricRasterizer : public GlyphRasterizer {
 public:
  // Every character `width` x `height` unless SetWidth says otherwise.
  FixedMetricRasterizer(int width, int height);

  void SetWidth(std::uint8_t code, int width) { widths_[code] = width; }

  GlyphExtent Measure(std::uint8_t code) override;
  // Fills the whole cell with full coverage.
  void Render(std::uint8_t code, int x, int y, CoverageSurface& surface) override;

 private:
  std::array<int, 256> widths_{};
  int height_;
};

}  // namespace installer::toolkit::testing
