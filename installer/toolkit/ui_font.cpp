#include "installer/toolkit/ui_font.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "installer/toolkit/ui_screen.h"

namespace installer::toolkit {
namespace {

constexpr int kScreenDpi = 96;  // the dots per inch a point size is converted at
// Coverage at or above this becomes ink: the atlas has hard edges, the colour's alpha only.
constexpr std::uint8_t kInkThreshold = 16;
constexpr int kWrapMargin = 50;  // a line stays this much narrower than its box
constexpr std::string_view kBreakSet = " \t\n\r,.!?-:;";

// A colour component as the byte trunc(component * 256), kept within a byte so that 1.0
// stays full instead of wrapping to 0.
std::uint8_t ComponentByte(float component) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(component * 256.0f), 0, 255));
}

// MulDiv's rounding: to nearest, halves away from zero.
int PointsToPixels(int points) {
  const long long scaled = static_cast<long long>(points) * kScreenDpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}

bool IsBreak(char c) {
  return kBreakSet.find(c) != std::string_view::npos;
}

}  // namespace

std::uint32_t g_FontCharset = 238;

UiColor UiColor::FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return UiColor(r / 256.0f, g / 256.0f, b / 256.0f, a / 256.0f);
}

bool UiFont::Create(std::string_view face, int points, const UiColor& color, bool bold) {
  auto rasterizer = OpenSystemFont(face, PointsToPixels(points), bold, g_FontCharset);
  if (rasterizer == nullptr) return false;
  CreateFrom(*rasterizer, color);
  return true;
}

void UiFont::CreateFrom(GlyphRasterizer& rasterizer, const UiColor& color) {
  atlas_.Create(kAtlasSize, kAtlasSize, kFormatBgra, false);
  glyphs_ = {};
  // The rendering is top-down like the section the characters were once drawn into; it is
  // turned bottom-up when it becomes the atlas.
  std::vector<std::uint8_t> coverage(kAtlasSize * kAtlasSize, 0);
  CoverageSurface surface{coverage.data(), kAtlasSize, kAtlasSize};
  int x = 0;
  int y = 0;
  for (int code = 32; code <= 255; ++code) {
    const GlyphExtent extent = rasterizer.Measure(static_cast<std::uint8_t>(code));
    if (x + extent.width + 1 > kAtlasSize) {
      y += extent.height + 1;
      x = 0;
    }
    rasterizer.Render(static_cast<std::uint8_t>(code), x, y, surface);
    glyphs_[code - 32] = UiGlyph{x, kAtlasSize - extent.height - y, extent.width, extent.height};
    x += extent.width + 1;
  }
  line_height_ = glyphs_[255 - 32].height;

  const std::uint8_t ink[4] = {ComponentByte(color.blue), ComponentByte(color.green),
                               ComponentByte(color.red), ComponentByte(color.alpha)};
  for (int row = 0; row < kAtlasSize; ++row) {
    std::uint8_t* out = atlas_.PixelAddress(0, kAtlasSize - 1 - row);
    const std::uint8_t* in = coverage.data() + row * kAtlasSize;
    for (int column = 0; column < kAtlasSize; ++column, out += 4) {
      if (in[column] >= kInkThreshold) {
        std::memcpy(out, ink, 4);
      } else {
        std::memset(out, 0, 4);
      }
    }
  }
}

void UiFont::DrawString(int x, int y, std::string_view text) {
  for (char c : text) {
    auto code = static_cast<std::uint8_t>(c);
    if (code < 32) continue;
    if (code == 182) code = 32;  // the pilcrow of the text files draws as a blank
    const UiGlyph& g = glyph(code);
    g_Screen->DrawImagePart(atlas_, x, y, g, 1.0f);
    x += g.width;
  }
}

int UiFont::StringWidth(std::string_view text, std::size_t count) const {
  int width = 0;
  for (char c : text.substr(0, std::min(count, text.size()))) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code >= 32) width += glyph(code).width;
  }
  return width;
}

void UiFont::WrapLines(const UiRect& box, std::string_view text, std::vector<UiLine>& lines) const {
  if (text.empty()) return;
  int line_width = 0;
  int line_count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A chunk: the characters up to a separator, then the separators that follow.
    std::size_t end = pos;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    while (end < text.size() && IsBreak(text[end])) ++end;
    const std::string_view chunk = text.substr(pos, end - pos);
    const int chunk_width = StringWidth(chunk);
    if (chunk_width + line_width + kWrapMargin >= box.width) {
      lines.push_back(UiLine{0, line_count});
      line_width = 0;
      line_count = 0;
    }
    line_width += chunk_width;
    line_count += static_cast<int>(chunk.size());
    pos = end;
  }
  lines.push_back(UiLine{0, line_count});
}

}  // namespace installer::toolkit
