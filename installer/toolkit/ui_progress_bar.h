// UiProgressBar: the bar picture revealed from the left in steps of 8 pixels, with the
// percentage "(n.n%)" drawn in its own small font.
#pragma once

#include <string>

#include "installer/toolkit/tga_image.h"
#include "installer/toolkit/ui_font.h"
#include "installer/toolkit/ui_widget.h"

namespace installer::toolkit {

class UiProgressBar : public UiWidget {
 public:
  UiProgressBar();

  // Reads "<media folder>\progress_bar.tga" and creates the font; true.
  bool Build() override;
  // Draws the revealed part of the bar and the percentage; false.
  bool Draw() override;

  // `fraction` in 0..1: the revealed width becomes trunc(width * fraction) and the text shows
  // fraction * 98.9 + 1.1 percent (so it never reads 0).
  void SetProgress(float fraction);

  const std::string& text() const { return text_; }
  int revealed_width() const { return revealed_width_; }

  int text_x = 308;  // where the percentage is drawn; the progress page may move x
  int text_y = 282;

 private:
  TgaImage bar_;
  UiFont font_;
  int revealed_width_ = 0;
  std::string text_;
};

}  // namespace installer::toolkit
