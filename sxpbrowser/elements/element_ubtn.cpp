/*
 * Builds a button from up to three widgets that share one loaded picture. Everything that can
 * refuse the line is checked before the first widget is added, so a false return leaves the box as
 * it was. The pictures go in ahead of the button that lies over them, and only the button is given
 * a command.
 */
#include "sxpbrowser/elements/element_ubtn.h"

#include <cstdint>

#include "host/engine.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"

namespace sxpbrowser {

bool CreateSpriteTextButton(Browser* browser, PageBox* box, int* x0, int* y0, int*, int*,
                            int commandCount, char** commands, int stringCount, char** strings,
                            const char*) {
  if (box == nullptr || stringCount < 7) return false;
  const int picture = browser->LoadPicture(strings[0]);
  if (picture == -1) return false;
  const int pictureFrame = ReadDecimal(strings[1]);
  const int dx = ReadDecimal(strings[2]);
  const int dy = ReadDecimal(strings[3]);
  const int buttonFrame = ReadDecimal(strings[4]);
  const int secondFrame = ReadDecimal(strings[5]);
  // Added in 64 bits and wrapped back, since a corner and an offset near the ends of the int range
  // would overflow a plain sum.
  const int bx = Wrap32(std::int64_t{*x0} + dx);
  const int by = Wrap32(std::int64_t{*y0} + dy);

  DialogsSystem* dialogs = box->dialogs;
  if (pictureFrame != -1) dialogs->addGPPicture(nullptr, *x0, *y0, picture, pictureFrame);
  if (secondFrame != -1) dialogs->addGPPicture(nullptr, bx, by, picture, secondFrame);
  GP_TextButton* button = dialogs->addGP_TextButton(nullptr, bx, by, strings[6], picture,
                                                    buttonFrame, FindFont(browser, browser->font2),
                                                    FindFont(browser, browser->font1));
  if (commandCount >= 1) BindCommand(button, browser, commands[0]);
  return true;
}

}  // namespace sxpbrowser
