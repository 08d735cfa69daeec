// Glyph rasterising for every toolkit that draws text, with FreeType from the DejaVu fonts that
// the build installs (fonts-dejavu-core).
//
// A Font is one face at one pixel size. Glyphs are 8-bit coverage bitmaps with whole-pixel
// metrics, so layouts are exact and repeatable: the same text gives the same pixels on every
// run on a machine. Tests that must know widths in advance use Face::Mono: every glyph of it
// has the same advance (about 0.6 of the pixel size; GetGlyph('M').advance gives it), so a
// text of n characters measures exactly n advances.
//
// Texts are code points (std::u32string); DecodeUtf8 and FromLatin1 turn byte texts into them.
// Each toolkit blends coverage into its own pixel format through Render; Draw does it for
// display::Framebuffer.
//
// A Font belongs to one thread at a time (it caches glyphs). Errors are Result values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/result.h"
#include "platform/wrapping.h"

namespace platform::text {

namespace fs = std::filesystem;

enum class Face {
  Sans,      // DejaVuSans.ttf
  SansBold,  // DejaVuSans-Bold.ttf
  Mono,      // DejaVuSansMono.ttf: one advance for every glyph
  MonoBold,  // DejaVuSansMono-Bold.ttf
  Serif,     // DejaVuSerif.ttf
};

// The folder the DejaVu files come from: CASTELLAN_FONT_DIR when set, else the Debian folder
// "/usr/share/fonts/truetype/dejavu".
fs::path FontFolder();

struct Glyph {
  int width = 0;                       // bitmap columns
  int height = 0;                      // bitmap rows
  int left = 0;                        // from the pen position right to the bitmap's first column
  int top = 0;                         // from the baseline up to the bitmap's first row
  int advance = 0;                     // pen movement to the next glyph, whole pixels
  std::vector<std::uint8_t> coverage;  // width × height, rows top down, 0 (none) to 255 (full)
};

class Font {
 public:
  // One of the DejaVu faces; `pixel_size` is the em height in pixels (1 to 1000).
  static Result<Font> Open(Face face, int pixel_size);
  // Any font file FreeType reads.
  static Result<Font> OpenFile(const fs::path& path, int pixel_size);

  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font();

  int pixel_size() const;
  int ascent() const;       // pixels from the baseline up to the top of the tallest glyph
  int descent() const;      // pixels from the baseline down (positive)
  int line_height() const;  // distance between the baselines of two lines

  // The glyph of `c`; a code point the face lacks gives its "missing" glyph (a box).
  const Glyph& GetGlyph(char32_t c);
  // The sum of the advances.
  int Measure(std::u32string_view text);

  // Calls plot(x, y, coverage) for every pixel with coverage above 0 of `text` laid out on one
  // line whose top is `top` (the baseline is top + ascent()) starting at pen position `x`.
  // Returns the pen position after the last glyph.
  template <class Plot>
  int Render(std::u32string_view text, int x, int top, Plot&& plot) {
    // Positions may be anything a caller was given: they wrap rather than overflow.
    const int baseline = WrapAdd(top, ascent());
    for (char32_t c : text) {
      const Glyph& glyph = GetGlyph(c);
      const int left = WrapAdd(x, glyph.left), glyph_top = WrapSub(baseline, glyph.top);
      for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
          std::uint8_t coverage = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
          if (coverage) plot(WrapAdd(left, column), WrapAdd(glyph_top, row), coverage);
        }
      }
      x = WrapAdd(x, glyph.advance);
    }
    return x;
  }

  // Render into a framebuffer, blending `color` by coverage; pixels outside are skipped.
  int Draw(display::Framebuffer& frame, int x, int top, std::u32string_view text,
           display::Pixel color);

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// UTF-8 to code points; each byte of a bad sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
// Each byte is its own code point (ISO 8859-1).
std::u32string FromLatin1(std::string_view text);

// `color` laid over `under` with coverage 0..255.
display::Pixel Blend(display::Pixel under, display::Pixel color, std::uint8_t coverage);

}  // namespace platform::text
