/*
 * Reads the column definitions once, then walks the remaining strings row by row, framing each
 * cell and turning its text into a sprite or text button. The Table local carries what all cells
 * share, plus a cursor into the commands, so links take their commands in reading order. A link
 * whose widget could not be made takes none, and the next link gets that command.
 */
#include "sxpbrowser/elements/element_stbl.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/engine.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// In bytes, with a leading "{" or "|" counted.
constexpr std::size_t kMaxCellText = 255;
// Counts everything in front of the first comma, the ".gp" included.
constexpr std::size_t kMaxSpriteName = 58;
constexpr int kCellInset = 6;

struct Column {
  int width;
  int align;
};

struct Table {
  Browser* browser;
  DialogsSystem* set;
  const PanelStyle* style;
  int package;
  int width;  // W: the element's width, the percent base of sprite offsets and frames
  int commandCount;
  char** commands;
  int nextCommand = 0;
  RLCFont *f1, *f2, *f3;
};

// Sums in 64 bits before narrowing, because coordinates built from page numbers could overflow an
// int, which is undefined.
int Add(int a, std::int64_t b) {
  return Wrap32(a + b);
}

// Links beyond the last command keep their widget but stay unbound.
void BindNext(Table& table, SimpleDialog* widget) {
  if (table.nextCommand < table.commandCount) {
    BindCommand(widget, table.browser, table.commands[table.nextCommand++]);
  }
}

// "|name.gp,dx,dy,frameA,frameB": a sprite centred in the cell. A reference that cannot be read
// or a picture not available yet leaves the cell empty.
SimpleDialog* AddSprite(Table& table, const char* reference, int x, int y, int cellWidth, int h) {
  const char* comma = std::strchr(reference, ',');
  if (comma == nullptr || static_cast<std::size_t>(comma - reference) > kMaxSpriteName) {
    return nullptr;
  }
  std::string name(reference, comma);
  std::size_t gp = name.find(".gp");
  if (gp == std::string::npos) return nullptr;
  // Cuts the suffix and whatever follows it: "tree.gp,0,0,1,2" loads "tree".
  name.resize(gp);

  int numbers[4];
  const char* p = comma + 1;
  for (int i = 0; i < 4; ++i) {
    int used = 0;
    // dx is read with a percent base of 0, the other three with the table's width. A list that
    // ends early leaves `p` on the terminator, so the remaining numbers are read from an empty
    // text.
    numbers[i] = ParseNumber(p, &used, i == 0 ? 0 : table.width);
    p += used;
    if (*p != '\0') ++p;  // the separator behind each number
  }
  const int dx = numbers[0], dy = numbers[1], frameA = numbers[2], frameB = numbers[3];

  int package = table.browser->LoadPicture(name.c_str());
  if (package == -1) return nullptr;
  GPS.LoadGP(package);
  int spriteWidth = GPS.GetGPWidth(package, frameB);
  int spriteHeight = GPS.GetGPHeight(package, frameB);
  // Centred by the size of frameB. A sprite larger than the cell sticks out on both sides: width
  // 60 in a cell of 40 starts at (40 - 60) / 2 = -10.
  return table.set->addGP_Button(nullptr, Add(x, std::int64_t{dx} + (cellWidth - spriteWidth) / 2),
                                 Add(y, std::int64_t{dy} + (h - spriteHeight) / 2), package, frameA,
                                 frameB);
}

SimpleDialog* AddText(Table& table, char* text, bool link, int align, int x, int y, int cellWidth,
                      int h) {
  // An unknown alignment leaves the cell framed but empty.
  if (align < 0 || align > 2) return nullptr;
  RLCFont* first = link ? table.f3 : table.f1;
  RLCFont* second = link ? table.f2 : table.f1;
  FitText(text, second, cellWidth - kCellInset);
  // With a cell height of 20 and a letter height of 10 the text starts (20 - 10) / 2 - 1 = 4 below
  // the cell's top.
  int top = Add(y, (std::int64_t{h} - GetRLCHeight(second, 'C')) / 2 - 1);
  // For centre and right this is the middle or the right end of the text, not its start, so
  // `align` has to go along to addTextButton.
  int left = align == 0   ? Add(x, kCellInset)
             : align == 1 ? Add(x, cellWidth / 2)
                          : Add(x, std::int64_t{cellWidth} - kCellInset);
  return table.set->addTextButton(nullptr, left, top, text, first, second, second, align);
}

