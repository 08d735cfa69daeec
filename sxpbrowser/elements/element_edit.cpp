/*
 * Builds an input box directly on a page variable's buffer: the variable is found or added first,
 * its capacity then limits the typing, and the finished box is tied back to the page.
 */
#include "sxpbrowser/elements/element_edit.h"

#include <algorithm>

#include "host/engine.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// Ceiling for large buffers; a 64-byte variable gives min(500, 63) = 63, which leaves one byte for
// the terminating zero.
constexpr int kMaxEditLength = 500;

}  // namespace

bool CreateEdit(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                int commandCount, char** commands, int stringCount, char** strings, const char*) {
  // Without a box or a first command that starts with "%", no field is made, yet the result is
  // still true.
  if (box == nullptr || commandCount < 1 || commands[0][0] != '%') return true;
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr) return true;
  char* value = page->GetOrAddVariable(commands[0], kElementVariableCapacity);
  // A variable made earlier with a smaller buffer bounds the field to that buffer.
  int length = std::min(kMaxEditLength, VariableCapacity(page, commands[0]) - 1);
  InputBox* input = box->dialogs->addInputBox(nullptr, *x0, *y0, value, length, WrapSub(*x1, *x0),
                                              WrapSub(*y1, *y0), FindFont(browser, browser->font1),
                                              FindFont(browser, browser->font3));
  if (stringCount >= 1) input->first_option = ReadDecimal(strings[0]) != 0;
  if (stringCount == 2) input->second_option = ReadDecimal(strings[1]) != 0;
  TieEditedVariable(page, input, value);
  return true;
}

}  // namespace sxpbrowser
