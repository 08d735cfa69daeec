/*
 * Builds two kinds of drop-down list whose selection is kept in a page variable. MakeCombo does
 * the shared work: it checks the input, gets the variable, registers a frame handler with its data
 * block and creates the widget. The creators then add the entries and restore the selection from
 * the variable, or from the default when the variable is empty. From then on the process functions
 * read the widget's current line and publish it, the first kind as an index and the second as the
 * text paired with the entry.
 */
#include "sxpbrowser/elements/element_cbb.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/engine.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// Lives in the block handed out by AddFrameHandler. The texts are copies, cut to fit; combo points
// to a widget created through the box's dialogs.
struct CbbData {
  char name[48];
  char command[512];
  ComboBox* combo;
};

struct Cbb2Data {
  // Has to stay the first member: MakeCombo fills every block through a CbbData pointer.
  CbbData head;   // name, change command and widget, as for #cbb
  char** values;  // host heap; one per entry
  int valueCount;
};

constexpr int kVisibleLines = 9;
constexpr int kScrollWidth = 10;
constexpr int kScrollLength = 100;
constexpr int kScrollStep = 10;
constexpr int kStandardLineHeight = 25;

// What both drop-down kinds share: the checks, the variable, the handler and the widget.
struct Combo {
  // Null means that nothing was made, and the creators stop there.
  ComboBox* widget = nullptr;
  void* data = nullptr;
  char* value = nullptr;
};

// All checks come before the variable and the handler are created, so a refused element leaves
// neither behind. The first command must be a variable name starting with '%'; the second, if
// given, is the change command. dataSize must be at least that of CbbData.
Combo MakeCombo(Browser* browser, PageBox* box, int x0, int y0, int x1, int commandCount,
                char** commands, FrameFunction process, FrameFunction release, int dataSize) {
  ZepPage* page = browser->CurrentPage();
  if (box == nullptr || page == nullptr) return {};
  int comboPicture = browser->LoadPicture(page->comboStyle.picture);
  int scrollPicture = browser->LoadPicture(page->scrollStyle.picture);
  if (comboPicture == -1 || commandCount < 1 || commands[0][0] != '%') return {};

  Combo combo;
  combo.value = page->GetOrAddVariable(commands[0], kElementVariableCapacity);
  // Both kinds' data blocks start with the #cbb block.
  combo.data = page->AddFrameHandler(process, release, dataSize);
  auto* head = static_cast<CbbData*>(combo.data);
  CopyCut(head->name, sizeof head->name, commands[0]);
  if (commandCount >= 2) CopyCut(head->command, sizeof head->command, commands[1]);

  const short* style = page->comboStyle.numbers;
  combo.widget = box->dialogs->addGP_ComboBoxDLX(
      nullptr, x0, y0, WrapSub(x1, x0), comboPicture, style[0], kVisibleLines, 0,
      FindFont(browser, browser->font2), FindFont(browser, browser->font1), nullptr);
  head->combo = combo.widget;
  TieFrameHandler(page, combo.data, combo.widget);
  WatchVariable(page, combo.data, combo.value, false);
  // A missing scroll picture is no failure: the list simply keeps going without an assigned bar.
  if (scrollPicture != -1) {
    VScrollBar* bar = nullptr;
    combo.widget->AssignScroll(box->dialogs, &bar, scrollPicture, page->scrollStyle.numbers[0],
                               kScrollWidth);
    if (bar != nullptr) {
      bar->length = kScrollLength;
      bar->step = kScrollStep;
      // Shortened at both ends by the style's inset, as a box's own scroll bar is.
      int inset = page->scrollStyle.numbers[1];
      // An inset of 3 lowers the shift by 3 and raises the margin by 6, once for each end.
      bar->track_shift = static_cast<std::uint8_t>(bar->track_shift - inset);
      bar->track_margin += 2 * inset;
    }
  }
  return combo;
}

// The default entry of a list whose variable is still empty: the last string, when the list
// has entries. A selection outside the entries becomes the first entry.
void SelectDefault(ComboBox* combo, int stringCount, char** strings) {
  // A single string is the default itself with no entries before it, so there is nothing to
  // select. With three entries "2" selects the last one, while "3" or a negative number selects
  // the first.
  if (combo->line_count < 1 || stringCount < 2) return;
  int selection = ReadDecimal(strings[stringCount - 1]);
  combo->current_line = selection >= 0 && selection < combo->line_count ? selection : 0;
}

}  // namespace

