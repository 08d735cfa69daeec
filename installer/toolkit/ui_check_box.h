// UiCheckBox: a check mark ("<media folder>\text_icon_on.tga") drawn at the box's position
// while checked; a left press turns it over.
#pragma once

#include <memory>

#include "installer/toolkit/ui_widget.h"

namespace installer::toolkit {

class UiCheckBox : public UiWidget {
 public:
  // Loads the shared check mark; true.
  bool Build() override;
  // Draws the check mark while checked; true.
  bool Draw() override;
  // A left press inverts `checked` and returns true; other codes return false.
  bool Mouse(int code) override;

  bool checked = false;

 private:
  std::shared_ptr<TgaImage> mark_;
};

}  // namespace installer::toolkit
