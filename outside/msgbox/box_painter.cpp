/*
 * Paints a message box into a framebuffer: background first, then title, message and buttons. The
 * order matters because glyph pixels are blended with what the frame already holds. Draw takes its
 * layout from the BoxSpec rectangles and the look of the buttons from the ButtonState, and
 * repaints the whole panel on each call. Create opens one font each for the title, the message and
 * the button labels.
 */
#include "outside/msgbox/box_painter.h"

#include <algorithm>

namespace msgbox {
namespace {

namespace display = platform::display;
namespace text = platform::text;
using display::Pixel;
using display::Rgb;

constexpr Pixel kPanelTop = Rgb(92, 22, 16);
constexpr Pixel kPanelBottom = Rgb(44, 6, 6);
constexpr Pixel kGold = Rgb(214, 172, 88);
constexpr Pixel kGoldDark = Rgb(120, 82, 32);
constexpr Pixel kTitleText = Rgb(246, 214, 132);
constexpr Pixel kBodyText = Rgb(242, 232, 214);
constexpr Pixel kButtonFace = Rgb(112, 40, 22);
constexpr Pixel kButtonLit = Rgb(156, 64, 30);
constexpr Pixel kButtonSunk = Rgb(70, 20, 10);

// Moves from a towards b by step/steps in int arithmetic, so a falling channel works too: 92 to 44
// at step 50 of 100 gives 92 - 24 = 68. The max prevents a division by zero.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, int step, int steps) {
  return static_cast<std::uint8_t>(a + (b - a) * step / std::max(steps, 1));
}

void Frame(display::Framebuffer& frame, int x, int y, int width, int height, Pixel color) {
  frame.FillRect(x, y, width, 1, color);
  frame.FillRect(x, y + height - 1, width, 1, color);
  frame.FillRect(x, y, 1, height, color);
  frame.FillRect(x + width - 1, y, 1, height, color);
}

// One line centred in `rect`.
void DrawCentred(display::Framebuffer& frame, text::Font& font, const Rect& rect,
                 std::u32string_view line, Pixel color) {
  if (rect.empty()) return;
  // Text wider than the rectangle starts left of it and loses both ends to the clip: 60 wide in 40
  // at x 10 starts at 0.
  int x = rect.x + (rect.width - font.Measure(line)) / 2;
  int top = rect.y + (rect.height - font.line_height()) / 2;
  font.Render(line, x, top, [&](int px, int py, std::uint8_t coverage) {
    // Clipped at the sides only: descenders may reach below a tight rectangle.
    if (px >= rect.x && px < rect.x + rect.width)
      frame.Set(px, py, text::Blend(frame.Get(px, py), color, coverage));
  });
}

}  // namespace

