// UiTextView: a scrollable view of a text file's lines, wrapped to the view's width, with its
// scroll bar at the right edge. The font is the creator's (not owned); without one the view
// draws nothing and loads nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "installer/toolkit/ui_font.h"
#include "installer/toolkit/ui_scroll_bar.h"
#include "installer/toolkit/ui_widget.h"

namespace installer::toolkit {

class UiTextView : public UiWidget {
 public:
  // Sets the inner text rectangle, creates and builds the scroll bar sized to the lines; true.
  bool Build() override;
  // Draws the lines from the scroll position within the inner rectangle, then the scroll
  // bar; false without a font.
  bool Draw() override;
  // Events reach the scroll bar; false.
  bool Mouse(int code) override;

  void SetFont(UiFont* font) { font_ = font; }
  // Appends the lines of the text file `path` (Windows form), wrapped; false when the file
  // cannot be read or no font is set.
  bool LoadText(std::string_view path);

  const std::vector<std::string>& lines() const { return lines_; }
  const UiRect& inner() const { return inner_; }
  UiScrollBar* scroll_bar() const { return scroll_bar_; }

 private:
  UiRect inner_;
  std::vector<std::string> lines_;
  UiFont* font_ = nullptr;
  UiScrollBar* scroll_bar_ = nullptr;
};

}  // namespace installer::toolkit
