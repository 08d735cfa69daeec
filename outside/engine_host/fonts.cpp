// The host fonts: fixed-advance glyphs from DejaVu Sans Mono at a few sizes, in the font's
// colour, with an optional shadow.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "outside/engine_host/internal.h"
#include "platform/text.h"

//                              gp  colour    size shadow gp dx dy
ENGINE_HOST_API RLCFont fn10{-1, 0xE0E0E0, 10, 0, -1, 0, 0};
ENGINE_HOST_API RLCFont fn8{-1, 0xE0E0E0, 8, 0, -1, 0, 0};
ENGINE_HOST_API RLCFont WhiteFont{-1, 0xFFFFFF, 12, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont YellowFont{-1, 0xFFD040, 12, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont RedFont{-1, 0xE04030, 12, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont BlackFont{-1, 0x000000, 12, 0, -1, 0, 0};
ENGINE_HOST_API RLCFont SmallWhiteFont{-1, 0xFFFFFF, 10, 0, -1, 0, 0};
ENGINE_HOST_API RLCFont SmallYellowFont{-1, 0xFFD040, 10, 0, -1, 0, 0};
ENGINE_HOST_API RLCFont SmallRedFont{-1, 0xE04030, 10, 0, -1, 0, 0};
ENGINE_HOST_API RLCFont SmallBlackFont{-1, 0x000000, 10, 0, -1, 0, 0};
ENGINE_HOST_API RLCFont BigWhiteFont{-1, 0xFFFFFF, 16, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont BigYellowFont{-1, 0xFFD040, 16, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont BigRedFont{-1, 0xE04030, 16, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont BigBlackFont{-1, 0x000000, 16, 0, -1, 0, 0};
ENGINE_HOST_API RLCFont SpecialWhiteFont{-1, 0xFFFFFF, 14, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont SpecialYellowFont{-1, 0xFFD040, 14, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont SpecialRedFont{-1, 0xE04030, 14, 1, -1, 0, 0};
ENGINE_HOST_API RLCFont SpecialBlackFont{-1, 0x000000, 14, 0, -1, 0, 0};

void RLCFont::SetShadowGP(int package, int dx, int dy) {
  shadow = package < 0 ? 0 : 2;
  shadow_gp = package;
  shadow_dx = dx;
  shadow_dy = dy;
}

namespace engine_host::internal {
namespace {

constexpr int kDefaultSize = 12;

constexpr int kMaxSize = 200;

int SizeOf(const RLCFont* font) {
  if (!font || font->size <= 0) return kDefaultSize;
  return std::min(font->size, kMaxSize);
}

// Faces by pixel size; null when the font files are missing (the host then measures by a
// fixed ratio and draws nothing, after saying so once).
platform::text::Font* Face(int size) {
  static auto* faces = new std::map<int, std::unique_ptr<platform::text::Font>>;
  auto found = faces->find(size);
  if (found != faces->end()) return found->second.get();
  auto opened = platform::text::Font::Open(platform::text::Face::Mono, size);
  std::unique_ptr<platform::text::Font> face;
  if (opened) {
    face = std::make_unique<platform::text::Font>(std::move(*opened));
  } else {
    static bool told = false;
    if (!told) std::fprintf(stderr, "engine: %s\n", opened.error().c_str());
    told = true;
  }
  return faces->emplace(size, std::move(face)).first->second.get();
}

std::uint16_t ShadowColour(const RLCFont* font) {
  if (font->shadow == 2) {
    const Frame* frame = FindFrame(font->shadow_gp, 0);
    if (frame && !frame->pixels.empty()) return frame->pixels[0];
  }
  return 0;
}

}  // namespace

char32_t NextChar(const char* text, int* length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (!bytes || !bytes[0]) {
    *length = 0;
    return 0;
  }
  const unsigned char lead = bytes[0];
  const int size = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  char32_t c = size == 2 ? lead & 0x1F : size == 3 ? lead & 0x0F : lead & 0x07;
  for (int k = 1; k < size; ++k) {
    if ((bytes[k] & 0xC0) != 0x80) {
      // Not UTF-8: the byte is a character of ISO 8859-1 on its own.
      *length = 1;
      return lead;
    }
    c = (c << 6) | (bytes[k] & 0x3F);
  }
  *length = size;
  return size == 1 ? char32_t{lead} : c;
}

int CharWidth(RLCFont* font) {
  // Measuring runs once per character of every text laid out: the advance of each size is
  // looked up once, not through the face and glyph maps each time.
  static int advances[kMaxSize + 1] = {};
  const int size = SizeOf(font);
  if (advances[size] == 0) {
    auto* face = Face(size);
    advances[size] = face ? face->GetGlyph('M').advance : (size * 6 + 5) / 10;
  }
  return advances[size];
}

int FontHeight(RLCFont* font) {
  const int size = SizeOf(font);
  auto* face = Face(size);
  return face ? face->ascent() + face->descent() : size + size / 4;
}

// The code points of `text` up to its end or a NUL, decoded as NextChar does.
template <class Each>
void ForEachChar(std::string_view text, Each each) {
  for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      each(static_cast<char32_t>(text[at++]));
      continue;
    }
    // NextChar reads at most four bytes and stops at a NUL: a short copy ends the tail.
    char bytes[5] = {};
    text.copy(bytes, std::min<std::size_t>(4, text.size() - at), at);
    int length = 0;
    each(NextChar(bytes, &length));
    at += length;
  }
}

int TextWidth(RLCFont* font, std::string_view text) {
  long count = 0;
  ForEachChar(text, [&](char32_t) { ++count; });
  return platform::Wrap32(count * CharWidth(font));
}

int DrawText(RLCFont* font, int x, int y, std::string_view text) {
  const int size = SizeOf(font);
  auto* face = Face(size);
  long count = 0;
  ForEachChar(text, [&](char32_t) { ++count; });
  if (!face) return platform::Wrap32(x + static_cast<std::int64_t>(count) * CharWidth(font));
  // Every glyph has the same advance and its pixels stay within one em of its cell, so only
  // the glyphs whose cells come that near the clip window are rasterised; a text wholly
  // outside costs a count of its characters.
  const State& s = GetState();
  const long advance = std::max(1, face->GetGlyph('M').advance);
  const long height = face->ascent() + face->descent();
  std::u32string chars;
  auto draw = [&](int px, int py, std::uint16_t colour) {
    const long top = py, left = px;
    if (top + height + size < s.clip_y0 || top - size > s.clip_y1) return;
    const long first = std::max(0L, (s.clip_x0 - size - left) / advance - 1);
    const long last = std::min(count, (s.clip_x1 + size - left) / advance + 1);
    if (first >= last) return;
    if (chars.empty()) ForEachChar(text, [&](char32_t c) { chars.push_back(c); });
    std::u32string_view shown(chars.data() + first, static_cast<std::size_t>(last - first));
    // The clip window is read once per text, not once per pixel.
    const int x0 = s.clip_x0, y0 = s.clip_y0, x1 = s.clip_x1, y1 = s.clip_y1;
    face->Render(shown, static_cast<int>(left + first * advance), py,
                 [&](int gx, int gy, std::uint8_t coverage) {
                   if (gx < x0 || gx > x1 || gy < y0 || gy > y1) return;
                   Blend(ScreenPtr[static_cast<size_t>(gy) * RealLx + gx], colour, coverage);
                 });
  };
  const std::uint32_t colour = font ? font->color : 0;
  using platform::WrapAdd;
  if (font && font->shadow == 1) draw(WrapAdd(x, 1), WrapAdd(y, 1), 0);
  if (font && font->shadow == 2) {
    draw(WrapAdd(x, font->shadow_dx), WrapAdd(y, font->shadow_dy), ShadowColour(font));
  }
  draw(x, y, Rgb565(colour));
  return platform::Wrap32(x + static_cast<std::int64_t>(count) * advance);
}

}  // namespace engine_host::internal

using namespace engine_host::internal;

ENGINE_HOST_API int GetRLCStrWidth(const char* text, RLCFont* font) {
  return text ? TextWidth(font, text) : 0;
}

ENGINE_HOST_API int GetRLCHeight(RLCFont* font, int /*character*/) {
  return FontHeight(font);
}

ENGINE_HOST_API int GetRLCWidthUNICODE(RLCFont* font, const char* text, int* length) {
  int bytes = 0;
  NextChar(text, &bytes);
  if (length) *length = bytes;
  return bytes ? CharWidth(font) : 0;
}

ENGINE_HOST_API void ShowString(int x, int y, const char* text, RLCFont* font) {
  if (text) DrawText(font, x, y, text);
}

ENGINE_HOST_API void ShowCharUNICODE(int x, int y, const char* text, RLCFont* font) {
  int length = 0;
  NextChar(text, &length);
  if (length) DrawText(font, x, y, std::string_view(text, static_cast<size_t>(length)));
}
