/*
 * Build fetches a shared picture, Draw paints it while a flag is set, and a left press flips that
 * flag; before Build, Draw paints nothing.
 */
#include "installer/toolkit/ui_check_box.h"

#include "installer/toolkit/ui_screen.h"

namespace installer::toolkit {
namespace {

SharedPicture g_check_mark("text_icon_on.tga");

}  // namespace

bool UiCheckBox::Build() {
  mark_ = g_check_mark.Acquire();
  return true;
}

bool UiCheckBox::Draw() {
  if (checked && mark_ != nullptr) g_Screen->DrawImage(*mark_, x, y, 1.0f);
  return true;
}

bool UiCheckBox::Mouse(int code) {
  if (code != mouse::kLeftDown) return false;
  checked = !checked;
  return true;
}

}  // namespace installer::toolkit
