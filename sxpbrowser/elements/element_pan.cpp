/*
 * Both elements get their frame from AddPanel, which looks the style up by the number in the first
 * string. CreatePanel stops there, while CreateCaptionPanel lays a text button over the frame and
 * binds the command to the border, not to the caption. A style that cannot be drawn is no failure
 * to the caller: both still return true.
 */
#include "sxpbrowser/elements/element_pan.h"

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

// The framed border of panel style `strings[0]`, or null when the style cannot be drawn.
CustomBorder* AddPanel(Browser* browser, PageBox* box, int x0, int y0, int x1, int y1,
                       int stringCount, char** strings) {
  ZepPage* page = browser->CurrentPage();
  if (box == nullptr || page == nullptr || stringCount < 1) return nullptr;
  int package = -1;
  const PanelStyle* style = FindPanelStyle(browser, page, ReadDecimal(strings[0]), &package);
  if (style == nullptr) return nullptr;
  return AddStyledBorder(box->dialogs, x0, y0, x1, y1, *style, package);
}

}  // namespace

bool CreatePanel(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1, int, char**,
                 int stringCount, char** strings, const char*) {
  AddPanel(browser, box, *x0, *y0, *x1, *y1, stringCount, strings);
  return true;
}

bool CreateCaptionPanel(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                        int commandCount, char** commands, int stringCount, char** strings,
                        const char*) {
  CustomBorder* border = AddPanel(browser, box, *x0, *y0, *x1, *y1, stringCount, strings);
  // Without a frame the caption and the command are left out as well.
  if (border == nullptr) return true;
  if (stringCount >= 2) {
    RLCFont* f1 = FindFont(browser, browser->font1);
    int x = Wrap32((std::int64_t{*x0} + *x1) / 2);
    // Centres the caption by the height of a "W" in font1, one pixel higher: with y0 = 100, y1 =
    // 140 and a height of 16, y is 224 / 2 - 1 = 111.
    int y = Wrap32((std::int64_t{*y0} + *y1 - GetRLCHeight(f1, 'W')) / 2 - 1);
    box->dialogs->addTextButton(nullptr, x, y, strings[1], FindFont(browser, browser->font2), f1,
                                FindFont(browser, browser->font3), 1);
  }
  if (commandCount >= 1) BindCommand(border, browser, commands[0]);
  return true;
}

}  // namespace sxpbrowser
