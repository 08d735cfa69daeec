// Pieces shared by the forms runtime's own sources; not part of the contract.
#pragma once

#include <string>
#include <string_view>

#include "platform/forms.h"

namespace platform::forms::internal {

// A caption as shown: a single "&" marks an access key and is not shown, "&&" shows one "&".
std::string ShownCaption(std::string_view text);
int LineHeightPixels();
// Draws `form`, border and title bar included, with its outer top-left corner at (x, y).
void PaintForm(display::Framebuffer& frame, const Form& form, int x, int y);
// The open list of a combo box, at (x, y), `width` pixels wide.
void PaintDropDown(display::Framebuffer& frame, const Control& combo, int x, int y, int width);

}  // namespace platform::forms::internal
