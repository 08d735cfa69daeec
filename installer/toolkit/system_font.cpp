// The system's glyph rasterizer: DejaVu faces through platform/text standing in for the
// Windows fonts the installer names ("Arial", "Verdana", "Times New Roman", "Courier New").
#include <array>
#include <string_view>

#include "installer/toolkit/font_charset.h"
#include "installer/toolkit/glyph_rasterizer.h"
#include "platform/text.h"

namespace installer::toolkit {
namespace {

bool Names(std::string_view face, std::string_view part) {
  return face.find(part) != std::string_view::npos;
}

platform::text::Face ChooseFace(std::string_view face, bool bold) {
  using platform::text::Face;
  if (Names(face, "Courier") || Names(face, "Mono") || Names(face, "Console")) {
    return bold ? Face::MonoBold : Face::Mono;
  }
  if (!Names(face, "Sans") &&
      (Names(face, "Times") || Names(face, "Serif") || Names(face, "Georgia"))) {
    return Face::Serif;  // no bold serif is installed
  }
  return bold ? Face::SansBold : Face::Sans;
}

class SystemRasterizer : public GlyphRasterizer {
 public:
  SystemRasterizer(platform::text::Font font, std::uint32_t charset)
      : font_(std::move(font)), characters_(CharsetCharacters(charset)) {}

  // A character's cell as a one-character text extent: its advance by the font's full height.
  GlyphExtent Measure(std::uint8_t code) override {
    return GlyphExtent{font_.GetGlyph(characters_[code]).advance, font_.ascent() + font_.descent()};
  }

  void Render(std::uint8_t code, int x, int y, CoverageSurface& surface) override {
    const char32_t character = characters_[code];
    font_.Render(std::u32string_view(&character, 1), x, y,
                 [&](int px, int py, std::uint8_t coverage) {
                   if (px < 0 || py < 0 || px >= surface.width || py >= surface.height) return;
                   std::uint8_t& pixel = surface.pixels[py * surface.width + px];
                   if (coverage > pixel) pixel = coverage;
                 });
  }

 private:
  platform::text::Font font_;
  std::array<char32_t, 256> characters_;
};

}  // namespace

std::unique_ptr<GlyphRasterizer> OpenSystemFont(std::string_view face, int pixel_height, bool bold,
                                                std::uint32_t charset) {
  auto font = platform::text::Font::Open(ChooseFace(face, bold), pixel_height);
  if (!font) return nullptr;
  return std::make_unique<SystemRasterizer>(std::move(*font), charset);
}

}  // namespace installer::toolkit
