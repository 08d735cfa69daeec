/*
 * Stacks two dialog items at one spot, a sprite button first and the text button after it, and
 * takes both positions from the size of the button frame. The look comes from the style held by
 * the current page, so that style has to be set before the button's line is read. The caption
 * shifts and the command go to the text button.
 */
#include "sxpbrowser/elements/element_gpbtn.h"

#include <cstdint>

#include "host/engine.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

bool CreateStyledButton(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                        int commandCount, char** commands, int, char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (box == nullptr || page == nullptr) return false;
  const auto& style = page->gpButtonStyle;
  const int picture = browser->LoadPicture(style.picture);
  if (picture == -1) return false;
  const int textFrame = style.numbers[0];
  const int buttonFrame = style.numbers[1];
  const int width = GPS.GetGPWidth(picture, buttonFrame);
  const int height = GPS.GetGPHeight(picture, buttonFrame);
  // The sum is taken in 64 bits so that large coordinates cannot overflow before the halving. With
  // x0 = 100, x1 = 201 and a width of 41, the middle is 150 and bx is 150 - 20 = 130.
  const int bx = Wrap32((std::int64_t{*x0} + *x1) / 2 - width / 2);
  const int by = Wrap32((std::int64_t{*y0} + *y1) / 2 - height / 2);

  DialogsSystem* dialogs = box->dialogs;
  dialogs->addGP_Button(nullptr, bx, by, picture, buttonFrame, buttonFrame);
  GP_TextButton* button = dialogs->addGP_TextButton(nullptr, bx, by, strings[0], picture, textFrame,
                                                    FindFont(browser, browser->font1),
                                                    FindFont(browser, browser->font2));
  button->text_dx += style.numbers[2];  // shift a: the later of the two offset fields
  button->text_dy += style.numbers[3];  // shift b: the earlier one
  if (commandCount >= 1) BindCommand(button, browser, commands[0]);
  return true;
}

}  // namespace sxpbrowser
