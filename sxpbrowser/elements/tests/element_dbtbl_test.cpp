// The table element: its widgets from a page line, and its frame step over a browser table.
#include "sxpbrowser/elements/element_dbtbl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/engine.h"
#include "platform/clock.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/tests/page_fixture.h"
#include "sxpbrowser/ping/pinger.h"

namespace sxpbrowser {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Two columns over an element 101 pixels wide: a text column and a number column with a
// drop-down of number conditions.
constexpr char kTwoColumns[] =
    "#ebox[%b](x:0,y:0,x1:300,y1:299)"
    "#DBTBL(%b[x:0,y:0,w:100,h:199],{players}{x},1000,TBL_SF,2,0,"
    "50,Name,STR,STR,STR,%name,"
    "50,Score,\"ENUM:zero|one|two\",\"INT:All|<100|5|>100\",INT,%score)";

class DbTableTest : public testing::PageTest {
 protected:
  DbTableTest() {
    const_cast<ElementType*>(FindElementType("#DBTBL"))->create = DbTable_Create;
    WritePicture("Internet\\pix\\i_bor0");
    WritePicture("Internet\\pix\\int_elem");
  }
  ~DbTableTest() override {
    for (int i = 0; i < browser_.tableCount; ++i) {
      browser_.tables[i]->DropRows();
      _ExFree(browser_.tables[i]);
    }
    _ExFree(browser_.tables);
  }

  DbTableElement* Element(int index = 0) {
    if (index >= page_->frameHandlerCount) return nullptr;
    return static_cast<DbTableElement*>(page_->frameHandlers[index].data);
  }

  void Frame(DbTableElement* e) { DbTable_Process(&browser_, e, sizeof *e); }

  // Appends rows of cells as the server's answers would.
  void AddRows(DataTable* t, const Rows& rows) {
    int total = t->rows + static_cast<int>(rows.size());
    t->cells = static_cast<char**>(_ExRealloc(t->cells, total * t->columns * sizeof(char*)));
    t->shown = static_cast<int*>(_ExRealloc(t->shown, total * sizeof(int)));
    for (const auto& row : rows) {
      for (int c = 0; c < t->columns; ++c) {
        const std::string& text = row[c];
        char* cell = static_cast<char*>(_ExMalloc(static_cast<int>(text.size()) + 1));
        std::memcpy(cell, text.c_str(), text.size() + 1);
        t->cells[t->rows * t->columns + c] = cell;
      }
      t->shown[t->rows] = t->rows;
      ++t->rows;
    }
    t->Changed();
  }

  // Column `column` of every shown row, in shown order.
  static std::vector<std::string> Shown(const DataTable* t, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < t->shownCount; ++i) {
      texts.emplace_back(t->cells[t->shown[i] * t->columns + column]);
    }
    return texts;
  }

  template <class W>
  std::vector<W*> WidgetsOf() {
    std::vector<W*> found;
    dynarray<SimpleDialog*>& widgets = page_->boxes[0]->dialogs->widgets;
    for (int i = 0; i < widgets.NValues; ++i) {
      if (auto* w = dynamic_cast<W*>(widgets[i])) found.push_back(w);
    }
    return found;
  }
};

