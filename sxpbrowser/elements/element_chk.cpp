/*
 * Builds two- and three-state boxes in a page's dialogs and keeps a page variable set to the text
 * that stands for the box's state. Creation adds the widget first; only when the first command
 * starts with '%' does it register a frame handler, whose block links the widget to the variable's
 * name and the state texts. From then on the handler reads the box and publishes the matching
 * text. A radio button also has the other members of its group marked due, so that their handlers
 * run too.
 */
#include "sxpbrowser/elements/element_chk.h"

#include <cstring>
#include <string>

#include "host/engine.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// Handler block of a check box or radio button. The texts are copied in and cut to fit, so the
// handler does not depend on the strings passed at creation; the box is only pointed to.
struct ChkData {
  char name[48];
  char command[512];
  char clearValue[256];
  char setValue[256];
  CheckBox* box;
  std::uint8_t seenState;  // the box's state when the handler last ran
};

// There is no command here, because the sort handler publishes with an empty one.
struct SortData {
  char name[48];
  char values[3][256];  // for the states 0, 1 and 2
  CheckBox* box;
};

constexpr std::size_t kMaxLabel = 510;

// The label a box shows: a space, then the page's text.
std::string Label(const char* text) {
  return " " + std::string(text).substr(0, kMaxLabel);
}

bool IsVariableCommand(int commandCount, char** commands) {
  return commandCount >= 1 && commands[0][0] == '%';
}

// A click on a radio button clears the other buttons of its group anywhere in the box's set,
// on the screen or not: their handlers publish that in the same pass.
void SpreadRadioClick(ZepPage* page, void* block) {
  const auto* data = static_cast<const ChkData*>(block);
  const CheckBox* radio = data->box;
  // Group 0 means no group, which is what check boxes get. A state equal to seenState means
  // nothing has changed since the handler last ran, so there is nothing to spread.
  if (radio->group == 0 || radio->state == data->seenState || radio->set == nullptr) return;
  dynarray<SimpleDialog*>& widgets = radio->set->widgets;
  for (int i = 0; i < widgets.NValues; ++i) {
    const auto* other = dynamic_cast<const CheckBox*>(widgets[i]);
    if (other != nullptr && other != radio && other->group == radio->group) {
      // Only marks the other button as due; its state is not touched here.
      MarkWidgetDue(page, other);
    }
  }
}

// What differs between the two kinds. minStrings is one more than the highest string index read: 4
// for a check box, 5 for a radio button, whose group shifts the later strings by one.
struct CheckKind {
  int minStrings;
  bool radio;
  int frameClear, frameSet, frameThird, furtherFrame;
};

// #chk strings: label, value when clear, value when set, initial state.
// #rad strings: label, group, value when clear, value when set, initial state.
bool CreateCheckOrRadio(const CheckKind& kind, Browser* browser, PageBox* box, int x0, int y0,
                        int commandCount, char** commands, int stringCount, char** strings) {
  if (box == nullptr || stringCount < kind.minStrings) return true;
  int group = kind.radio ? ReadDecimal(strings[1]) : 0;
  // For a radio button with the strings "A", "3", "off", "on", "1", the group is 3, the clear text
  // "off", the set text "on" and the initial state "1".
  const char* clearValue = strings[kind.radio ? 2 : 1];
  const char* setValue = strings[kind.radio ? 3 : 2];
  const char* initial = strings[kind.radio ? 4 : 3];

  CheckBox* check = box->dialogs->addGP_CheckBox(
      nullptr, x0, y0, Label(strings[0]).c_str(), FindFont(browser, browser->font1),
      FindFont(browser, browser->font2), group, false, SkinBorderPackage(), kind.frameClear,
      kind.frameSet, kind.frameThird);
  check->further_frame = kind.furtherFrame;

  // Stays empty when no variable is bound, so the page's initial state decides below.
  const char* value = "";
  ZepPage* page = browser->CurrentPage();
  if (page != nullptr && IsVariableCommand(commandCount, commands)) {
    value = page->GetOrAddVariable(commands[0], kElementVariableCapacity);
    auto* data = static_cast<ChkData*>(page->AddFrameHandler(ChkProcess, nullptr, sizeof(ChkData)));
    CopyCut(data->name, sizeof data->name, commands[0]);
    // Set before the block is tied to the widget, since SpreadRadioClick reads the box through it.
    data->box = check;
    CopyCut(data->clearValue, sizeof data->clearValue, clearValue);
    CopyCut(data->setValue, sizeof data->setValue, setValue);
    if (commandCount >= 2) CopyCut(data->command, sizeof data->command, commands[1]);
    TieFrameHandler(page, data, check, SpreadRadioClick);
    WatchVariable(page, data, value, false);
  }

  // A value the variable already holds wins over the page's initial state.
  if (value[0] != '\0') {
    // A value that matches neither text leaves the state as the box was created. When both texts
    // are equal the second test wins and the box is set.
    if (std::strcmp(value, clearValue) == 0) check->state = 0;
    if (std::strcmp(value, setValue) == 0) check->state = 1;
  } else {
    // Only the exact text "0" clears the box; an empty text or "2" sets it.
    check->state = std::strcmp(initial, "0") == 0 ? 0 : 1;
  }
  return true;
}

}  // namespace

