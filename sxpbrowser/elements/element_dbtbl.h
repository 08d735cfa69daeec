// #DBTBL: one of the browser's data tables shown as a scrolling owner-drawn list of up to 16
// columns, with optional three-state sort headers above it and an optional filter row below.
//
// Page parameters:
//   commands  1: the table name (cut to 31 characters); a second command must be present
//   strings   1: request interval in milliseconds; 2: mode "TBL_S" (headers), "TBL_F"
//             (filters), "TBL_SF" (both), anything else neither; 3: column count (at most 16);
//             4: initial sort state (k > 0 ascending by column k - 1, k < 0 descending by
//             column -k - 1, 0 none);
//             then six per column: width in percent of the element; title; value type "STR",
//             "INT", "PING" or "ENUM:a|b|c"; filter "STR", or "PING:", "FIXED:" or "INT:"
//             followed by the drop-down's lines separated by "|" (the first means no filter);
//             sort type "STR", "INT" or "PING"; the page variable that receives the column's
//             cell of the selected row.
//
// The element lives as a frame handler of its page: it keeps the table's rows sorted in place,
// filtered into the table's shown list, the selected row copied into the column variables, and
// asks the server for changed rows with GETTBL once per interval. A frame costs what changed,
// not the table's rows: the sort is redone when the rows or the sort state changed, the filter
// when the rows, the order or a filter's choice or text changed, the selection when it, the
// shown rows or one of its variables changed. Round-trip times change with time alone: a sort
// or filter by them is redone every kDbPingRefresh milliseconds, which also keeps the table's
// hosts among those the pinger pings. The table belongs to the browser and outlives the page;
// the record and its widgets go with the page.
//
// Host thread only.
#pragma once

#include <cstdint>

#include "sxpbrowser/elements/element_registry.h"

class CheckBox;
class ComboBox;
class ComplexBox;
class VScrollBar;

namespace sxpbrowser {

struct DataTable;

inline constexpr int kDbMaxColumns = 16;
inline constexpr std::uint32_t kDbPingRefresh = 500;  // ms; the pinger forgets hosts after 1000

// DbTableColumn::valueType
enum : int {
  kDbValueNone = 0,
  kDbValueStr = 1,   // the cell as it is
  kDbValueInt = 2,   // a decimal number, shown as it is
  kDbValuePing = 3,  // an IPv4 address as one decimal number; its round-trip time is shown
  kDbValueEnum = 4,  // an index into the column's enumeration list
};

// DbTableColumn::filterType
enum : int {
  kDbFilterNone = 0,
  kDbFilterStr = 1,    // a text field: the value must contain the typed text
  kDbFilterPing = 2,   // a drop-down of number conditions on the round-trip time
  kDbFilterFixed = 3,  // a drop-down of exact values
  kDbFilterInt = 4,    // a drop-down of number conditions ("<n", ">n", "=n" or "n")
};

// DbTableColumn::sortType
enum : int {
  kDbSortNone = 0,  // rows compare equal: sorting by such a column keeps their order
  kDbSortStr = 1,   // text, without regard to case
  kDbSortInt = 2,   // decimal values
  kDbSortPing = 3,  // round-trip times of the addresses
};

// DbTableElement::mode
enum : std::uint8_t {
  kDbHeaders = 1,  // TBL_S
  kDbFilters = 2,  // TBL_F
};

struct DbTableColumn {
  char title[256];
  int width;  // pixels; a column of width 0 has no widgets and draws nothing
  int x;      // offset from the element's left edge
  int valueType;
  char enumList[512];  // the items of an ENUM column, separated by "|"
  char filter[512];    // the drop-down's lines, or the text typed into the filter field
  int filterType;
  int sortType;
  char variable[32];
  CheckBox* header;    // null without headers or for a column of width 0
  ComboBox* dropDown;  // null unless the column has a drop-down filter
};

// What the frame step last worked from; zero (not valid) until the first step.
struct DbTableSeen {
  bool valid;
  std::uint32_t changes;  // DataTable::changes after the step
  int sortState;
  int selected;  // the list box's selected line
  int lines[kDbMaxColumns];
  char filters[kDbMaxColumns][sizeof DbTableColumn::filter];
  std::uint32_t pingTick;  // when round-trip times were last read for the sort or filter
};

struct DbTableElement {
  int columnCount;  // 0 to 16
  DbTableColumn columns[kDbMaxColumns];
  std::uint32_t lastRequest;  // tick of the last GETTBL
  bool requested;             // a GETTBL went out
  std::uint32_t interval;     // milliseconds between two GETTBL
  char tableName[32];
  int sortState;
  std::uint8_t mode;  // kDbHeaders | kDbFilters
  DataTable* table;   // the browser's; stays where it is while the browser's list grows
  ComplexBox* list;
  VScrollBar* scroll;  // null when the page has no scroll picture
  int rowPackage;      // sprite package the selected row is filled from ("int_elem")
  Browser* browser;
  DbTableSeen seen;
};

// The create function of #DBTBL.
bool DbTable_Create(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                    int commandCount, char** commands, int stringCount, char** strings,
                    const char* align);

// The frame handler: headers to sort state, sort, filter, selection, GETTBL.
void DbTable_Process(Browser* browser, void* data, int size);

// The list box's line drawing; `element` is the DbTableElement.
void DbTable_DrawRow(int x, int y, int width, int height, int line, int state, void* element);

}  // namespace sxpbrowser
