// Draws the skinned box of "MsgBox.exe" into a framebuffer: a dark red panel with a gold frame,
// the title centred in its rectangle, the message wrapped into its rectangle, and the offered
// buttons with their labels, lit while the mouse is over them and sunk while pressed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outside/msgbox/box_spec.h"
#include "platform/display.h"
#include "platform/result.h"
#include "platform/text.h"

namespace msgbox {

// The box's size: its rectangles (title at x 60..328, message 8..384, buttons at y 170..187)
// are laid out for a panel of this size with an 8-pixel margin.
inline constexpr int kBoxWidth = 392;
inline constexpr int kBoxHeight = 200;

struct ButtonState {
  int hover = 0;    // the button under the mouse (1, 2) or 0
  int pressed = 0;  // the button held down (1, 2) or 0
};

// Breaks `text` into lines no wider than `width` pixels: at line breaks, at blanks, and inside a
// word only when the word alone is too wide.
std::vector<std::u32string> WrapText(platform::text::Font& font, std::u32string_view text,
                                     int width);

class BoxPainter {
 public:
  // Opens the fonts; an error when they cannot be read.
  static platform::Result<BoxPainter> Create();

  void Draw(platform::display::Framebuffer& frame, const BoxSpec& spec, ButtonState state);

 private:
  BoxPainter(platform::text::Font title, platform::text::Font body, platform::text::Font button)
      : title_(std::move(title)), body_(std::move(body)), button_(std::move(button)) {}

  void DrawButton(platform::display::Framebuffer& frame, const Rect& rect, const std::string& label,
                  bool lit, bool sunk);

  platform::text::Font title_;
  platform::text::Font body_;
  platform::text::Font button_;
};

}  // namespace msgbox
