// #DBTBL at run time: the frame step (sort, filter, selection, GETTBL) and the row drawing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine.h"
#include "platform/clock.h"
#include "sxpbrowser/elements/element_cell_text.h"
#include "sxpbrowser/elements/element_dbtbl.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/ping/pinger.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxValue = 511;     // characters of a cell a filter or variable sees
constexpr std::size_t kMaxEnumItem = 499;  // a longer item is not shown in place of the index
constexpr int kCellHeight = 256;

const char* Cell(const DataTable* table, int row, int column) {
  const char* text = table->cells[row * table->columns + column];
  return text != nullptr ? text : "";
}

// Columns that both the element and the table's rows have.
int UsableColumns(const DbTableElement* e) {
  return std::min(e->columnCount, e->table->columns);
}

// Item `index` of a "|"-separated list; nullopt for a negative index, an index past the last
// item, or an item too long to stand for the index.
std::optional<std::string_view> EnumItem(std::string_view list, int index) {
  if (index < 0) return std::nullopt;
  for (int i = 0; i < index; ++i) {
    std::size_t bar = list.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    list.remove_prefix(bar + 1);
  }
  std::string_view item = list.substr(0, list.find('|'));
  if (item.size() > kMaxEnumItem) return std::nullopt;
  return item;
}

int PingOf(const char* text) {
  return PingHost(ReadUnsignedDecimal(text));
}

// The drop-down's chosen line; 0 (no filter) without a drop-down or without a valid choice.
int SelectedLine(const ComboBox* drop) {
  if (drop == nullptr || drop->current_line < 0 || drop->current_line >= drop->line_count) return 0;
  return drop->current_line;
}

void SortStateFromHeaders(DbTableElement* e) {
  for (int c = 0; c < e->columnCount; ++c) {
    const CheckBox* header = e->columns[c].header;
    if (header == nullptr) continue;
    if (header->state == 1) e->sortState = c + 1;
    if (header->state == 2) e->sortState = -(c + 1);
  }
}

// Compares two cells by the column's sort type: negative, zero or positive.
struct SortKeys {
  int type;
  std::vector<std::string> texts;     // kDbSortStr: lower-cased
  std::vector<std::int64_t> numbers;  // kDbSortInt, kDbSortPing

  int Compare(int a, int b) const {
    if (type == kDbSortStr) return texts[a].compare(texts[b]);
    return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
  }
};

SortKeys KeysOf(const DataTable* t, int column, int type) {
  SortKeys keys{type, {}, {}};
  for (int r = 0; r < t->rows; ++r) {
    const char* cell = Cell(t, r, column);
    if (type == kDbSortStr) {
      std::string lower(cell);
      for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      }
      keys.texts.push_back(std::move(lower));
    } else {
      keys.numbers.push_back(type == kDbSortInt ? ReadDecimal(cell) : PingOf(cell));
    }
  }
  return keys;
}

// The column the sort state names; -1 for none. A sort state from the page that names no
// column of the table sorts nothing.
int SortColumn(const DbTableElement* e) {
  const std::int64_t state = e->sortState;
  if (state == 0) return -1;
  const std::int64_t column = (state < 0 ? -state : state) - 1;
  return column < UsableColumns(e) ? static_cast<int>(column) : -1;
}

// Orders the rows as passes of neighbour swaps would (a swap only where two rows are out of
// order), which is the stable order; the keys are read once per sort, not per comparison.
void SortRows(DbTableElement* e) {
  DataTable* t = e->table;
  const int column = SortColumn(e);
  if (column < 0 || t->rows < 2) return;
  int type = e->columns[column].sortType;
  if (type == kDbSortNone) return;
  SortKeys keys = KeysOf(t, column, type);
  bool descending = e->sortState < 0;
  auto before = [&](int a, int b) {
    int result = keys.Compare(a, b);
    return descending ? result > 0 : result < 0;
  };
  std::vector<int> order(t->rows);
  std::iota(order.begin(), order.end(), 0);
  if (std::is_sorted(order.begin(), order.end(), before)) return;
  std::stable_sort(order.begin(), order.end(), before);
  std::vector<char*> cells(t->cells, t->cells + t->rows * t->columns);
  for (int r = 0; r < t->rows; ++r) {
    std::memcpy(t->cells + r * t->columns, cells.data() + order[r] * t->columns,
                t->columns * sizeof(char*));
  }
  t->Changed();
}