// Works on a local copy, since FitText edits the text in place. The "{" is tested before the "|",
// so "{|name.gp,..." is a sprite that runs a command.
void AddCell(Table& table, const char* cellText, const Column& column, int x, int y, int h) {
  char text[kMaxCellText + 1];
  CopyCut(text, sizeof text, cellText);
  bool link = text[0] == '{';
  char* shown = link ? text + 1 : text;
  SimpleDialog* widget = shown[0] == '|'
                             ? AddSprite(table, shown + 1, x, y, column.width, h)
                             : AddText(table, shown, link, column.align, x, y, column.width, h);
  if (link && widget != nullptr) BindNext(table, widget);
}

}  // namespace

bool CreateStaticTable(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                       int commandCount, char** commands, int stringCount, char** strings,
                       const char*) {
  ZepPage* page = browser->CurrentPage();
  if (box == nullptr || page == nullptr || stringCount < 2) return true;
  int package = -1;
  const PanelStyle* style = FindPanelStyle(browser, page, ReadDecimal(strings[1]), &package);
  if (style == nullptr) return true;
  // A negative count would pass the string count check below.
  std::int64_t n = ReadDecimal(strings[0]);
  // Computed in 64 bits, so a huge count cannot overflow. Past this check every column has both
  // its strings and the vector's size is bounded by the string count: n = 3 needs at least 8
  // strings.
  if (n < 0 || stringCount < 2 * n + 2) return true;

  Table table{browser,
              box->dialogs,
              style,
              package,
              Wrap32(std::int64_t{*x1} - *x0),
              commandCount,
              commands,
              0,
              FindFont(browser, browser->font1),
              FindFont(browser, browser->font2),
              FindFont(browser, browser->font3)};
  std::vector<Column> columns(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The division drops the remainder, so columns can fall short of the element: three of 33
    // percent in a width of 200 take 66 each, 198 in all.
    columns[i].width = Wrap32(std::int64_t{ReadDecimal(strings[2 + 2 * i])} * table.width / 100);
    columns[i].align = ReadDecimal(strings[3 + 2 * i]);
  }

  int next = static_cast<int>(2 * n + 2);
  int y = *y0;
  while (next < stringCount) {
    int h = ReadDecimal(strings[next++]);
    int x = *x0;
    for (const Column& column : columns) {
      // The frame reaches one past the next cell's start, so neighbours overlap: a cell at x 10 of
      // width 50 is framed from 10 to 61 and the next begins at 60.
      AddStyledBorder(box->dialogs, x, y, Add(x, std::int64_t{column.width} + 1),
                      Add(y, std::int64_t{h} + 1), *style, package);
      // A last row short of texts still gets all its frames.
      if (next < stringCount) AddCell(table, strings[next++], column, x, y, h);
      x = Add(x, column.width);
    }
    y = Add(y, h);
  }
  *y1 = y;
  return true;
}

void FitText(char* text, RLCFont* font, int width) {
  // Character starts, so a character of several bytes is dropped whole.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; text[at] != '\0';) {
    starts.push_back(at);
    int length = 0;
    GetRLCWidthUNICODE(font, text + at, &length);
    // Steps at least one byte, or a character reported with length 0 would loop forever.
    at += length > 0 ? static_cast<std::size_t>(length) : 1;
  }
  if (starts.size() <= 3) return;
  for (std::size_t keep = starts.size() - 3; GetRLCStrWidth(text, font) > width; --keep) {
    // Fits in place, because the three or more characters from here on take at least three bytes
    // plus the terminator. "abcdefgh" becomes "abcde...", then "abcd...".
    std::memcpy(text + starts[keep], "...", 4);
    // Only "..." is left now and stays even if it is wider than `width`; going on would wrap the
    // unsigned `keep`.
    if (keep == 0) break;
  }
}

}  // namespace sxpbrowser
