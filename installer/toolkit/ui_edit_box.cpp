/*
 * Edits one line of text at a caret index and draws both inside a clip rectangle. Build fixes that
 * rectangle from the box's position and size, so a later move needs another Build. Key and Mouse
 * move the caret, Update blinks it, and Draw places it by the width of the text before it.
 */
#include "installer/toolkit/ui_edit_box.h"

#include <algorithm>

#include "installer/toolkit/ui_host.h"
#include "installer/toolkit/ui_screen.h"
#include "platform/clock.h"

namespace installer::toolkit {
namespace {

constexpr std::uint32_t kBlinkMs = 500;
constexpr int kCaretRaise = 4;  // the caret picture starts this far above the text line

// Key codes as the window procedure passes them (virtual keys and characters alike).
constexpr int kBackspace = 8;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kRight = 39;
constexpr int kDelete = 46;

SharedPicture g_caret_picture("edit_cursor.tga");

bool IsTypable(int code) {
  if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
      (code >= '0' && code <= '9')) {
    return true;
  }
  // The range test comes before the cast, which would otherwise cut a code such as 301 down to '-'
  // (45).
  return code > 0 && code < 128 &&
         std::string_view("_\\/ -:").find(static_cast<char>(code)) != std::string_view::npos;
}

}  // namespace

bool UiEditBox::Build() {
  text_rect_ = UiRect{x + 2, y + 2, width - 4, height - 4};
  caret_picture_ = g_caret_picture.Acquire();
  return true;
}

int UiEditBox::TextLeft(bool margin) const {
  if (alignment != kAlignCentre) return text_rect_.x;
  const int text_width = font_->StringWidth(text_);
  const int left = text_rect_.x + (text_rect_.width - text_width) / 2;
  if (left >= text_rect_.x) return left;
  // Centred text too wide for the box is aligned right so its end stays in view: 120 pixels in a
  // 100 pixel box start 20 left of it, or 23 with the margin.
  return text_rect_.x + text_rect_.width - text_width - (margin ? 3 : 0);
}

bool UiEditBox::Draw() {
  if (font_ == nullptr) return false;
  g_Screen->SetClip(text_rect_);
  const int left = TextLeft(true);
  font_->DrawString(left, text_rect_.y, text_);
  if (!inactive && caret_visible_ && caret_picture_ != nullptr) {
    g_Screen->DrawImage(*caret_picture_, left + font_->StringWidth(text_, caret_),
                        text_rect_.y - kCaretRaise, 1.0f);
  }
  g_Screen->SetClip(std::nullopt);
  return true;
}

bool UiEditBox::Mouse(int code) {
  CurrentUiHost().ShowIBeamCursor();
  if (code != mouse::kLeftDown || font_ == nullptr) return true;
  const int d = g_MouseX - TextLeft(false);
  // Two blanks after the text let a click just right of it land at its end.
  const std::string padded = text_ + "  ";
  if (d >= font_->StringWidth(padded)) {
    caret_ = text_.size();
    return true;
  }
  for (std::size_t i = 0; i <= padded.size(); ++i) {
    if (font_->StringWidth(padded, i) >= d) {
      // The first prefix at least as wide as the click offset wins; a hit in the padding is cut
      // back to the text's end.
      caret_ = std::min(i, text_.size());
      break;
    }
  }
  return true;
}

bool UiEditBox::Update() {
  if (inactive) return true;
  const std::uint32_t now = platform::clock::GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: 0x100 - 0xFFFFFF00 is 512.
  if (now - last_caret_change_ > kBlinkMs) {
    // A hidden caret always comes back, while a visible one hides only if no key is held.
    caret_visible_ = !(caret_visible_ && !CurrentUiHost().KeyHeld());
    last_caret_change_ = now;
  }
  return true;
}

bool UiEditBox::Key(int code) {
  if (inactive) return false;
  switch (code) {
    case kBackspace:
      if (caret_ > 0) text_.erase(--caret_, 1);
      return true;
    case kDelete:
      if (caret_ >= text_.size()) return false;
      text_.erase(caret_, 1);
      return true;
    case kLeft:
      if (caret_ > 0) --caret_;
      return true;
    case kRight:
      if (caret_ < text_.size()) ++caret_;
      return true;
    case kHome:
      caret_ = 0;
      return true;
    case kEnd:
      caret_ = text_.size();
      return true;
    default:
      if (!IsTypable(code)) return false;
      text_.insert(caret_, 1, static_cast<char>(code));
      ++caret_;
      return true;
  }
}

// Moving the caret to the end keeps it within the new text, as the erase and insert calls in Key
// require.
void UiEditBox::SetText(std::optional<std::string_view> text) {
  if (text) text_ = std::string(*text);
  caret_ = text_.size();
}

}  // namespace installer::toolkit