bool NumberLinePasses(const char* line, std::int64_t value) {
  switch (line[0]) {
    case '<':
      return value < ReadDecimal(line + 1);
    case '>':
      return value > ReadDecimal(line + 1);
    case '=':
      return value == ReadDecimal(line + 1);
    default:
      return value == ReadDecimal(line);
  }
}

bool ColumnPasses(const DbTableColumn& column, const char* cell) {
  int sel = SelectedLine(column.dropDown);
  if (sel == 0 && (column.filter[0] == '\0' || column.dropDown != nullptr)) return true;
  std::string value(cell, std::min(std::strlen(cell), kMaxValue));
  if (column.valueType == kDbValueEnum) {
    if (auto item = EnumItem(column.enumList, ReadDecimal(value.c_str()))) value = *item;
  }
  const char* line = sel != 0 ? column.dropDown->lines[sel] : "";
  switch (column.filterType) {
    case kDbFilterStr:
      return value.find(column.filter) != std::string::npos;
    case kDbFilterPing:
      return sel == 0 || NumberLinePasses(line, PingOf(value.c_str()));
    case kDbFilterInt:
      return sel == 0 || NumberLinePasses(line, ReadDecimal(value.c_str()));
    case kDbFilterFixed:
      return sel == 0 || value == line;
    default:
      return true;
  }
}

void FilterRows(DbTableElement* e) {
  DataTable* t = e->table;
  t->shownCount = 0;
  if (t->rows < 1) return;
  // Sized here: rows may have come and gone since the list was last made.
  t->shown = static_cast<int*>(_ExRealloc(t->shown, t->rows * static_cast<int>(sizeof(int))));
  int columns = UsableColumns(e);
  for (int r = 0; r < t->rows; ++r) {
    bool passes = true;
    for (int k = 0; k < columns && passes; ++k) passes = ColumnPasses(e->columns[k], Cell(t, r, k));
    if (passes) t->shown[t->shownCount++] = r;
  }
  t->Changed();
}

// Whether the sort or the filter reads round-trip times as things stand.
bool ReadsPings(const DbTableElement* e) {
  const int sorted = SortColumn(e);
  if (sorted >= 0 && e->columns[sorted].sortType == kDbSortPing) return true;
  const int columns = UsableColumns(e);
  for (int k = 0; k < columns; ++k) {
    const DbTableColumn& column = e->columns[k];
    if (column.filterType == kDbFilterPing && SelectedLine(column.dropDown) != 0) return true;
  }
  return false;
}

// Records the filters' chosen lines and texts; true when one differs from what the last step
// saw.
bool TakeFilterInputs(DbTableElement* e) {
  bool changed = false;
  for (int k = 0; k < e->columnCount; ++k) {
    const DbTableColumn& column = e->columns[k];
    const int line = SelectedLine(column.dropDown);
    if (line != e->seen.lines[k]) {
      e->seen.lines[k] = line;
      changed = true;
    }
    if (std::memcmp(column.filter, e->seen.filters[k], sizeof column.filter) != 0) {
      std::memcpy(e->seen.filters[k], column.filter, sizeof column.filter);
      changed = true;
    }
  }
  return changed;
}

void CopySelection(DbTableElement* e) {
  DataTable* t = e->table;
  int s = e->list->selected;
  bool selected = s >= 0 && s < t->shownCount;
  int columns = UsableColumns(e);
  for (int k = 0; k < e->columnCount; ++k) {
    const char* name = e->columns[k].variable;
    if (name[0] == '\0') continue;
    const char* cell = selected && k < columns ? Cell(t, t->shown[s], k) : "";
    std::string cut(cell, std::min(std::strlen(cell), kMaxValue));
    PublishToVariable(e->browser, name, "", cut.c_str());
  }
}

