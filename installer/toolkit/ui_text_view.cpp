/*
 * Wraps a file into lines once, then draws those the scroll position selects. The font and the
 * rectangle must be set before LoadText, which wraps by them, and LoadText must precede Build,
 * which sizes the scroll bar from the number of lines. Each draw reads the bar's position anew, so
 * a drag or click needs no further call to take effect.
 */
#include "installer/toolkit/ui_text_view.h"

#include <algorithm>

#include "installer/toolkit/ui_screen.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace installer::toolkit {
namespace {

// Text files were read a buffer of 1024 at a time: a piece ends after a line break or after
// 1023 characters, whichever comes first.
constexpr std::size_t kPieceSize = 1023;

// The file's text as a text-mode read gives it: every CR LF pair becomes one LF.
std::string TextModeRead(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A CR not followed by LF, even at the end of the file, is kept.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  return text;
}

}  // namespace

bool UiTextView::LoadText(std::string_view path) {
  auto bytes = platform::files::ReadFile(platform::paths::AnsiToHostPath(path));
  if (!bytes || font_ == nullptr) return false;
  const std::string text = TextModeRead(*bytes);
  const UiRect box{x, y, width, height};
  std::vector<UiLine> wrapped;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    // A line of 2500 characters is wrapped as pieces of 1023, 1023 and 454, each starting on a new
    // line.
    if (end - pos > kPieceSize) end = pos + kPieceSize;
    const std::string_view piece = std::string_view(text).substr(pos, end - pos);
    wrapped.clear();
    font_->WrapLines(box, piece, wrapped);
    std::size_t at = 0;
    for (const UiLine& line : wrapped) {
      // The counts of a piece's lines add up to its length, so no character is lost; a count of 0
      // adds an empty line.
      lines_.emplace_back(piece.substr(at, static_cast<std::size_t>(line.count)));
      at += static_cast<std::size_t>(line.count);
    }
    pos = end;
  }
  return true;
}

bool UiTextView::Build() {
  inner_ = UiRect{x + 15, y + 10, width - 55, height - 20};
  auto bar = std::make_unique<UiScrollBar>();
  bar->x = x + width - 20;
  bar->y = y;
  bar->width = 22;
  bar->height = height;
  scroll_bar_ = AddChild(std::move(bar));
  SetHandler(*scroll_bar_, [](UiWidget&) { return true; });
  if (font_ != nullptr) {
    const int content = static_cast<int>(lines_.size()) * font_->line_height();
    // An empty text counts as 1 pixel, which keeps the divisor of the ratio, and of the bar's
    // steps, from being 0.
    scroll_bar_->content_size = content != 0 ? content : 1;
    scroll_bar_->step = font_->line_height();
    scroll_bar_->view_size = height;
    scroll_bar_->visible_ratio =
        static_cast<float>(scroll_bar_->view_size) / static_cast<float>(scroll_bar_->content_size);
    scroll_bar_->position = 0;
  }
  // Comes after the ratio is set, because the bar copies it to its scroller here.
  scroll_bar_->Build();
  return true;
}

bool UiTextView::Draw() {
  if (font_ == nullptr) return false;
  g_Screen->SetClip(inner_);
  const float position = scroll_bar_ != nullptr ? scroll_bar_->position : 0.0f;
  // The whole part picks the first line, the fraction shifts it up: position 0.25 of 102 lines is
  // 25.5, so with 12 pixel lines drawing starts at index 25, 6 pixels above the inner top.
  const float p = std::max(0.0f, position * static_cast<float>(lines_.size()));
  const auto first = static_cast<std::size_t>(p);
  int top = inner_.y - static_cast<int>((p - static_cast<float>(first)) *
                                        static_cast<float>(font_->line_height()));
  for (std::size_t i = first; i < lines_.size() && top <= inner_.y + inner_.height; ++i) {
    font_->DrawString(inner_.x, top, lines_[i]);
    top += font_->line_height();
  }
  // Follows the text because the scroller sets its own clip, which would cut the lines.
  if (scroll_bar_ != nullptr) scroll_bar_->Draw();
  g_Screen->SetClip(std::nullopt);
  return true;
}

bool UiTextView::Mouse(int code) {
  // The result is dropped, so the parent runs no handler for this view.
  UiWidget::Mouse(code);
  return false;
}

}  // namespace installer::toolkit
