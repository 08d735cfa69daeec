/*
 * Builds the page's clickable buttons inside a box's dialog list and ties the first command to
 * each one. Both creators take the element's rectangle by pointer and change it in place, so the
 * caller sees where the button ended up. They return true on every path, including those where a
 * missing box, page, caption or picture means that no button is made.
 */
#include "sxpbrowser/elements/element_btn.h"

#include <cstdint>

#include "host/engine.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// Frame numbers within a button picture: the first belongs to the skin's package, the next two to
// the picture of the page's own style.
constexpr int kStandardFrame = 11;  // the skin's standard button
constexpr int kStyleFrame = 14;
constexpr int kStyleActiveFrame = 17;
constexpr int kStyleLimit = 124;

// Adds in 64 bits and then narrows, since coordinates come from the page and a plain int sum could
// overflow.
void Move(int dx, int dy, int* x0, int* y0, int* x1, int* y1) {
  *x0 = Wrap32(std::int64_t{*x0} + dx);
  *x1 = Wrap32(std::int64_t{*x1} + dx);
  *y0 = Wrap32(std::int64_t{*y0} + dy);
  *y1 = Wrap32(std::int64_t{*y1} + dy);
}

}  // namespace

bool CreateButton(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                  int commandCount, char** commands, int stringCount, char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (box == nullptr || page == nullptr || stringCount < 1) return true;
  SimpleDialog* button = nullptr;
  // The standard button keeps its place and takes its height from the skin: with y0 = 20 and a
  // frame 25 high, y1 becomes 44. Any other mode uses the page's style, which shifts the rectangle
  // but keeps its size.
  if (page->buttonMode == 1) {
    int skin = SkinBorderPackage();
    button = box->dialogs->addStdGP_TextButton(
        *x0, *y0, Wrap32(std::int64_t{*x1} - *x0 + 1), strings[0], skin, kStandardFrame,
        FindFont(browser, browser->font2), FindFont(browser, browser->font1));
    *y1 = Wrap32(std::int64_t{*y0} + GPS.GetGPHeight(skin, kStandardFrame) - 1);
  } else {
    int picture = browser->LoadPicture(page->buttonStyle.picture);
    // Leaves before Move, so the rectangle is unchanged when the picture can't be loaded.
    if (picture == -1) return true;
    const short* style = page->buttonStyle.numbers;
    Move(style[3], style[4], x0, y0, x1, y1);
    GP_TextButtonLimited* limited = box->dialogs->addGP_TextButtonLimited(
        nullptr, *x0, *y0, strings[0], picture, kStyleFrame, kStyleActiveFrame, kStyleLimit,
        FindFont(browser, "XXWF"), FindFont(browser, "XXYF"));
    limited->text_dy -= 1;
    button = limited;
  }
  // Without a command the button is still shown, just not bound.
  if (commandCount >= 1) BindCommand(button, browser, commands[0]);
  return true;
}

bool CreateSpriteButton(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                        int commandCount, char** commands, int stringCount, char** strings,
                        const char*) {
  ZepPage* page = browser->CurrentPage();
  if (box == nullptr || page == nullptr || stringCount < 1) return true;
  int picture = browser->LoadPicture(page->sbuttonStyle.picture);
  if (picture == -1) return true;
  const short* style = page->sbuttonStyle.numbers;
  Move(style[3], style[4], x0, y0, x1, y1);
  // Uses the rectangle after the shift. With x0 = 100, x1 = 299 and style[5] = 80 the sprite
  // starts at 199 - 40 = 159.
  int centre = Wrap32((std::int64_t{*x0} + *x1) / 2 - style[5] / 2);
  box->dialogs->addGPPicture(nullptr, centre, *y0, picture, style[0]);
  // The caption button is placed relative to the sprite's corner and uses the frame after the
  // sprite's; only this button receives the command, not the sprite.
  GP_TextButton* button = box->dialogs->addGP_TextButton(
      nullptr, Wrap32(std::int64_t{centre} + style[1]), Wrap32(std::int64_t{*y0} + style[2]),
      strings[0], picture, style[0] + 1, FindFont(browser, browser->font2),
      FindFont(browser, browser->font1));
  if (commandCount >= 1) BindCommand(button, browser, commands[0]);
  return true;
}

}  // namespace sxpbrowser