TEST_F(DbTableTest, ColumnsAndWidgetsFollowTheLineAndThePageStyles) {
  int slider = WritePicture("Interface\\_Slider");
  ASSERT_EQ(Parse(kTwoColumns), -1);
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->tableName, "players");
  EXPECT_EQ(e->interval, 1000u);
  EXPECT_EQ(e->mode, kDbHeaders | kDbFilters);
  ASSERT_EQ(e->columnCount, 2);
  EXPECT_EQ(e->columns[0].x, 0);
  EXPECT_EQ(e->columns[0].width, 50);
  EXPECT_EQ(e->columns[1].x, 50);
  EXPECT_EQ(e->columns[1].width, 51);
  EXPECT_EQ(e->columns[1].valueType, kDbValueEnum);
  EXPECT_STREQ(e->columns[1].enumList, "zero|one|two");
  EXPECT_EQ(e->columns[1].filterType, kDbFilterInt);
  EXPECT_STREQ(browser_.FindPageVariable("%score"), "");

  // Rows: header 24, filter row 25, row height 26 -> five rows between 24 and 174, centred.
  ComplexBox* list = e->list;
  EXPECT_EQ(list->x, 0);
  EXPECT_EQ(list->y, 34);
  EXPECT_EQ(list->visible_lines, 5);
  EXPECT_EQ(list->line_height, 26);
  EXPECT_EQ(list->x1, 86);  // 100 - 16 + 2
  EXPECT_EQ(list->line_count, 40);
  EXPECT_EQ(list->user_param, e);

  auto headers = WidgetsOf<CheckBox>();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0]->x, 1);
  EXPECT_EQ(headers[0]->y, 1);
  EXPECT_EQ(headers[0]->x1, 48);
  EXPECT_EQ(headers[1]->x, 51);
  EXPECT_EQ(headers[1]->x1, 85);  // the last typed column ends at the scroll bar
  EXPECT_EQ(headers[1]->three_state, 1);
  EXPECT_EQ(headers[1]->state, 0);

  auto fields = WidgetsOf<InputBox>();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->buffer, e->columns[0].filter);
  EXPECT_EQ(fields[0]->x, 3);
  EXPECT_EQ(fields[0]->y, 175);
  auto drops = WidgetsOf<ComboBox>();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0]->x, 49);
  EXPECT_EQ(drops[0]->x1 - drops[0]->x + 1, 34);
  EXPECT_EQ(drops[0]->line_count, 4);
  EXPECT_EQ(drops[0]->line_height, 26);

  ASSERT_NE(e->scroll, nullptr);
  EXPECT_EQ(list->scroll_bar, e->scroll);
  EXPECT_EQ(e->scroll->package, slider);
  EXPECT_EQ(e->scroll->x, 85);
  EXPECT_EQ(e->scroll->y, 24);
  EXPECT_EQ(e->scroll->y1 - e->scroll->y + 1, 151);
  EXPECT_EQ(e->scroll->length, 60);
  EXPECT_EQ(e->scroll->step, 10);

  ASSERT_EQ(browser_.tableCount, 1);
  EXPECT_EQ(e->table, browser_.tables[0]);
  EXPECT_EQ(e->table->columns, 2);
}

TEST_F(DbTableTest, LinesThatMakeNoElement) {
  const char* box = "#ebox[%b](x:0,y:0,x1:300,y1:299)";
  struct Case {
    const char* styles;
    const char* line;
  } cases[] = {
      {"", "#DBTBL(%b[x:0],{t},1000,TBL_S,1,0)"},   // one command
      {"", "#DBTBL(%b[x:0],{t}{x},1000,TBL_S,1)"},  // three strings
      {"#def_box(no\\such,0,1,2,3,7,6,5,4,1,1,2,2)", "#DBTBL(%b[x:0],{t}{x},1,TBL_S,0,0)"},
      {"#def_tbl(0,0,0,0,24,25,0,0,0,0,0,0,0,0)", "#DBTBL(%b[x:0],{t}{x},1,TBL_S,0,0)"},  // rows 0
      // A value-type word of 16 characters: the column variables read before it stay.
      {"",
       "#DBTBL(%b[x:0],{t}{x},1,TBL_S,2,0,50,A,STR,STR,STR,%a,50,B,ABCDEFGHIJKLMNOP,STR,"
       "STR,%b)"},
  };
  for (const Case& c : cases) {
    page_->ApplyStyleDefaults();
    ASSERT_EQ(Parse(std::string(c.styles) + box + c.line), -1) << c.line;
    EXPECT_EQ(page_->frameHandlerCount, 0) << c.line;
    EXPECT_TRUE(WidgetsOf<ComplexBox>().empty()) << c.line;
    page_->DropLayout();
  }
  EXPECT_NE(browser_.FindPageVariable("%a"), nullptr);
  EXPECT_EQ(browser_.FindPageVariable("%b"), nullptr);
}

