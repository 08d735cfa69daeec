// UiEditBox: a one-line text entry with a blinking caret ("<media folder>\edit_cursor.tga").
// It takes input only while not inactive. Letters, digits and "_\/ -:" are typed; Backspace,
// Delete, Left, Right, Home and End move and delete. Key and character codes share one integer,
// so typing "#", "$", "%", "'" or "." acts as End, Home, Left, Right or Delete.
//
// The text has no length limit: a caller that needs one (a path) refuses overlong text itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "installer/toolkit/ui_font.h"
#include "installer/toolkit/ui_widget.h"

namespace installer::toolkit {

class UiEditBox : public UiWidget {
 public:
  static constexpr int kAlignCentre = 7;  // any other alignment puts the text at the left

  // Sets the text rectangle and loads the shared caret picture; true.
  bool Build() override;
  // Draws the text and, while taking input, the caret; false without a font.
  bool Draw() override;
  // Shows the I-beam cursor; a left press places the caret. True for every code.
  bool Mouse(int code) override;
  // Blinks the caret every 500 ms while taking input; true.
  bool Update() override;
  // The key table; false while inactive and for keys that do nothing.
  bool Key(int code) override;

  // With a text, the box holds a copy of it; in both cases the caret goes to the end.
  void SetText(std::optional<std::string_view> text);
  void SetFont(UiFont* font) { font_ = font; }

  const std::string& text() const { return text_; }
  const UiRect& text_rect() const { return text_rect_; }
  std::size_t caret() const { return caret_; }
  bool caret_visible() const { return caret_visible_; }

  int alignment = 0;
  bool inactive = true;  // takes no keys and shows no caret

 private:
  // The text's left edge; `margin` keeps 3 pixels free at the right when centred text
  // overflows (drawing does, placing the caret does not).
  int TextLeft(bool margin) const;

  std::string text_;
  UiFont* font_ = nullptr;  // not owned
  UiRect text_rect_;
  bool caret_visible_ = true;
  std::uint32_t last_caret_change_ = 0;  // GetTickCount of the last blink
  std::size_t caret_ = 0;                // index into text_
  std::shared_ptr<TgaImage> caret_picture_;
};

}  // namespace installer::toolkit
