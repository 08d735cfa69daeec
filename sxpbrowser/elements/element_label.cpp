#include "sxpbrowser/elements/element_label.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/engine.h"
#include "sxpbrowser/commands/command_format.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/elements/element_hex.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/elements/value_cells.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr int kMaxInput = 500;
constexpr int kLabelValues = 16;

// The data block of the label's frame handler, owned by the page.
struct LabelRecord {
  char variable[64];
  char format[256];
  std::uint32_t addresses[kLabelValues];  // 0 in slots without an address
  std::int32_t addressCount;              // strings after the format, valid or not
  std::uint8_t invalid;  // an address string did not read: the format shows which one
};

// The first empty widget slot of the set: a null entry, else the slot the next widget takes.
int FirstEmptySlot(PageBox* box) {
  if (box == nullptr) return -1;
  auto& widgets = box->dialogs->widgets;
  for (int i = 0; i < widgets.NValues; ++i) {
    if (widgets[i] == nullptr) return i;
  }
  return widgets.NValues;
}

// The box's place among the current page's boxes, from 0; -1 when it is not one of them.
int BoxNumber(Browser* browser, const PageBox* box) {
  const ZepPage* page = browser->CurrentPage();
  for (int i = 0; page != nullptr && i < page->boxCount; ++i) {
    if (page->boxes[i] == box) return i;
  }
  return -1;
}

// The variable may be an older one of the page with a buffer of its own size: the text goes
// in through the helper that cuts it to that buffer.
void Refresh(Browser* browser, void* data, int) {
  auto* record = static_cast<LabelRecord*>(data);
  std::int32_t values[kLabelValues] = {};
  for (int i = 0; i < record->addressCount; ++i) {
    // An address string that did not read names no cell; its text is shown instead.
    if (record->invalid || ReadValueCell(record->addresses[i], &values[i])) continue;
    PublishToVariable(browser, record->variable, "", "exception!");
    return;
  }
  // The format is the page's: only the command formatter's safe conversions take the values.
  const std::string text =
      FormatCommand(record->format,
                    {values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                     values[7], values[8], values[9], values[10], values[11], values[12],
                     values[13], values[14], values[15]},
                    kElementVariableCapacity - 1);
  PublishToVariable(browser, record->variable, "", text.c_str());
}

}  // namespace

bool CreateLabel(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                 int commandCount, char** commands, int stringCount, char** strings,
                 const char* align) {
  if (box == nullptr) return false;
  char name[64];
  // The slot repeats from box to box: a label past the page's first box also carries the
  // box's place in the page, so that labels in different boxes never share a variable.
  const int box_number = BoxNumber(browser, box);
  if (box_number <= 0) {
    std::snprintf(name, sizeof name, "LV_01ED67_%d", FirstEmptySlot(box));
  } else {
    std::snprintf(name, sizeof name, "LV_01ED67_%d_%d", FirstEmptySlot(box), box_number);
  }
  char* value = browser->AddPageVariable(name, kElementVariableCapacity);
  if (value == nullptr) return false;
  auto* record =
      static_cast<LabelRecord*>(browser->AddFrameHandler(Refresh, nullptr, sizeof(LabelRecord)));
  if (record == nullptr) return false;
  std::memset(record, 0, sizeof *record);
  CopyCut(record->variable, sizeof record->variable, name);
  CopyCut(record->format, sizeof record->format, strings[0]);
  for (int i = 1; i < stringCount && record->addressCount < kLabelValues; ++i) {
    const int slot = record->addressCount++;
    if (!ReadPageHex(strings[i], &record->addresses[slot])) {
      // The page's own text goes into the format: the formatter copies any "%" in it safely.
      std::snprintf(record->format, sizeof record->format, "InvHexValue%d:%s", slot, strings[i]);
      record->invalid = 1;
    }
  }

  InputBox* input = box->dialogs->addInputBox(
      nullptr, *x0, *y0, value, kMaxInput, Wrap32(std::int64_t{*x1} - *x0),
      Wrap32(std::int64_t{*y1} - *y0), FindFont(browser, browser->font1),
      FindFont(browser, browser->font3));
  input->centred = std::strcmp(align, "c") == 0 ? 1 : 0;
  input->flags &= static_cast<std::uint8_t>(~engine::kEnabled);
  // The text is formatted while the screen shows it, and whenever the page hands the variable
  // out by name, so every reader sees it fresh.
  TieFrameHandler(browser->CurrentPage(), record, input);
  WatchVariable(browser->CurrentPage(), record, value, true);
  if (commandCount >= 1) BindCommand(input, browser, commands[0]);
  return true;
}

}  // namespace sxpbrowser
