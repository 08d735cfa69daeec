// Text on the host's screen and pictures: DejaVu Sans glyphs at the font's pixel size. The
// host's texts are 8-bit; each byte is its own character.
#include "platform/text.h"

#include <cstdio>
#include <map>
#include <optional>

#include "outside/qelt_host/internal.h"

namespace qelt_host::internal {
namespace {

// One font per pixel size, opened on first use; nullptr when the font files are missing (the
// host then draws no text and says so once).
platform::text::Font* FontOfSize(int pixel_size) {
  static auto* fonts = new std::map<int, std::optional<platform::text::Font>>;
  auto [it, added] = fonts->try_emplace(pixel_size);
  if (added) {
    auto font = platform::text::Font::Open(platform::text::Face::Sans, pixel_size);
    if (font) {
      it->second.emplace(std::move(*font));
    } else {
      static bool told = false;
      if (!told) std::fprintf(stderr, "qelt: no text: %s\n", font.error().c_str());
      told = true;
    }
  }
  return it->second ? &*it->second : nullptr;
}

}  // namespace

void DrawText(Canvas& canvas, int pixel_size, std::uint32_t colour, int x, int y,
              std::string_view text) {
  platform::text::Font* font = FontOfSize(pixel_size);
  if (!font) return;
  std::uint32_t alpha = colour >> 24;
  font->Render(platform::text::FromLatin1(text), x, y, [&](int px, int py, std::uint8_t cover) {
    std::uint32_t blended_alpha = alpha * cover / 255;
    Fill(canvas, px, py, 1, 1, (colour & 0xFFFFFF) | blended_alpha << 24);
  });
}

int TextWidth(int pixel_size, std::string_view text) {
  platform::text::Font* font = FontOfSize(pixel_size);
  return font ? font->Measure(platform::text::FromLatin1(text)) : 0;
}

}  // namespace qelt_host::internal
