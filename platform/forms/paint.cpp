// Drawing forms into the screen framebuffer, and text measurement in the forms' font.
#include <algorithm>
#include <cstdio>

#include "platform/forms.h"
#include "platform/forms/internal.h"
#include "platform/text.h"

namespace platform::forms {
namespace {

using display::Framebuffer;
using display::Pixel;
using display::Rgb;

// Paints forms into the framebuffer and measures text with the same font. PaintForm draws the
// border, title and client area, then DrawChildren and DrawControl call each other down through
// the frames, passing the parent's pixel origin and a clip that narrows at each frame. Siblings
// are painted back to front, so later ones cover earlier ones. Row heights and label sizes come
// from the font used for drawing, which keeps mouse hits and auto-sized labels in line with the
// picture.
constexpr int kFontPixels = 11;  // the forms' font: 11 pixels to the em, 8 points at 96 dpi

// The font is opened at first use and kept. A failure is reported once and remembered as well;
// callers then get nullptr and draw no text.
text::Font* FormsFont() {
  static std::optional<text::Font> font = [] {
    auto opened = text::Font::Open(text::Face::Sans, kFontPixels);
    if (!opened) {
      std::fprintf(stderr, "forms: %s\n", opened.error().c_str());
      return std::optional<text::Font>();
    }
    return std::optional<text::Font>(std::move(opened).value());
  }();
  return font ? &*font : nullptr;
}

// Gives at least one line, even for empty text: "a\r\nb" gives "a" and "b", and "a\n" gives "a"
// and an empty line.
std::vector<std::u32string> Lines(std::string_view text) {
  std::vector<std::u32string> lines;
  std::u32string all = text::DecodeUtf8(text);
  std::u32string line;
  for (char32_t c : all) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      lines.push_back(std::move(line));
      // A moved-from string has no specified content, so it is emptied before reuse.
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

// Half-open: x1 and y1 lie just outside. Intersect can return x1 <= x0 for rectangles that do not
// meet, for example 120 to 100, and users must take that as empty.
struct Clip {
  int x0, y0, x1, y1;
  Clip Intersect(int x, int y, int w, int h) const {
    return {std::max(x0, x), std::max(y0, y), std::min(x1, x + w), std::min(y1, y + h)};
  }
};

void FillClipped(Framebuffer& frame, const Clip& clip, int x, int y, int w, int h, Pixel p) {
  Clip c = clip.Intersect(x, y, w, h);
  if (c.x1 > c.x0 && c.y1 > c.y0) frame.FillRect(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, p);
}

void Outline(Framebuffer& frame, const Clip& clip, int x, int y, int w, int h, Pixel p) {
  FillClipped(frame, clip, x, y, w, 1, p);
  FillClipped(frame, clip, x, y + h - 1, w, 1, p);
  FillClipped(frame, clip, x, y, 1, h, p);
  FillClipped(frame, clip, x + w - 1, y, 1, h, p);
}

// The pixels of the 13 x 13 cell at (x, y) whose centres lie between `inner` and `outer` from
// the cell's centre: a disc when `inner` is 0, else a ring.
void Ring(Framebuffer& frame, const Clip& clip, int x, int y, double outer, double inner, Pixel p) {
  for (int row = 0; row < 13; ++row) {
    for (int col = 0; col < 13; ++col) {
      // Offsets run from -6 to 6. At radius 6.5 the limit is 42.25: the middle of the left edge
      // has 36 and is inside, the corner has 72 and is not.
      const double dx = col + 0.5 - 6.5, dy = row + 0.5 - 6.5;
      const double d2 = dx * dx + dy * dy;
      if (d2 <= outer * outer && (inner <= 0 || d2 > inner * inner))
        FillClipped(frame, clip, x + col, y + row, 1, 1, p);
    }
  }
}

void DrawText(Framebuffer& frame, const Clip& clip, int x, int y, std::string_view text,
              Pixel color) {
  text::Font* font = FormsFont();
  if (!font) return;
  for (const auto& line : Lines(text)) {
    font->Render(line, x, y, [&](int px, int py, std::uint8_t coverage) {
      // Tested for each pixel, because a glyph can straddle the clip's edge.
      if (px < clip.x0 || py < clip.y0 || px >= clip.x1 || py >= clip.y1) return;
      frame.Set(px, py, text::Blend(frame.Get(px, py), color, coverage));
    });
    y += font->line_height();
  }
}

void DrawPicture(Framebuffer& frame, const Clip& clip, const Picture& picture, int x, int y, int w,
                 int h, bool stretch) {
  if (picture.width() == 0 || picture.height() == 0) return;
  int out_w = stretch ? w : picture.width(), out_h = stretch ? h : picture.height();
  Clip c = clip.Intersect(x, y, out_w, out_h);
  for (int py = c.y0; py < c.y1; ++py) {
    // Takes the nearest earlier source row: a picture 4 high stretched to 8 shows source row 2 at
    // output row 5. The wide type keeps the product from overflowing. A zero output size leaves
    // the clip empty, so the division is never reached.
    int sy = stretch ? static_cast<int>(static_cast<long long>(py - y) * picture.height() / out_h)
                     : py - y;
    for (int px = c.x0; px < c.x1; ++px) {
      int sx = stretch ? static_cast<int>(static_cast<long long>(px - x) * picture.width() / out_w)
                       : px - x;
      // A zero in the mask leaves the background showing; an empty mask means that the whole
      // picture is opaque.
      if (!picture.mask.empty() && !picture.mask[static_cast<size_t>(sy) * picture.width() + sx])
        continue;
      frame.Set(px, py, picture.pixels.Get(sx, sy));
    }
  }
}

std::string Masked(const Control& c) {
  if (c.password_char.empty()) return c.text();
  std::string out;
  // Decoded first so that a character of several bytes yields one password_char rather than
  // several.
  for (char32_t ch : text::DecodeUtf8(c.text())) {
    (void)ch;
    out += c.password_char;
  }
  return out;
}

// Declared ahead because DrawChildren and DrawControl call each other.
void DrawControl(Framebuffer& frame, const Clip& clip, const Control& c, int ox, int oy);

void DrawChildren(Framebuffer& frame, const Clip& clip, const Stack& children, int ox, int oy) {
  for (const Control* child : children)
    if (child->visible()) DrawControl(frame, clip, *child, ox, oy);
}

void DrawControl(Framebuffer& frame, const Clip& clip, const Control& c, int ox, int oy) {
  const int x = ox + ToPixels(c.left()), y = oy + ToPixels(c.top());
  const int w = ToPixels(c.width()), h = ToPixels(c.height());
  // Usable looks at the frames and the form too, so disabling a frame greys everything inside it.
  const Pixel fore = c.Usable() ? ToPixel(c.fore_color) : Rgb(128, 128, 128);
  const Pixel back = ToPixel(c.back_color);
  const Pixel edge = Rgb(128, 128, 128);
  Clip inner = clip.Intersect(x, y, w, h);
  switch (c.kind()) {
    case Kind::Frame:
      if (!c.transparent) FillClipped(frame, clip, x, y, w, h, back);
      if (c.border) Outline(frame, clip, x, y, w, h, edge);
      // Children are placed from the frame's corner and cut to its bounds, however deep the
      // nesting.
      DrawChildren(frame, inner, c.children(), x, y);
      break;
    case Kind::Label:
      if (!c.transparent) FillClipped(frame, clip, x, y, w, h, back);
      DrawText(frame, inner, x, y, internal::ShownCaption(c.text()), fore);
      break;
    case Kind::TextBox:
    case Kind::ComboBox: {
      FillClipped(frame, clip, x, y, w, h, back);
      if (c.border || c.kind() == Kind::ComboBox) Outline(frame, clip, x, y, w, h, edge);
      int text_w = w;
      if (c.kind() == Kind::ComboBox) {
        // The rightmost 17 pixels hold the 16-pixel button and the outline's edge; text is cut
        // before them. The arrow's four rows are 7, 5, 3 and 1 pixels wide.
        text_w = std::max(0, w - 17);
        FillClipped(frame, clip, x + w - 17, y + 1, 16, h - 2, ToPixel(kSystemButtonFace));
        for (int i = 0; i < 4; ++i)
          FillClipped(frame, clip, x + w - 12 + i, y + h / 2 - 2 + i, 7 - 2 * i, 1, Rgb(0, 0, 0));
      }
      Clip text_clip = clip.Intersect(x + 1, y + 1, text_w - 2, h - 2);
      // Centres a 13-pixel line: a height of 21 puts the text 4 pixels down. Low boxes keep it 1
      // pixel below the top.
      DrawText(frame, text_clip, x + 3, y + std::max(1, (h - 13) / 2), Masked(c), fore);
      if (c.HasFocus()) {
        int caret = x + 3;
        // Measures the masked text, as that is what is drawn. The caret stands at the end, where
        // typing appends.
        if (text::Font* font = FormsFont()) caret += font->Measure(text::DecodeUtf8(Masked(c)));
        FillClipped(frame, text_clip, caret, y + 2, 1, h - 4, Rgb(0, 0, 0));
      }
      break;
    }
    case Kind::CheckBox:
    case Kind::OptionButton: {
      if (!c.transparent) FillClipped(frame, clip, x, y, w, h, back);
      int by = y + std::max(0, (h - 13) / 2);
      if (c.kind() == Kind::CheckBox) {
        // "Tick several": a square box with a tick.
        FillClipped(frame, inner, x, by, 13, 13, Rgb(255, 255, 255));
        Outline(frame, inner, x, by, 13, 13, edge);
        // Seven columns, two pixels tall: the row offsets 3, 4, 5, 5, 4, 3, 2 go down briefly and
        // then up to the right.
        if (c.value())
          for (int i = 0; i < 7; ++i)
            FillClipped(frame, inner, x + 3 + i, by + 3 + (i < 3 ? 3 + i : 8 - i), 1, 2, fore);
      } else {
        // "Choose one": a round box with a dot.
        Ring(frame, inner, x, by, 6.5, 0, Rgb(255, 255, 255));
        // Drawn over the white disc of the same radius, then the dot over both; another order
        // would hide the ring or the dot.
        Ring(frame, inner, x, by, 6.5, 5.5, edge);
        if (c.value()) Ring(frame, inner, x, by, 3.1, 0, fore);
      }
      DrawText(frame, inner, x + 18, y + std::max(0, (h - 13) / 2),
               internal::ShownCaption(c.text()), fore);
      break;
    }
    case Kind::Image:
      if (c.picture()) DrawPicture(frame, clip, *c.picture(), x, y, w, h, c.stretch);
      break;
    case Kind::ListBox: {
      FillClipped(frame, clip, x, y, w, h, back);
      Outline(frame, clip, x, y, w, h, edge);
      int line = 13;
      // The same height and fallback as LineHeightPixels, which MouseUp uses to turn a y position
      // into a row.
      if (text::Font* font = FormsFont()) line = font->line_height();
      for (size_t i = 0; i < c.items().size(); ++i) {
        int iy = y + 2 + static_cast<int>(i) * line;
        Pixel ink = fore;
        if (c.Selected(static_cast<int>(i))) {
          FillClipped(frame, inner, x + 1, iy, w - 2, line, Rgb(0, 0, 128));
          ink = Rgb(255, 255, 255);
        }
        DrawText(frame, inner, x + 3, iy, c.items()[i], ink);
      }
      break;
    }
  }
}

}  // namespace

namespace internal {

std::string ShownCaption(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // "Save && E&xit" becomes "Save & Exit". The second "&" of a pair is skipped so that it
      // cannot start another marker, and a lone "&" at the end is dropped.
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

int LineHeightPixels() {
  text::Font* font = FormsFont();
  return font ? font->line_height() : 13;
}

void PaintForm(Framebuffer& frame, const Form& form, int x, int y) {
  const int w = ToPixels(form.outer_width()), h = ToPixels(form.outer_height());
  const int border = ToPixels(kBorderTwips), caption = ToPixels(kCaptionTwips);
  Clip screen{0, 0, frame.width(), frame.height()};
  FillClipped(frame, screen, x, y, w, h, Rgb(192, 192, 192));
  Outline(frame, screen, x, y, w, h, Rgb(64, 64, 64));
  FillClipped(frame, screen, x + border, y + border, w - 2 * border, caption,
              form.enabled ? Rgb(0, 0, 128) : Rgb(128, 128, 128));
  // The 18 pixels kept off the right side stop a long caption from running under the close box.
  DrawText(frame, screen.Intersect(x + border, y + border, w - 2 * border - 18, caption),
           x + border + 4, y + border + 3, form.caption, Rgb(255, 255, 255));
  // The close box.
  FillClipped(frame, screen, x + w - border - 17, y + border + 3, 14, 14, Rgb(192, 192, 192));
  // Two crossing diagonals, 8 x 8 pixels, with 3 pixels of the box left free on each side.
  for (int i = 0; i < 8; ++i) {
    frame.Set(x + w - border - 14 + i, y + border + 6 + i, Rgb(0, 0, 0));
    frame.Set(x + w - border - 7 - i, y + border + 6 + i, Rgb(0, 0, 0));
  }
  const int cx = x + border, cy = y + border + caption;
  const int cw = ToPixels(form.client_width()), ch = ToPixels(form.client_height());
  // Controls reaching past the client area are cut here and cannot paint over the border or title
  // bar.
  Clip client = screen.Intersect(cx, cy, cw, ch);
  FillClipped(frame, client, cx, cy, cw, ch, ToPixel(form.back_color));
  DrawChildren(frame, client, form.children(), cx, cy);
}

void PaintDropDown(Framebuffer& frame, const Control& combo, int x, int y, int width) {
  const int line = LineHeightPixels();
  // The 2 allows for the top and bottom border lines. Rows start at y + 1, as DropDownRow expects.
  const int h = static_cast<int>(combo.items().size()) * line + 2;
  Clip screen{0, 0, frame.width(), frame.height()};
  FillClipped(frame, screen, x, y, width, h, Rgb(255, 255, 255));
  Outline(frame, screen, x, y, width, h, Rgb(0, 0, 0));
  for (size_t i = 0; i < combo.items().size(); ++i) {
    int iy = y + 1 + static_cast<int>(i) * line;
    Pixel ink = Rgb(0, 0, 0);
    if (static_cast<int>(i) == combo.list_index()) {
      FillClipped(frame, screen, x + 1, iy, width - 2, line, Rgb(0, 0, 128));
      ink = Rgb(255, 255, 255);
    }
    // Each item is cut to its own row, so long text stays inside the list.
    DrawText(frame, screen.Intersect(x + 1, iy, width - 2, line), x + 3, iy, combo.items()[i], ink);
  }
}

}  // namespace internal

Pixel ToPixel(Color color) {
  // With the top bit set, the low byte is the number of a system colour rather than a colour
  // value.
  if (color & 0x80000000u) {
    switch (color & 0xFF) {
      case 5:  // window
        return Rgb(255, 255, 255);
      case 8:   // window text
      case 18:  // button text
        return Rgb(0, 0, 0);
      case 1:  // desktop
        return Rgb(0, 128, 128);
      case 2:  // active title
        return Rgb(0, 0, 128);
      case 17:  // grey text
        return Rgb(128, 128, 128);
      default:  // button face and the rest
        return Rgb(192, 192, 192);
    }
  }
  // Red is in the lowest byte and blue in the third: 0x0000FF is pure red and 0xFF0000 pure blue.
  return Rgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TextSize MeasureText(std::string_view text) {
  text::Font* font = FormsFont();
  if (!font) return {};
  int widest = 0, lines = 0;
  // Measured without the access-key marks, as the label is drawn, so "&" adds no width. Blank
  // lines count towards the height.
  for (const auto& line : Lines(internal::ShownCaption(text))) {
    widest = std::max(widest, font->Measure(line));
    ++lines;
  }
  return {widest * kTwipsPerPixel,
          static_cast<float>(lines * font->line_height()) * kTwipsPerPixel};
}

}  // namespace platform::forms
