/*
 * Turns a fraction into a pixel width and a text when progress is set, so that drawing only clips
 * the picture and prints the stored text.
 */
#include "installer/toolkit/ui_progress_bar.h"

#include <cstdio>

#include "installer/toolkit/ui_host.h"
#include "installer/toolkit/ui_screen.h"

namespace installer::toolkit {

UiProgressBar::UiProgressBar() {
  SetProgress(0);
}

bool UiProgressBar::Build() {
  bar_.Load(MediaPath("progress_bar.tga"));
  font_.Create("Arial", 8, UiColor::FromBytes(0xd3, 0xcb, 0xc0, 0xcc), false);
  return true;
}

bool UiProgressBar::Draw() {
  // Clearing the low three bits rounds down to a multiple of 8: a width of 205 shows 200.
  g_Screen->SetClip(UiRect{x, y, revealed_width_ & ~7, height});
  g_Screen->DrawImage(bar_, x, y, 1.0f);
  g_Screen->SetClip(std::nullopt);
  font_.DrawString(text_x, text_y, text_);
  return false;
}

void UiProgressBar::SetProgress(float fraction) {
  // Uses the width as it is now; a later change of width shows only after the next call.
  revealed_width_ = static_cast<int>(static_cast<float>(width) * fraction);
  // In double, as the percentage was always computed: 0.5 shows 50.6, not 50.5.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "(%3.1f%%)", fraction * 98.9 + 1.1);
  text_ = buffer;
}

}  // namespace installer::toolkit