TEST_F(DbTableTest, AtMostSixteenColumns) {
  std::string line = "#ebox[%b](x:0,y:0,x1:300,y1:299)#DBTBL(%b[x:0,w:199],{t}{x},1,,20,0";
  for (int c = 0; c < 20; ++c) line += ",5,T,STR,,STR,%c" + std::to_string(c);
  ASSERT_EQ(Parse(line + ")"), -1);
  ASSERT_NE(Element(), nullptr);
  EXPECT_EQ(Element()->columnCount, 16);
  EXPECT_EQ(Element()->table->columns, 16);
  EXPECT_NE(browser_.FindPageVariable("%c15"), nullptr);
  EXPECT_EQ(browser_.FindPageVariable("%c16"), nullptr);
}

TEST_F(DbTableTest, SortsByTheSortStateThenByTheClickedHeader) {
  // Initial sort state -2: descending by the second column from the first frame.
  ASSERT_EQ(Parse("#ebox[%b](x:0,y:0,x1:300,y1:299)"
                  "#DBTBL(%b[x:0,w:100],{t}{x},1,TBL_S,2,-2,"
                  "50,N,STR,,STR,%n,50,S,INT,,INT,%s)"),
            -1);
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  AddRows(e->table, {{"b", "7"}, {"a", "30"}, {"C", "7"}, {"d", "-1"}});
  Frame(e);
  EXPECT_EQ(Shown(e->table, 0), (std::vector<std::string>{"a", "b", "C", "d"}));

  e->columns[1].header->state = 1;  // clicked once: ascending; equal rows keep their order
  Frame(e);
  EXPECT_EQ(Shown(e->table, 0), (std::vector<std::string>{"d", "b", "C", "a"}));

  e->columns[0].header->state = 2;  // the last column with a state wins
  Frame(e);
  EXPECT_EQ(e->sortState, 2);
  e->columns[1].header->state = 0;
  Frame(e);
  EXPECT_EQ(e->sortState, -1);
  EXPECT_EQ(Shown(e->table, 0), (std::vector<std::string>{"d", "C", "b", "a"}));

  // A sort state that names no column of the table sorts nothing.
  for (int state : {3, -17, -2147483647 - 1}) {
    e->columns[0].header->state = 0;
    e->columns[1].header->state = 0;
    e->sortState = state;
    Frame(e);
    EXPECT_EQ(Shown(e->table, 0), (std::vector<std::string>{"d", "C", "b", "a"})) << state;
  }
}

TEST_F(DbTableTest, FiltersByDropDownLineTypedTextAndEnumItem) {
  ASSERT_EQ(Parse(kTwoColumns), -1);
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  AddRows(e->table, {{"ann", "5"}, {"bob", "150"}, {"cid", "99"}, {"dan", "2"}, {"eve", "x"}});
  ComboBox* drop = e->columns[1].dropDown;
  struct Case {
    int line;           // of the score drop-down: All, <100, 5, >100
    const char* typed;  // into the name field
    std::vector<std::string> names;
  } cases[] = {
      {0, "", {"ann", "bob", "cid", "dan", "eve"}},
      {1, "", {"ann", "cid", "dan", "eve"}},  // "2" is the item "two", read as 0
      {2, "", {"ann"}},                       // "5" has no item and stays
      {3, "", {"bob"}},
      {1, "n", {"ann", "dan"}},
      {0, "N", {}},  // the typed text is matched with its case
  };
  for (const Case& c : cases) {
    drop->current_line = c.line;
    std::strcpy(e->columns[0].filter, c.typed);
    Frame(e);
    EXPECT_EQ(Shown(e->table, 0), c.names) << c.line << " " << c.typed;
    EXPECT_EQ(e->list->line_count, e->table->shownCount);
  }

  // An ENUM cell is filtered as its item: "one" is the item of index 1.
  std::strcpy(e->columns[0].filter, "");
  std::strcpy(e->columns[1].filter, "All|one");
  e->columns[1].filterType = kDbFilterFixed;
  drop->Clear();
  drop->AddLine("All");
  drop->AddLine("one");
  drop->current_line = 1;
  AddRows(e->table, {{"fay", "1"}});
  Frame(e);
  EXPECT_EQ(Shown(e->table, 0), (std::vector<std::string>{"fay"}));
}

