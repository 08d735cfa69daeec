// #DBTBL creation: the element line read into a record, then the list box, the headers, the
// filter row and the scroll bar.
#include "sxpbrowser/elements/element_dbtbl.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "host/engine.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

using I = std::int64_t;

constexpr int kHeadStrings = 4;
constexpr int kColumnStrings = 6;
constexpr std::size_t kMaxTypeWord = 15;  // a longer value-type word is not a page's
constexpr int kFirstLines = 40;           // shown until the first frame counts the rows

// The word before the first ":" and what follows it; `has_colon` tells whether there was one.
struct TypeText {
  std::string_view word;
  const char* rest;
  bool has_colon;
};

TypeText SplitType(const char* text) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return {text, "", false};
  return {std::string_view(text, colon - text), colon + 1, true};
}

// False when the value-type word is too long: such a line is not a table the page meant.
bool ReadColumn(Browser* browser, char** s, DbTableColumn* column) {
  CopyCut(column->title, sizeof column->title, s[1]);

  TypeText value = SplitType(s[2]);
  if (value.word.size() > kMaxTypeWord) return false;
  if (value.word == "STR") column->valueType = kDbValueStr;
  if (value.word == "INT") column->valueType = kDbValueInt;
  if (value.word == "PING") column->valueType = kDbValuePing;
  if (value.word == "ENUM") {
    column->valueType = kDbValueEnum;
    CopyCut(column->enumList, sizeof column->enumList, value.rest);
  }

  TypeText filter = SplitType(s[3]);
  if (filter.word.size() <= kMaxTypeWord) {
    if (filter.word == "STR") column->filterType = kDbFilterStr;
    int lines_type = filter.word == "PING"    ? kDbFilterPing
                     : filter.word == "FIXED" ? kDbFilterFixed
                     : filter.word == "INT"   ? kDbFilterInt
                                              : kDbFilterNone;
    if (lines_type != kDbFilterNone && filter.has_colon) {
      column->filterType = lines_type;
      CopyCut(column->filter, sizeof column->filter, filter.rest);
    }
  }

  std::string_view sort(s[4]);
  column->sortType = sort == "STR"    ? kDbSortStr
                     : sort == "INT"  ? kDbSortInt
                     : sort == "PING" ? kDbSortPing
                                      : kDbSortNone;
  CopyCut(column->variable, sizeof column->variable, s[5]);
  browser->AddPageVariable(column->variable, kElementVariableCapacity);
  return true;
}

std::uint8_t ReadMode(std::string_view mode) {
  if (mode == "TBL_S") return kDbHeaders;
  if (mode == "TBL_F") return kDbFilters;
  if (mode == "TBL_SF") return kDbHeaders | kDbFilters;
  return 0;
}

// Reads the head and the columns; false when the line makes no element. `last_typed` gets the
// last column with a value type, -1 when none has one.
bool ReadElement(Browser* browser, int width, int stringCount, char** strings,
                 DbTableElement* element, int* last_typed) {
  element->interval = static_cast<std::uint32_t>(ReadDecimal(strings[0]));
  element->mode = ReadMode(strings[1]);
  int count = ReadDecimal(strings[2]);
  element->columnCount = count < 0 ? 0 : count > kDbMaxColumns ? kDbMaxColumns : count;
  element->sortState = ReadDecimal(strings[3]);

  *last_typed = -1;
  I percent = 0;
  for (int c = 0; c < element->columnCount; ++c) {
    int first = kHeadStrings + c * kColumnStrings;
    if (first + kColumnStrings > stringCount) break;
    char** s = strings + first;
    DbTableColumn& column = element->columns[c];
    // Percentages from the page wrap at 32 bits, so the products stay inside 64 bits.
    const int next = Wrap32(percent + ReadDecimal(s[0]));
    I left = percent * width / 100;
    column.x = Wrap32(left);
    column.width = Wrap32(I{next} * width / 100 - left);
    percent = next;
    if (!ReadColumn(browser, s, &column)) return false;
    if (column.valueType != kDbValueNone) *last_typed = c;
  }
  return true;
}

// The sprite package the selected line is filled from; loaded once.
int RowPackage() {
  static int package = -1;
  if (package == -1) package = engine::PreLoadPicture("Internet\\pix\\int_elem");
  return package;
}

struct Styles {
  int H, F, R;         // header, filter-row and row heights
  int BL, BT, BR;      // box margins
  int SL, ST, SR, SB;  // scroll-box margins
  int SX, SY, SH;      // scroll bar offsets and height change
  int RA, RI;          // scroll bar frame and track inset
  int c1, c2;          // drop-down frame and line height
};

Styles StylesOf(const ZepPage* page) {
  const short* t = page->tableStyle;
  const short* b = page->boxStyle.numbers;
  const short* s = page->sboxStyle.numbers;
  const short* r = page->scrollStyle.numbers;
  const short* c = page->comboStyle.numbers;
  return {t[4],  t[5],  t[6],  b[8],  b[9], b[10], s[8], s[9], s[10],
          s[11], s[12], s[13], s[14], r[0], r[1],  c[0], c[1]};
}