// Each newline ends a paragraph, and words are added greedily while the line fits. Blank
// paragraphs give empty lines, so an empty text returns one line and a trailing newline adds one.
std::vector<std::u32string> WrapText(text::Font& font, std::u32string_view text, int width) {
  std::vector<std::u32string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(U'\n', start);
    if (end == std::u32string_view::npos) end = text.size();
    std::u32string_view paragraph = text.substr(start, end - start);
    std::u32string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      size_t word_end = paragraph.find(U' ', i);
      if (word_end == std::u32string_view::npos) word_end = paragraph.size();
      std::u32string_view word = paragraph.substr(i, word_end - i);
      std::u32string candidate =
          line.empty() ? std::u32string(word) : line + U' ' + std::u32string(word);
      // An empty line accepts any word, even one too wide, and leaves the cutting to the loop
      // below.
      if (font.Measure(candidate) <= width || line.empty()) {
        line = std::move(candidate);
      } else {
        lines.push_back(std::move(line));
        line = std::u32string(word);
      }
      // A word wider than the whole line is cut where it overflows.
      while (line.size() > 1 && font.Measure(line) > width) {
        // The whole line is known not to fit, so the search starts one character shorter. It stops
        // at 1, so each pass removes something and the loop ends even for a tiny width. If 4 equal
        // characters fit, a word of 10 becomes 4, 4 and 2, and the next word may join the 2.
        size_t fit = line.size() - 1;
        while (fit > 1 && font.Measure(std::u32string_view(line).substr(0, fit)) > width) --fit;
        lines.push_back(line.substr(0, fit));
        line.erase(0, fit);
      }
      i = word_end + 1;
    }
    lines.push_back(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

platform::Result<BoxPainter> BoxPainter::Create() {
  auto title = text::Font::Open(text::Face::SansBold, 13);
  if (!title) return platform::Error{title.error()};
  auto body = text::Font::Open(text::Face::Sans, 12);
  if (!body) return platform::Error{body.error()};
  auto button = text::Font::Open(text::Face::SansBold, 11);
  if (!button) return platform::Error{button.error()};
  return BoxPainter(std::move(title).value(), std::move(body).value(), std::move(button).value());
}

void BoxPainter::DrawButton(display::Framebuffer& frame, const Rect& rect, const std::string& label,
                            bool lit, bool sunk) {
  if (rect.empty()) return;
  // Sunk wins over lit, so a button both hovered and pressed shows as pressed.
  frame.FillRect(rect.x, rect.y, rect.width, rect.height,
                 sunk  ? kButtonSunk
                 : lit ? kButtonLit
                       : kButtonFace);
  Frame(frame, rect.x, rect.y, rect.width, rect.height, sunk ? kGoldDark : kGold);
  Rect inner = rect;
  if (sunk) ++inner.y;  // the label sinks with the button
  DrawCentred(frame, button_, inner, text::DecodeUtf8(label), kTitleText);
}

void BoxPainter::Draw(display::Framebuffer& frame, const BoxSpec& spec, ButtonState state) {
  // The panel: a vertical gradient inside a double gold frame.
  const int height = frame.height();
  for (int y = 0; y < height; ++y) {
    Pixel row = Rgb(Mix(display::Red(kPanelTop), display::Red(kPanelBottom), y, height),
                    Mix(display::Green(kPanelTop), display::Green(kPanelBottom), y, height),
                    Mix(display::Blue(kPanelTop), display::Blue(kPanelBottom), y, height));
    frame.FillRect(0, y, frame.width(), 1, row);
  }
  Frame(frame, 0, 0, frame.width(), height, kGold);
  Frame(frame, 2, 2, frame.width() - 4, height - 4, kGoldDark);

  // The title, with a rule beneath it.
  DrawCentred(frame, title_, spec.title_rect, text::DecodeUtf8(spec.title), kTitleText);
  if (!spec.title_rect.empty()) {
    int rule_y = spec.title_rect.y + spec.title_rect.height + 8;
    frame.FillRect(8, rule_y, frame.width() - 16, 1, kGoldDark);
  }

  // The message, wrapped into its rectangle from the top; lines past its bottom are cut.
  const Rect& area = spec.message_rect;
  if (!area.empty()) {
    int top = area.y;
    for (const std::u32string& line : WrapText(body_, text::DecodeUtf8(spec.message), area.width)) {
      // A line may pass the bottom by the descent at most. With y 40, height 30, line height 14
      // and descent 3, lines start at 40 and 54; a third would end at 82, past 73.
      if (top + body_.line_height() > area.y + area.height + body_.descent()) break;
      int x = area.x + (area.width - body_.Measure(line)) / 2;
      body_.Draw(frame, x, top, line, kBodyText);
      top += body_.line_height();
    }
  }

  // hover and pressed are matched against the button numbers 1 and 2; any other value leaves both
  // buttons plain.
  DrawButton(frame, spec.button1_rect, spec.button1, state.hover == 1, state.pressed == 1);
  if (spec.buttons == 2)
    DrawButton(frame, spec.button2_rect, spec.button2, state.hover == 2, state.pressed == 2);
}

}  // namespace msgbox