TEST_F(DbTableTest, SelectionFillsTheColumnVariablesUntilItIsFilteredAway) {
  // A variable the page made before, smaller than a cell, is filled only as far as it holds.
  page_->GetOrAddVariable("%name", 4);
  ASSERT_EQ(Parse(kTwoColumns), -1);
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  AddRows(e->table, {{"ann", "5"}, {"robert", "150"}});
  e->list->selected = 1;
  Frame(e);
  EXPECT_STREQ(browser_.FindPageVariable("%name"), "rob");
  EXPECT_STREQ(browser_.FindPageVariable("%score"), "150");

  e->columns[1].dropDown->current_line = 1;  // <100: only ann is left, line 1 is gone
  Frame(e);
  EXPECT_STREQ(browser_.FindPageVariable("%name"), "");
  EXPECT_STREQ(browser_.FindPageVariable("%score"), "");
}

TEST_F(DbTableTest, AsksForTheTableFirstAndThenOncePerInterval) {
  platform::clock::FakeTicks ticks(0);
  ASSERT_EQ(Parse(kTwoColumns), -1);
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  Frame(e);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0], "TW|GETTBL&players\\00&0\\00&");
  ticks.Advance(1000);
  Frame(e);
  EXPECT_EQ(requests_.size(), 1u);
  ticks.Advance(1);
  Frame(e);
  EXPECT_EQ(requests_.size(), 2u);
}

// Each input of the frame step, changed alone, shows in the next pass of the page; a pass in
// which nothing changed writes nothing to the table and leaves what the page sees as it was.
TEST_F(DbTableTest, APassRedoesWhatItsInputsChangedAndNothingElse) {
  ASSERT_EQ(Parse(kTwoColumns), -1);
  page_->state = kPageLoaded | kPageParsed;
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  DataTable* t = e->table;
  char* name = browser_.FindPageVariable("%name");
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> names;  // shown, in order
    const char* selected;            // %name after the pass
  } steps[] = {
      {"first pass", [] {}, {}, ""},
      {"a header click", [&] { e->columns[0].header->state = 1; }, {}, ""},
      {"rows arrive",
       [&] {
         AddRows(t, {{"cid", "99"}, {"ann", "5"}, {"bob", "150"}});
       },
       {"ann", "bob", "cid"},
       ""},
      {"the header's next state",
       [&] { e->columns[0].header->state = 2; },
       {"cid", "bob", "ann"},
       ""},
      {"a drop-down choice", [&] { e->columns[1].dropDown->current_line = 1; }, {"cid", "ann"}, ""},
      {"typed filter text", [&] { std::strcpy(e->columns[0].filter, "a"); }, {"ann"}, ""},
      {"the text cleared", [&] { e->columns[0].filter[0] = '\0'; }, {"cid", "ann"}, ""},
      {"a selection", [&] { e->list->selected = 1; }, {"cid", "ann"}, "ann"},
      {"a command writes the variable",
       [&] {
         std::strcpy(name, "zed");
         NoteVariableWritten(page_, name);
       },
       {"cid", "ann"},
       "ann"},
      {"a row arrives above the selection",
       [&] {
         AddRows(t, {{"dan", "7"}});
       },
       {"dan", "cid", "ann"},
       "cid"},
  };
  for (const Step& step : steps) {
    step.change();
    for (int pass = 0; pass < 3; ++pass) {
      const std::uint32_t changes = t->changes;
      page_->Process();
      EXPECT_EQ(Shown(t, 0), step.names) << step.what << ", pass " << pass;
      EXPECT_EQ(e->list->line_count, t->shownCount) << step.what;
      EXPECT_STREQ(name, step.selected) << step.what << ", pass " << pass;
      if (pass > 0) {
        EXPECT_EQ(t->changes, changes) << step.what << ", pass " << pass;
      }
    }
  }
}

