// The window of the plain boxes (ReportError, ShowInfo, ShowLastError): drawing and layout,
// apart from the window itself so tests can look at the pixels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "installer/system/message_boxes.h"
#include "platform/display.h"
#include "platform/text.h"

namespace installer::plain_box {

struct Layout {
  int width = 0;
  int height = 0;
  std::vector<std::u32string> lines;  // the text's lines (at its line breaks; none at the end)
  int ok_x = 0;                       // the OK button
  int ok_y = 0;
  static constexpr int kOkWidth = 75;
  static constexpr int kOkHeight = 23;

  bool InOk(int x, int y) const {
    return x >= ok_x && y >= ok_y && x < ok_x + kOkWidth && y < ok_y + kOkHeight;
  }
};

// The box's size grows with its longest line (up to a limit) and its number of lines.
Layout Measure(platform::text::Font& font, std::u16string_view text);

void Draw(platform::display::Framebuffer& frame, platform::text::Font& font, const Layout& layout,
          BoxIcon icon, bool ok_pressed);

}  // namespace installer::plain_box
