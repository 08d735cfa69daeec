// UiColor and UiFont: the installer's text, drawn from a 256 x 256 glyph atlas that each font
// renders once, when it is created; afterwards every character is one rectangle blit.
//
// Characters are bytes of the ANSI code page that the font character set selects
// (g_FontCharset); codes below 32 take no room and draw nothing. A font that could not be
// created draws nothing and measures every text as 0 pixels wide.
//
// UI thread only (the install worker redraws only while the UI thread waits).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "installer/toolkit/glyph_rasterizer.h"
#include "installer/toolkit/tga_image.h"

namespace installer::toolkit {

// The Windows character set every UiFont::Create uses: 238 (East European) until the language
// page sets it from its strings.
extern std::uint32_t g_FontCharset;

// A colour as four floats in 0..1.
struct UiColor {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 0;

  UiColor() = default;
  UiColor(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}
  // Each byte / 256, so 255 becomes 0.99609375.
  static UiColor FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
};

// One wrapped line: its x offset within the box (always 0: text is left-aligned) and its
// number of characters, trailing separators included.
struct UiLine {
  int x = 0;
  int count = 0;

  bool operator==(const UiLine&) const = default;
};

// One glyph of the atlas: x, y (the atlas row of the glyph's bottom line, counted from the
// atlas's bottom row), width, height.
using UiGlyph = UiRect;

class UiFont {
 public:
  static constexpr int kAtlasSize = 256;

  UiFont() = default;

  // Opens `face` at `points` (at 96 dots per inch) through the system renderer and builds the
  // atlas; false when the font cannot be opened (the glyph table then stays zero).
  bool Create(std::string_view face, int points, const UiColor& color, bool bold);
  // Builds the atlas from `rasterizer`.
  void CreateFrom(GlyphRasterizer& rasterizer, const UiColor& color);

  // Draws `text` with the top of its line at y, through g_Screen.
  void DrawString(int x, int y, std::string_view text);
  // Width in pixels of the first `count` characters of `text`.
  int StringWidth(std::string_view text, std::size_t count) const;
  int StringWidth(std::string_view text) const { return StringWidth(text, text.size()); }
  // Appends the lines that `text` wraps into within `box`.
  void WrapLines(const UiRect& box, std::string_view text, std::vector<UiLine>& lines) const;

  int line_height() const { return line_height_; }
  const UiGlyph& glyph(std::uint8_t code) const { return glyphs_[code - 32]; }
  TgaImage& atlas() { return atlas_; }

 private:
  TgaImage atlas_;
  int line_height_ = 0;
  std::array<UiGlyph, 256> glyphs_{};  // indexed by code - 32; 224..255 stay zero
};

}  // namespace installer::toolkit
