// GlyphRasterizer: what a UiFont needs from a text renderer to build its glyph atlas once:
// the cell of each character and its coverage, white on black. The real one draws through
// platform/text; tests use FixedMetricRasterizer (tests/fixed_metric_rasterizer.h) so that
// layout does not depend on a font file.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace installer::toolkit {

// The cell a character takes: its advance and the height of its line, in pixels.
struct GlyphExtent {
  int width = 0;
  int height = 0;
};

// An 8-bit coverage surface, rows top-down, one byte per pixel (0 background, 255 full ink).
struct CoverageSurface {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

class GlyphRasterizer {
 public:
  virtual ~GlyphRasterizer() = default;
  // `code` is a byte of the font's ANSI code page, 32..255.
  virtual GlyphExtent Measure(std::uint8_t code) = 0;
  // Draws `code` with its cell's top-left corner at (x, y); ink outside the surface is dropped.
  virtual void Render(std::uint8_t code, int x, int y, CoverageSurface& surface) = 0;
};

// The system's renderer for `face` at `pixel_height` (the em height), bold or not, mapping
// bytes through the ANSI code page of the Windows character set `charset`. nullptr when no
// font can be opened.
std::unique_ptr<GlyphRasterizer> OpenSystemFont(std::string_view face, int pixel_height, bool bold,
                                                std::uint32_t charset);

}  // namespace installer::toolkit