bool CreateCheck(Browser* browser, PageBox* box, int* x0, int* y0, int*, int*, int commandCount,
                 char** commands, int stringCount, char** strings, const char*) {
  return CreateCheckOrRadio({4, false, 30, 31, 29, 32}, browser, box, *x0, *y0, commandCount,
                            commands, stringCount, strings);
}

bool CreateRadio(Browser* browser, PageBox* box, int* x0, int* y0, int*, int*, int commandCount,
                 char** commands, int stringCount, char** strings, const char*) {
  return CreateCheckOrRadio({5, true, 34, 35, 33, 36}, browser, box, *x0, *y0, commandCount,
                            commands, stringCount, strings);
}

// Strings: label, group, the values for the states 0, 1 and 2, initial state.
bool CreateSort(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int*, int commandCount,
                char** commands, int stringCount, char** strings, const char*) {
  // The initial state is read from index 5, so fewer than six strings create nothing.
  if (box == nullptr || stringCount < 6) return true;
  CheckBox* check = box->dialogs->addGP_CheckBox(
      nullptr, *x0, *y0, Label(strings[0]).c_str(), FindFont(browser, browser->font2),
      FindFont(browser, browser->font1), ReadDecimal(strings[1]), false, SkinBorderPackage(), 26,
      23, 20);
  check->three_state = 1;
  check->x1 = *x1;

  ZepPage* page = browser->CurrentPage();
  if (page == nullptr || !IsVariableCommand(commandCount, commands)) return true;
  char* value = page->GetOrAddVariable(commands[0], kElementVariableCapacity);
  auto* data =
      static_cast<SortData*>(page->AddFrameHandler(SortProcess, nullptr, sizeof(SortData)));
  TieFrameHandler(page, data, check);
  WatchVariable(page, data, value, false);
  CopyCut(data->name, sizeof data->name, commands[0]);
  for (int i = 0; i < 3; ++i) CopyCut(data->values[i], sizeof data->values[i], strings[2 + i]);
  data->box = check;
  const char* initial = strings[5];
  // Anything but "0" or "1" selects state 2. Unlike the check box, the switch starts from the
  // page's initial state whatever the variable holds.
  check->state = std::strcmp(initial, "0") == 0 ? 0 : std::strcmp(initial, "1") == 0 ? 1 : 2;
  return true;
}

void ChkProcess(Browser* browser, void* block, int) {
  auto* data = static_cast<ChkData*>(block);
  // Recorded on each run, so that SpreadRadioClick can tell a new click from a state already
  // handled here.
  data->seenState = data->box->state;
  const char* wanted = data->box->state != 0 ? data->setValue : data->clearValue;
  PublishToVariable(browser, data->name, data->command, wanted);
}

void SortProcess(Browser* browser, void* block, int) {
  auto* data = static_cast<SortData*>(block);
  // Higher states share the third text, which keeps the index inside values.
  int state = data->box->state < 2 ? data->box->state : 2;
  PublishToVariable(browser, data->name, "", data->values[state]);
}

}  // namespace sxpbrowser