void AddColumnWidgets(DialogsSystem* dialogs, DbTableElement* e, const Styles& st, int x0, int y0,
                      int y1, int last_typed, int combo_picture) {
  Browser* browser = e->browser;
  RLCFont* f1 = FindFont(browser, browser->font1);
  RLCFont* f2 = FindFont(browser, browser->font2);
  int border = SkinBorderPackage();
  for (int c = 0; c < e->columnCount; ++c) {
    DbTableColumn& column = e->columns[c];
    if (column.width == 0) continue;
    int cx = WrapAdd(x0, column.x);
    int cw = column.width;
    int extra = c == last_typed ? st.BR + st.BL - st.SR - st.SL : 0;
    if (e->mode & kDbHeaders) {
      CheckBox* header =
          dialogs->addGP_CheckBox2(nullptr, WrapAdd(cx, st.BL), WrapAdd(y0, st.BT), column.title,
                                   f2, f1, 1, false, border, 26, 23, 20);
      header->three_state = 1;
      header->x1 = WrapAdd(WrapAdd(cx, cw), extra - st.BR);
      column.header = header;
    }
    if (!(e->mode & kDbFilters)) continue;
    const int filter_top = WrapAdd(y1, 1 - st.F);
    if (column.filterType == kDbFilterStr) {
      dialogs->addInputBox(nullptr, WrapAdd(cx, 3), filter_top, column.filter, 256, WrapSub(cw, 8),
                           st.F - 2, f1, f2);
    } else if (column.filterType != kDbFilterNone) {
      ComboBox* drop = dialogs->addGP_ComboBoxDLX(nullptr, WrapAdd(cx, st.BL - 2), filter_top,
                                                  WrapAdd(cw, extra - st.BR - st.BL), combo_picture,
                                                  st.c1, 9, 0, f2, f1, column.filter);
      drop->line_height = st.c2 + 1;
      drop->text_y = st.c2;
      drop->drop_height += st.c2 - 24;
      column.dropDown = drop;
    }
  }
}

}  // namespace

bool DbTable_Create(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                    int commandCount, char** commands, int stringCount, char** strings,
                    const char*) {
  ZepPage* page = browser->CurrentPage();
  if (commandCount < 2 || box == nullptr || page == nullptr) return true;
  if (browser->LoadPicture(page->boxStyle.picture) == -1) return true;
  if (browser->LoadPicture(page->sboxStyle.picture) == -1) return true;
  int scroll_picture = browser->LoadPicture(page->scrollStyle.picture);
  int combo_picture = browser->LoadPicture(page->comboStyle.picture);
  int row_package = RowPackage();
  if (stringCount < kHeadStrings) return true;

  const Styles st = StylesOf(page);
  // A row height from a page's #def_tbl that is not positive lays out no rows at all.
  if (st.R <= 0) return true;

  // Read whole before anything is registered: a line that breaks off leaves no half element.
  auto read = std::make_unique<DbTableElement>();
  std::memset(read.get(), 0, sizeof *read);
  int last_typed = -1;
  int width = Wrap32(I{*x1} - *x0 + 1);
  if (!ReadElement(browser, width, stringCount, strings, read.get(), &last_typed)) return true;
  CopyCut(read->tableName, sizeof read->tableName, commands[0]);
  read->browser = browser;
  read->rowPackage = row_package;

  auto* e = static_cast<DbTableElement*>(
      browser->AddFrameHandler(DbTable_Process, nullptr, sizeof(DbTableElement)));
  if (e == nullptr) return true;
  std::memcpy(e, read.get(), sizeof *e);

  int top = WrapAdd(*y0, (e->mode & kDbHeaders) ? st.H : 0);
  int bottom = WrapSub(*y1, (e->mode & kDbFilters) ? st.F : 0);
  const int height = WrapSub(bottom, top);
  int rows = height / st.R;
  DialogsSystem* dialogs = box->dialogs;
  ComplexBox* list = dialogs->addComplexBox(*x0, WrapAdd(*y0, st.H + (height - st.R * rows) / 2),
                                            rows, st.R, DbTable_DrawRow, -1, 0);
  list->x1 = WrapAdd(*x1, st.BR - st.SR);
  list->line_count = kFirstLines;
  list->user_param = e;
  e->list = list;

  AddColumnWidgets(dialogs, e, st, *x0, *y0, *y1, last_typed, combo_picture);

  if (scroll_picture != -1) {
    VScrollBar* bar = dialogs->addNewGP_VScrollBar(
        nullptr, WrapAdd(*x1, st.SX - st.SR), WrapAdd(top, st.ST + st.SY),
        WrapAdd(height, st.SH + 1 - st.ST - st.SB), 100, 0, scroll_picture, st.RA);
    bar->length = 60;
    bar->step = 10;
    // Shortened at both ends as a box's own scroll bar is.
    bar->track_shift = static_cast<std::uint8_t>(bar->track_shift - st.RI);
    bar->track_margin += 2 * st.RI;
    list->scroll_bar = bar;
    e->scroll = bar;
  }

  // The browser keeps at most 15 characters of a table's name: looking it up by that much keeps
  // one table per element name instead of a new one at every rebuild of the page.
  char stored[sizeof(DataTable::name)];
  CopyCut(stored, sizeof stored, e->tableName);
  DataTable* table = browser->FindTable(stored);
  if (table == nullptr) table = browser->AddTable(e->tableName);
  for (int c = 0; c < e->columnCount; ++c) {
    if (e->columns[c].variable[0] != '\0' && e->columns[c].variable[1] == '%') {
      table->exclude[c] = 1;
    }
  }
  table->SetColumns(e->columnCount);
  e->table = table;
  // A command that writes a column variable has the selection published again.
  for (int c = 0; c < e->columnCount; ++c) {
    if (e->columns[c].variable[0] == '\0') continue;
    WatchVariable(page, e, browser->FindPageVariable(e->columns[c].variable), false);
  }
  return true;
}

}  // namespace sxpbrowser