// The last string is the default index and those before it are the entries: "A", "B", "C", "1"
// gives three lines with "B" selected.
bool CreateCombo(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int*, int commandCount,
                 char** commands, int stringCount, char** strings, const char*) {
  Combo combo = MakeCombo(browser, box, *x0, *y0, *x1, commandCount, commands, CbbProcess, nullptr,
                          sizeof(CbbData));
  if (combo.widget == nullptr) return true;
  ZepPage* page = browser->CurrentPage();
  const short* style = page->comboStyle.numbers;
  ComboBox* widget = combo.widget;
  widget->line_height = style[1];
  widget->text_x = style[2];
  widget->text_y = style[3];
  widget->list_x = style[4];
  // The drop height is corrected for one line's difference from the standard: a line height of 30
  // adds 5.
  widget->drop_height += style[1] - kStandardLineHeight;

  for (int i = 0; i + 1 < stringCount; ++i) widget->AddLine(strings[i]);
  // The variable wins over the default, so a selection published earlier survives when the page is
  // built again. An index outside the entries falls back to 0.
  if (combo.value[0] != '\0') {
    int selection = ReadDecimal(combo.value);
    widget->current_line = selection >= 0 && selection < widget->line_count ? selection : 0;
  } else {
    SelectDefault(widget, stringCount, strings);
  }
  return true;
}

// Strings come as label and value pairs followed by the default index: "Red", "r", "Blue", "b",
// "1" gives (5 - 1) / 2 = 2 pairs with "Blue" selected.
bool CreateCombo2(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int*, int commandCount,
                  char** commands, int stringCount, char** strings, const char*) {
  Combo combo = MakeCombo(browser, box, *x0, *y0, *x1, commandCount, commands, Cbb2Process,
                          Cbb2Release, sizeof(Cbb2Data));
  if (combo.widget == nullptr) return true;
  ZepPage* page = browser->CurrentPage();
  ComboBox* widget = combo.widget;
  widget->line_height = page->comboStyle.numbers[1] + 1;
  widget->text_y = page->comboStyle.numbers[1];
  auto* data = static_cast<Cbb2Data*>(combo.data);

  int pairs = stringCount > 0 ? (stringCount - 1) / 2 : 0;
  // The extra byte keeps the request above zero when there are no pairs.
  data->values = static_cast<char**>(_ExMalloc(pairs * static_cast<int>(sizeof(char*)) + 1));
  for (int i = 0; i < pairs; ++i) {
    widget->AddLine(strings[2 * i]);
    int size = static_cast<int>(std::strlen(strings[2 * i + 1])) + 1;
    data->values[i] = static_cast<char*>(_ExMalloc(size));
    std::memcpy(data->values[i], strings[2 * i + 1], size);
    // Raised only after the slot is filled, so Cbb2Release and Cbb2Process never touch an unset
    // pointer.
    data->valueCount = i + 1;
  }

  if (combo.value[0] != '\0') {
    // Matches the stored value, not the label. The loop runs to the end, so among equal values the
    // last one is selected; with no match the widget's own line stays.
    for (int i = 0; i < pairs; ++i) {
      if (std::strcmp(data->values[i], combo.value) == 0) widget->current_line = i;
    }
  } else {
    SelectDefault(widget, stringCount, strings);
  }
  return true;
}

// Publishes the zero-based line number as decimal text, the same form CreateCombo reads back.
// Sixteen bytes hold any 32-bit int with sign and terminator.
void CbbProcess(Browser* browser, void* block, int) {
  auto* data = static_cast<CbbData*>(block);
  char text[16];
  std::snprintf(text, sizeof text, "%d", data->combo->current_line);
  PublishToVariable(browser, data->name, data->command, text);
}

void Cbb2Process(Browser* browser, void* block, int) {
  auto* data = static_cast<Cbb2Data*>(block);
  int line = data->head.combo->current_line;
  // A list without a selected entry has no value to publish.
  if (line < 0 || line >= data->valueCount) return;
  PublishToVariable(browser, data->head.name, data->head.command, data->values[line]);
}

// Frees the value copies before the array that holds them, then clears both fields. The block
// itself and the widget are not freed here.
void Cbb2Release(Browser*, void* block, int) {
  auto* data = static_cast<Cbb2Data*>(block);
  for (int i = 0; i < data->valueCount; ++i) _ExFree(data->values[i]);
  _ExFree(data->values);
  data->values = nullptr;
  data->valueCount = 0;
}

}  // namespace sxpbrowser
