// FreeType faces with a glyph cache. Light hinting: it sharpens rows without changing the
// advances, which stay whole pixels so layouts repeat exactly.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <unordered_map>

#include "platform/text.h"

namespace platform::text {

// Owns the FreeType handles and the glyphs made from them. OpenFile fills it step by step, so the
// destructor must cope with one that is only partly set up.
struct Font::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int pixel_size = 0;
  int ascent = 0;
  int descent = 0;
  int line_height = 0;
  std::unordered_map<char32_t, Glyph> cache;

  // The face goes first: FT_Done_FreeType also destroys the faces still open in its library, and a
  // later FT_Done_Face would free this one twice.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Renders one glyph without looking at the cache. A code point the face lacks has index 0, which
  // is the face's "missing" glyph. When loading fails the result is an empty glyph with advance 0,
  // so it takes no room and draws nothing.
  Glyph Load(char32_t c) {
    Glyph glyph;
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) != 0) return glyph;
    // The slot belongs to the face and the next FT_Load_Glyph overwrites it, hence the copy of the
    // coverage below.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType counts in 1/64 pixel; adding 32 rounds to the nearest pixel, so 617 (9.64 pixels)
    // becomes 649 >> 6 = 10.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Other pixel formats are not one byte per pixel. Such a glyph keeps its advance but has no
    // size, so Render moves the pen and plots nothing.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    for (int row = 0; row < glyph.height; ++row) {
      // Rows in FreeType's buffer are `pitch` bytes apart, which can be more than the width;
      // coverage is packed without gaps, as Render's indexing expects.
      const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
      std::copy(source, source + glyph.width,
                glyph.coverage.begin() + static_cast<long>(row) * glyph.width);
    }
    return glyph;
  }
};

fs::path FontFolder() {
  const char* folder = std::getenv("CASTELLAN_FONT_DIR");
  // A variable that is set but empty counts as unset.
  return folder && *folder ? fs::path(folder) : fs::path("/usr/share/fonts/truetype/dejavu");
}

Result<Font> Font::Open(Face face, int pixel_size) {
  const char* file = "DejaVuSans.ttf";
  switch (face) {
    case Face::Sans:
      file = "DejaVuSans.ttf";
      break;
    case Face::SansBold:
      file = "DejaVuSans-Bold.ttf";
      break;
    case Face::Mono:
      file = "DejaVuSansMono.ttf";
      break;
    case Face::MonoBold:
      file = "DejaVuSansMono-Bold.ttf";
      break;
    case Face::Serif:
      file = "DejaVuSerif.ttf";
      break;
  }
  return OpenFile(FontFolder() / file, pixel_size);
}

Result<Font> Font::OpenFile(const fs::path& path, int pixel_size) {
  if (pixel_size < 1 || pixel_size > 1000) {
    return Error{"font size " + std::to_string(pixel_size) + " is outside 1 to 1000 pixels"};
  }
  // From here on each early return frees what was opened so far through Impl's destructor.
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return Error{"cannot start FreeType"};
  if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0) {
    return Error{"cannot read the font " + path.string() +
                 " (scripts/install-deps installs fonts-dejavu-core)"};
  }
  if (FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    return Error{path.string() + " has no size " + std::to_string(pixel_size)};
  }
  const FT_Size_Metrics& metrics = impl->face->size->metrics;
  impl->pixel_size = pixel_size;
  // Rounded up so that a partly covered row still counts: 950/64 (14.84 pixels) gives 15.
  // FreeType's descender is negative below the baseline, so its sign is turned first.
  impl->ascent = static_cast<int>((metrics.ascender + 63) >> 6);
  impl->descent = static_cast<int>((-metrics.descender + 63) >> 6);
  impl->line_height = static_cast<int>((metrics.height + 63) >> 6);
  return Font(std::move(impl));
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here and not in the header because unique_ptr can delete Impl only where the type is
// complete.
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

int Font::pixel_size() const {
  return impl_->pixel_size;
}
int Font::ascent() const {
  return impl_->ascent;
}
int Font::descent() const {
  return impl_->descent;
}
int Font::line_height() const {
  return impl_->line_height;
}

// Loads each code point once, failed loads included. Growing an unordered_map does not move its
// elements, so a returned reference outlives later calls and ends with the Font.
const Glyph& Font::GetGlyph(char32_t c) {
  auto found = impl_->cache.find(c);
  if (found != impl_->cache.end()) return found->second;
  return impl_->cache.emplace(c, impl_->Load(c)).first->second;
}

int Font::Measure(std::u32string_view text) {
  int width = 0;
  // These are the advances Render moves the pen by, so Draw ends at x + Measure(text) unless
  // positions wrap.
  for (char32_t c : text) width += GetGlyph(c).advance;
  return width;
}

display::Pixel Blend(display::Pixel under, display::Pixel color, std::uint8_t coverage) {
  auto mix = [coverage](std::uint8_t a, std::uint8_t b) {
    // Adding 127 rounds to nearest: black to white at coverage 128 is (255 * 128 + 127) / 255 =
    // 128. The products are computed as int, so they do not overflow a byte.
    return static_cast<std::uint8_t>((a * (255 - coverage) + b * coverage + 127) / 255);
  };
  return display::Rgb(mix(display::Red(under), display::Red(color)),
                      mix(display::Green(under), display::Green(color)),
                      mix(display::Blue(under), display::Blue(color)));
}

int Font::Draw(display::Framebuffer& frame, int x, int top, std::u32string_view text,
               display::Pixel color) {
  return Render(text, x, top, [&](int px, int py, std::uint8_t coverage) {
    // Reads back what is already there, so glyphs that overlap blend over one another.
    if (frame.Contains(px, py)) frame.Set(px, py, Blend(frame.Get(px, py), color, coverage));
  });
}

}  // namespace platform::text