// Round-trip times change with time alone: a sort by them follows them at most every
// kDbPingRefresh ms, and keeps asking for every row's host, shown or not, so the pinger keeps
// pinging them.
TEST_F(DbTableTest, ASortByRoundTripFollowsTheTimesAtItsInterval) {
  class SilentSocket : public EchoSocket {
    bool Send(std::uint32_t, std::span<const std::uint8_t>) override { return true; }
    std::optional<platform::net::IcmpMessage> Receive() override { return std::nullopt; }
  };
  struct SilentPinger {
    SilentPinger() {
      ResetPinger();
      SetEchoSocketFactory([] { return std::make_unique<SilentSocket>(); });
    }
    ~SilentPinger() {
      ResetPinger();
      SetEchoSocketFactory([] { return nullptr; });
    }
  } pinger;
  platform::clock::FakeTicks ticks(100000);
  ASSERT_EQ(Parse("#ebox[%b](x:0,y:0,x1:300,y1:299)"
                  "#DBTBL(%b[x:0,w:100],{t}{x},100000,,1,1,100,Host,STR,,PING,%h)"),
            -1);
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  AddRows(e->table, {{"1"}, {"2"}, {"3"}});
  Frame(e);
  EXPECT_EQ(Shown(e->table, 0), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_EQ(g_Pinger.targets.size(), 3u);
  for (PingTarget& target : g_Pinger.targets) target.roundTrip = 40 - 10 * target.address;

  ticks.Advance(kDbPingRefresh - 1);
  Frame(e);
  EXPECT_EQ(Shown(e->table, 0), (std::vector<std::string>{"1", "2", "3"}));
  ticks.Advance(1);
  Frame(e);
  EXPECT_EQ(Shown(e->table, 0), (std::vector<std::string>{"3", "2", "1"}));

  for (int frame = 0; frame < 30; ++frame) {
    ticks.Advance(100);
    Frame(e);
  }
  const int now = static_cast<int>(platform::clock::GetTickCount());
  for (const PingTarget& target : g_Pinger.targets) {
    EXPECT_LE(now - target.lastAsked, static_cast<int>(kDbPingRefresh)) << target.address;
  }
}

TEST_F(DbTableTest, ALongTableNameKeepsOneTable) {
  std::string line =
      "#ebox[%b](x:0,y:0,x1:300,y1:299)#DBTBL(%b[x:0],{a_name_of_twenty_chars}{x},1,,0,0)";
  ASSERT_EQ(Parse(line), -1);
  page_->DropLayout();
  ASSERT_EQ(Parse(line), -1);
  EXPECT_EQ(browser_.tableCount, 1);
  Frame(Element());
  EXPECT_TRUE(requests_.empty());  // the browser's table answers to 15 characters only
}

TEST_F(DbTableTest, DrawsOnlyRowsThatAreShown) {
  ASSERT_EQ(Parse(kTwoColumns), -1);
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  AddRows(e->table, {{"ann", "1"}, {"bob", "9"}});
  Frame(e);
  auto painted = [&](int line, int state) {
    for (int i = 0; i < ScrWidth / 2 * RealLy; ++i) ScreenPtr[i] = 0xFFFF;
    DbTable_DrawRow(0, 100, 100, 26, line, state, e);
    int count = 0;
    for (int y = 90; y < 140; ++y) {
      for (int x = 0; x < 120; ++x) count += ScreenPtr[y * (ScrWidth / 2) + x] != 0xFFFF;
    }
    return count;
  };
  EXPECT_GT(painted(0, 0), 0);  // "ann" and the item "one"
  EXPECT_EQ(painted(2, 0), 0);  // beyond the shown rows
  EXPECT_EQ(painted(-1, 0), 0);
  e->table->shownCount = 5;  // more than the rows: clamped before drawing
  EXPECT_EQ(painted(4, 0), 0);
  EXPECT_EQ(e->table->shownCount, 2);
}

// Rows drawn at the ends of the number range, with a cell sprite whose offsets are the largest
// numbers: positions wrap instead of overflowing (the sanitizer build aborts on one).
TEST_F(DbTableTest, RowsAtTheEndsOfTheNumberRangeDoNotOverflow) {
  ASSERT_EQ(Parse(kTwoColumns), -1);
  DbTableElement* e = Element();
  ASSERT_NE(e, nullptr);
  AddRows(e->table, {{"\\p{Internet\\pix\\int_elem,2147483647,2147483647,0,0}x", "1"}});
  Frame(e);
  constexpr int kMax = 2147483647, kMin = -2147483647 - 1;
  for (int x : {kMax, kMin, kMax - 50, 0}) {
    for (int state : {0, 1, 2}) {
      DbTable_DrawRow(x, x, 100, 26, 0, state, e);
      DbTable_DrawRow(x, x, kMax, kMax, 0, state, e);
    }
  }
}

}  // namespace
}  // namespace sxpbrowser