void RequestRows(DbTableElement* e) {
  std::uint32_t now = platform::clock::GetTickCount();
  if (e->requested && now - e->lastRequest <= e->interval) return;
  e->browser->RequestTable(e->tableName, "TW");
  e->lastRequest = now;
  e->requested = true;
}

// The text a cell shows by its column's value type; empty when it shows nothing.
std::string ShownText(const DbTableColumn& column, const char* cell) {
  switch (column.valueType) {
    case kDbValueStr:
    case kDbValueInt:
      return cell;
    case kDbValueEnum:
      if (auto item = EnumItem(column.enumList, ReadDecimal(cell))) return std::string(*item);
      return {};
    case kDbValuePing: {
      int time = PingOf(cell);
      return time != 0 ? std::to_string(time) : std::string();
    }
    default:
      return {};
  }
}

int FloorHalf(int value) {
  return value >= 0 ? value / 2 : -((1 - value) / 2);
}

}  // namespace

void DbTable_Process(Browser*, void* data, int) {
  auto* e = static_cast<DbTableElement*>(data);
  DataTable* t = e->table;
  if (t == nullptr) return;
  DbTableSeen& seen = e->seen;
  const std::uint32_t now = platform::clock::GetTickCount();
  SortStateFromHeaders(e);
  const bool reads_pings = ReadsPings(e);
  const bool rows_changed = !seen.valid || t->changes != seen.changes ||
                            (reads_pings && now - seen.pingTick >= kDbPingRefresh);
  const bool filters_changed = TakeFilterInputs(e);
  const bool sort = rows_changed || e->sortState != seen.sortState;
  if (sort) SortRows(e);
  // The sort counts as a change of the table when it moved rows.
  const bool filter = rows_changed || filters_changed || t->changes != seen.changes;
  if (filter) FilterRows(e);
  if (reads_pings && (sort || filter)) seen.pingTick = now;
  e->list->line_count = t->shownCount;

  ZepPage* page = e->browser->CurrentPage();
  const bool written = TakeWatchedWrite(page, e);
  if (filter || written || e->list->selected != seen.selected) {
    CopySelection(e);
    TakeWatchedWrite(page, e);  // its own writes
  }
  seen.valid = true;
  seen.changes = t->changes;
  seen.sortState = e->sortState;
  seen.selected = e->list->selected;
  RequestRows(e);
}

void DbTable_DrawRow(int x, int y, int width, int height, int line, int state, void* element) {
  auto* e = static_cast<DbTableElement*>(element);
  DataTable* t = e->table;
  if (t == nullptr) return;
  if (t->shownCount > t->rows) t->shownCount = t->rows;
  if (line < 0 || line >= t->shownCount) return;
  if (state == 2) {
    static const int kNoCorners[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    DrawFilledRect3(x, WrapAdd(y, 1), WrapAdd(x, width - 1), WrapAdd(y, height), kNoCorners,
                    e->rowPackage, 3, 1);
  }
  int row = t->shown[line];
  if (row < 0 || row >= t->rows) return;
  int font_height = GetRLCHeight(&SpecialBlackFont, 'C');
  RLCFont* font = state == 1 ? &SpecialRedFont : &SpecialBlackFont;
  int top = WrapAdd(y, FloorHalf(height - font_height) - 1);
  int columns = UsableColumns(e);
  for (int k = 0; k < columns; ++k) {
    const DbTableColumn& column = e->columns[k];
    std::string text = ShownText(column, Cell(t, row, k));
    if (text.empty()) continue;
    const int left = WrapAdd(x, column.x);
    DrawCellText(e->browser, WrapAdd(left, 6), top, WrapAdd(left, WrapSub(column.width, 1)),
                 kCellHeight, font, text.c_str(), state == 2);
  }
}

}  // namespace sxpbrowser
