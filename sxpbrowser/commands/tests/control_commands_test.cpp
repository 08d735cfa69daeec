#include "sxpbrowser/commands/control_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/engine.h"
#include "messaging/command_list.h"
#include "messaging/debug_log.h"
#include "outside/engine_host/engine_host.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/callback_registry.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/page_box.h"

namespace sxpbrowser::testing {
namespace {

using std::string_literals::operator""s;

bool Clicked(SimpleDialog*) {
  return false;
}

// Runs a command-list text as an answer would carry it.
void RunAnswer(const char* text) {
  messaging::CommandList list;
  list.ParseText(text);
  ProcessAnswerCommands(list);
}

class ControlTest : public CommandsTest {
 protected:
  ControlTest() { engine_host::ClearRecords(); }

  // A box of page 25 with `count` widgets, each visible, enabled and clickable; `nulls` lists
  // the slots left empty.
  PageBox* AddBox(const char* name, int count, std::vector<int> nulls = {}) {
    auto* box = static_cast<PageBox*>(_ExMalloc(sizeof(PageBox)));
    std::memset(box, 0, sizeof(PageBox));
    box->dialogs = engine::NewDialogSet();
    std::strncpy(box->name, name, sizeof box->name - 1);
    for (int k = 0; k < count; ++k) {
      if (std::find(nulls.begin(), nulls.end(), k) != nulls.end()) {
        box->dialogs->widgets.Add(nullptr);
        continue;
      }
      SimpleDialog* widget = box->dialogs->addClipper(0, 0, 1, 1);
      widget->on_click = Clicked;
    }
    page_->boxes = static_cast<PageBox**>(
        _ExRealloc(page_->boxes, (page_->boxCount + 1) * static_cast<int>(sizeof(PageBox*))));
    page_->boxes[page_->boxCount++] = box;
    page_->boxCapacity = page_->boxCount;
    return box;
  }

  // Each widget of the page as "V" (visible), "E" (enabled) and "C" (click callback), or "-"
  // for an empty slot; boxes separated by "|".
  std::string State() const {
    std::string state;
    for (int b = 0; b < page_->boxCount; ++b) {
      if (b > 0) state += "|";
      dynarray<SimpleDialog*>& widgets = page_->boxes[b]->dialogs->widgets;
      for (int k = 0; k < widgets.NValues; ++k) {
        if (k > 0) state += " ";
        SimpleDialog* w = widgets[k];
        if (w == nullptr) {
          state += "-";
          continue;
        }
        state += (w->flags & ::engine::kVisible) ? "V" : "v";
        state += (w->flags & ::engine::kEnabled) ? "E" : "e";
        state += w->on_click != nullptr ? "C" : "c";
      }
    }
    return state;
  }

  ZepPage* page_ = nullptr;
};

// Box %a: widgets 0-3 with slot 2 empty; %ok is widgets 1-2, %wide reaches past the box's end.
// Box %b: widgets 0-1; %ok is widget 1.
class WidgetCommandTest : public ControlTest {
 protected:
  WidgetCommandTest() {
    page_ = OpenPage();
    PageBox* a = AddBox("%a", 4, {2});
    AppendPlaced(a, "%ok", 0, 0, 0, 0, 1, 3);
    AppendPlaced(a, "%wide", 0, 0, 0, 0, 3, 40);
    PageBox* b = AddBox("%b", 2);
    AppendPlaced(b, "%ok", 0, 0, 0, 0, 1, 2);
  }
};

TEST_F(WidgetCommandTest, CommandsChangeTheNamedParts) {
  const struct {
    const char* command;
    const char* state;
  } cases[] = {
      {"LW_lockall&25", "VEc VEc - VEc|VEc VEc"},
      {"LW_lockbox&%b&25", "VEC VEC - VEC|VEc VEc"},
      {"LW_lockbox&%a&%b&25", "VEc VEc - VEc|VEc VEc"},
      {"LW_lock&%ok&25", "VEC VEc - VEC|VEC VEc"},
      {"LW_lock&%wide&%nosuch&25", "VEC VEC - VEc|VEC VEC"},
      {"LW_visbox&0&%b&25", "VEC VEC - VEC|veC veC"},
      {"LW_vis&0&%ok&25", "VEC veC - VEC|VEC veC"},
      {"LW_enbbox&0&%a&25", "VeC VeC - VeC|VEC VEC"},
      {"LW_enb&0&%ok&25", "VEC VeC - VEC|VEC VeC"},
      {"LW_enb&x&%ok&25", "VEC VeC - VEC|VEC VeC"},  // no digits read as 0
      // A name listed twice, names of the other kind (box for element and back), names unknown.
      {"LW_vis&0&%x1&%ok&%ok&%a&25", "VEC veC - VEC|VEC veC"},
      {"LW_visbox&0&%ok&%b&%b&%x&25", "VEC VEC - VEC|veC veC"},
      {"LW_lock&%b&%wide&%wide&25", "VEC VEC - VEc|VEC VEC"},
      // Too few arguments, no page of the id, names matching nothing, a name without its "%".
      {"LW_lock&25", "VEC VEC - VEC|VEC VEC"},
      {"LW_lockbox&%a&26", "VEC VEC - VEC|VEC VEC"},
      {"LW_enb&0&%none&25", "VEC VEC - VEC|VEC VEC"},
      {"LW_vis&0&ok&25", "VEC VEC - VEC|VEC VEC"},
      {"LW_visbox&0&25", "VEC VEC - VEC|VEC VEC"},
  };
  for (const auto& c : cases) {
    // Every case starts from the page as it was made.
    for (int b = 0; b < page_->boxCount; ++b) {
      dynarray<SimpleDialog*>& widgets = page_->boxes[b]->dialogs->widgets;
      for (int k = 0; k < widgets.NValues; ++k) {
        if (SimpleDialog* w = widgets[k]) {
          w->flags = ::engine::kVisible | ::engine::kEnabled;
          w->on_click = Clicked;
        }
      }
    }
    RunAnswer(c.command);
    EXPECT_EQ(State(), c.state) << c.command;
  }
}

// Names shared by several elements of one box and boxes of one name: each of them counts, in
// any order of the list, however often it lists the name; unnamed elements are never named.
TEST_F(ControlTest, EveryPartOfALinkedNameCounts) {
  page_ = OpenPage();
  PageBox* c = AddBox("%c", 4);
  AppendPlaced(c, "%d", 0, 0, 0, 0, 0, 1);
  AppendPlaced(c, "", 0, 0, 0, 0, 1, 2);
  AppendPlaced(c, "%d", 0, 0, 0, 0, 2, 3);
  AddBox("%c", 1);
  AddBox("%e", 1);
  std::string many = "LW_enb&0";
  for (int i = 0; i < 3000; ++i) many += i % 2 ? "&%d" : "&%x" + std::to_string(i);
  RunAnswer((many + "&25").c_str());
  EXPECT_EQ(State(), "VeC VEC VeC VEC|VEC|VEC");
  RunAnswer("LW_visbox&0&%e&%c&%c&25");
  EXPECT_EQ(State(), "veC veC veC veC|veC|veC");
  RunAnswer("LW_lock&&25");  // an empty name names no unnamed element
  EXPECT_EQ(State(), "veC veC veC veC|veC|veC");
}

// The commands of one answer share what they found of the page: each still acts on its own, the
// last one on a part winning, and a page whose layout changes between them is looked at anew.
TEST_F(WidgetCommandTest, CommandsOfOneAnswerEachActOnThePageAsItIs) {
  RunAnswer("LW_enb&0&%ok&25|LW_vis&0&%ok&%wide&25|LW_enb&1&%ok&25|LW_lockbox&%b&25");
  EXPECT_EQ(State(), "VEC vEC - veC|VEc vEc");
  PageBox* b = page_->boxes[1];
  ClearPlaced(b);
  AppendPlaced(b, "%new", 0, 0, 0, 0, 0, 1);
  AppendPlaced(b, "%ok", 0, 0, 0, 0, 0, 1);
  RunAnswer("LW_vis&1&%ok&%wide&25|LW_vis&0&%new&25");
  EXPECT_EQ(State(), "VEC VEC - VEC|vec vEc");  // %b stays locked
}

TEST_F(WidgetCommandTest, ValuesOtherThanZeroTurnPartsBackOn) {
  RunAnswer("LW_visbox&0&%a&25");
  RunAnswer("LW_enb&0&%ok&25");
  EXPECT_EQ(State(), "veC veC - veC|VEC VeC");
  RunAnswer("LW_visbox&5&%a&25");
  RunAnswer("LW_enb&-1&%ok&25");
  EXPECT_EQ(State(), "VEC VEC - VEC|VEC VEC");
}

TEST_F(WidgetCommandTest, OutgoingCommandsActOnTheCurrentPage) {
  RouteRequest(browser_, "LW_enb&0&%ok", false);
  EXPECT_EQ(State(), "VEC VeC - VEC|VEC VeC");
  EXPECT_TRUE(Server().requests.size() == 1u) << "only LW_new's request went out";
}

TEST_F(ControlTest, LockallShowsTheWaitCursorEvenWithoutAPage) {
  RunAnswer("LW_lockall&99");
  EXPECT_EQ(engine_host::Cursor(), 16);
  engine_host::ClearRecords();
  RunAnswer("LW_lockall");
  EXPECT_EQ(engine_host::Cursor(), 16);
}

TEST_F(ControlTest, TimeArmsTimerZero) {
  platform::clock::FakeTicks ticks(1000);
  page_ = OpenPage();
  RunAnswer("LW_time&3000&com:LW_lockall&25");
  EXPECT_EQ(page_->timerDue[0], 4000);
  EXPECT_STREQ(page_->timerAction[0], "com:LW_lockall");

  // Arming again replaces the action; it keeps 159 characters.
  std::string action(200, 'a');
  RunAnswer(("LW_time&10&" + action + "&25").c_str());
  EXPECT_EQ(page_->timerDue[0], 1010);
  EXPECT_EQ(std::string(page_->timerAction[0]), action.substr(0, 159));
  for (int i = 1; i < 8; ++i) EXPECT_EQ(page_->timerDue[i], 0);

  // The due tick wraps with the counter but never lands on the idle mark.
  ticks.Set(0xFFFFFFFF);
  RunAnswer("LW_time&1&x.zep&25");
  EXPECT_EQ(page_->timerDue[0], 1);

  RunAnswer("LW_time&5&y.zep&26");
  RunAnswer("LW_time&25");
  EXPECT_STREQ(page_->timerAction[0], "x.zep");
}

TEST_F(ControlTest, TimerFiresOnceAfterItsDelay) {
  platform::clock::FakeTicks ticks(1000);
  page_ = OpenPage();
  PageBox* box = AddBox("%a", 1);
  RunAnswer("LW_time&3000&com:LW_lock\\26%a&25");  // "\26" is the escaped "&"
  AppendPlaced(box, "%a", 0, 0, 0, 0, 0, 1);
  ticks.Advance(2000);
  page_->Process();
  EXPECT_EQ(State(), "VEC");
  ticks.Advance(1001);
  page_->Process();
  EXPECT_EQ(State(), "VEc");
  EXPECT_EQ(page_->timerDue[0], 0);
}

TEST_F(ControlTest, BonusAndMessageBlocksGoToTheGame) {
  RunAnswer("LW_bonus&250");
  RunAnswer("LW_bonus&-2");
  RunAnswer("LW_bonus");
  RunAnswer("LW_message&hello");
  RunAnswer("LW_message&%s%n%x");  // handed on as it is, never read as a format
  RunAnswer("LW_message");
  RunAnswer(("LW_message&" + std::string(1100, 'm')).c_str());
  std::vector<std::string> blocks = engine_host::ExComms();
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0], "\x01\xFA\x00\x00\x00"s);
  EXPECT_EQ(blocks[1], "\x01\xFE\xFF\xFF\xFF"s);
  EXPECT_EQ(blocks[2], "\x00hello\x00"s);
  EXPECT_EQ(blocks[3], "\x00%s%n%x\x00"s);
  EXPECT_EQ(blocks[4], "\x00"s + std::string(1022, 'm') + "\x00"s);
}

TEST_F(ControlTest, BonusReadsAtMostThirtyOneBytes) {
  RunAnswer(("LW_bonus&" + std::string(31, '0') + "7").c_str());
  ASSERT_EQ(engine_host::ExComms().size(), 1u);
  EXPECT_EQ(engine_host::ExComms()[0], "\x01\x00\x00\x00\x00"s);
}

TEST_F(ControlTest, ShowrecPlaysTheNamedRecord) {
  RunAnswer("LW_showrec&game42.rec");
  RunAnswer(("LW_showrec&" + std::string(130, 'r')).c_str());
  RunAnswer("LW_showrec&x\\7CLW_decompress");  // "|" would add a command of its own
  RunAnswer("LW_showrec");
  EXPECT_EQ(engine_host::PlayedRecfiles(),
            (std::vector<std::string>{"TW|game42.rec", "TW|" + std::string(124, 'r')}));
  EXPECT_EQ(engine_host::Cursor(), 0);
}

// Table "T" of browser 2 with three columns; rows as "a,b,c" texts.
class TableCommandTest : public ControlTest {
 protected:
  TableCommandTest() {
    table_ = BrowserByNumber(2)->AddTable("T");
    table_->SetColumns(3);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < table_->rows; ++r) {
      std::string row;
      for (int c = 0; c < table_->columns; ++c) {
        row += (c > 0 ? "," : "") + std::string(table_->cells[r * table_->columns + c]);
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The little-endian checksums of the given rows, escaped for a command-list text.
  std::string Checksums(std::vector<int> rows) const {
    std::string text;
    for (int row : rows) {
      std::uint32_t sum = table_->RowChecksum(row);
      for (int i = 0; i < 4; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "\\%02X", (sum >> (8 * i)) & 0xFF);
        text += hex;
      }
    }
    return text;
  }
  DataTable* table_ = nullptr;
};

TEST_F(TableCommandTest, TblAppendsRowsWhenTheArgumentsHoldThem) {
  RunAnswer("LW_tbl&T&2&a&b&c&d&2");  // seven arguments: 2 + 3 × 2 are needed
  EXPECT_TRUE(Rows().empty());
  RunAnswer("LW_tbl&T&2&a&b&c&d&e&f&2");
  RunAnswer("LW_tbl&T&1&g&h&i&20");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a,b,c", "d,e,f", "g,h,i"}));
  EXPECT_EQ(table_->shown[2], 2);
  EXPECT_EQ(table_->shownCount, 0);

  // Row counts that do not fit, other tables and other browsers change nothing.
  for (const char* command :
       {"LW_tbl&T&0&2", "LW_tbl&T&-1&a&b&c&2", "LW_tbl&T&2147483647&a&b&c&2", "LW_tbl&T&x&a&b&c&2",
        "LW_tbl&U&1&a&b&c&2", "LW_tbl&T&1&a&b&c&3", "LW_tbl&T&1&a&b&c&9", "LW_tbl&T"}) {
    RunAnswer(command);
    EXPECT_EQ(table_->rows, 3) << command;
  }
}

TEST_F(TableCommandTest, TblNeedsColumns) {
  table_->SetColumns(0);
  RunAnswer("LW_tbl&T&1000000&2");
  EXPECT_EQ(table_->rows, 0);
  EXPECT_EQ(table_->shown, nullptr);
}

TEST_F(TableCommandTest, DtblDeletesRowsByChecksum) {
  RunAnswer("LW_tbl&T&4&a&b&c&d&e&f&g&h&i&j&k&l&2");
  table_->shownCount = 4;
  std::string sums = Checksums({1, 2});
  RunAnswer(("LW_dtbl&T&" + sums + "\\01&2").c_str());  // a stray fifth byte is not read
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a,b,c", "j,k,l"}));
  EXPECT_EQ(table_->shownCount, 2);

  std::string first = Checksums({0});
  for (std::string command : {"LW_dtbl&T&" + first + "&8", "LW_dtbl&U&" + first + "&2",
                              "LW_dtbl&T&" + first, "LW_dtbl&T&\\01\\02&2"s}) {
    RunAnswer(command.c_str());
    EXPECT_EQ(table_->rows, 2) << command;
  }
  RunAnswer(("LW_dtbl&T&" + Checksums({0, 1}) + "&2").c_str());
  EXPECT_TRUE(Rows().empty());
}

// The answer's list is read once against the rows, however long: a row that shares its
// checksum with another goes with it, and a checksum at the end of a long list still counts.
TEST_F(TableCommandTest, DtblReadsALongListAgainstEveryRow) {
  RunAnswer("LW_tbl&T&4&a&b&c&d&e&f&g&h&i&d&e&f&2");
  const std::uint32_t row_one = table_->RowChecksum(1);
  std::string list;
  for (std::uint32_t k = 0; k < 200000; ++k) {
    const std::uint32_t sum = k * 2654435761u;
    bool names_a_row = false;
    for (int row = 0; row < table_->rows; ++row) names_a_row |= sum == table_->RowChecksum(row);
    if (!names_a_row) list.append(reinterpret_cast<const char*>(&sum), 4);
  }
  list.append(reinterpret_cast<const char*>(&row_one), 4);
  messaging::CommandList answer;
  answer.AddCommand("LW_dtbl");
  answer.AddArgument("T", 1);
  answer.AddArgument(list.data(), static_cast<int>(list.size()));
  answer.AddArgument("2", 1);
  ProcessAnswerCommands(answer);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a,b,c", "g,h,i"}));
}

// A reader that keeps what it made of a table (the table element's sort and filter) relies on
// every writer counting its change, and on answers that change nothing counting none.
TEST_F(TableCommandTest, EveryWriteCountsAsAChange) {
  RunAnswer("LW_tbl&T&2&a&b&c&d&e&f&2");
  struct Case {
    std::string answer;
    bool changes;
  } cases[] = {
      {"LW_tbl&T&1&g&h&i&2", true},
      {"LW_tbl&T&1&g&2", false},  // too few cells: refused
      {"LW_dtbl&T&" + Checksums({0}) + "&2", true},
      {"LW_dtbl&T&\\00\\00\\00\\00&2", false},  // names no row
  };
  for (const Case& c : cases) {
    const std::uint32_t before = table_->changes;
    RunAnswer(c.answer.c_str());
    EXPECT_EQ(table_->changes != before, c.changes) << c.answer;
  }
  std::uint32_t before = table_->changes;
  table_->SetColumns(2);
  EXPECT_NE(table_->changes, before);
  RunAnswer("LW_tbl&T&1&a&b&2");
  before = table_->changes;
  table_->DropRows();
  EXPECT_NE(table_->changes, before);
}

// A service cannot grow a table answer after answer: rows past the row limit or the text limit
// are refused whole, and rows deleted make room again.
TEST_F(TableCommandTest, AnswersFillATableOnlyUpToItsLimits) {
  platform::testing::WriteBytes(dir_ / "dolog.dat", "");
  messaging::GlobalLog().CheckSwitch();
  table_->SetColumns(1);
  const auto rows = [](int n, const std::string& cell) {
    messaging::CommandList list;
    list.AddCommand("LW_tbl");
    const std::string count = std::to_string(n);
    list.AddArgument("T", 1);
    list.AddArgument(count.data(), static_cast<int>(count.size()));
    for (int i = 0; i < n; ++i) list.AddArgument(cell.data(), static_cast<int>(cell.size()));
    list.AddArgument("2", 1);
    ProcessAnswerCommands(list);
  };
  const std::string megabyte(1 << 20, 'm');  // with its NUL, a little over a megabyte
  struct Step {
    int rows;
    const std::string* cell;
    int expected;
  };
  const std::string small = "r";
  // A command holds at most 65,535 arguments: the rows come in halves.
  const Step steps[] = {
      {kMaxTableRows / 2, &small, kMaxTableRows / 2},
      {kMaxTableRows / 2 - 1, &small, kMaxTableRows - 1},
      {2, &small, kMaxTableRows - 1},  // one row too many: none of them
      {1, &small, kMaxTableRows},
  };
  for (const Step& step : steps) {
    rows(step.rows, *step.cell);
    EXPECT_EQ(table_->rows, step.expected) << step.rows;
  }
  EXPECT_NE(platform::testing::ReadBytes(dir_ / "s.log").find("LW_tbl: table T is full, 2 rows"),
            std::string::npos);

  RunAnswer(("LW_dtbl&T&" + Checksums({0}) + "&2").c_str());  // every row is "r"
  EXPECT_EQ(table_->rows, 0);
  EXPECT_EQ(table_->textBytes, 0);
  const int fit =
      static_cast<int>(kMaxTableTextBytes / static_cast<std::int64_t>(megabyte.size() + 1));
  rows(fit, megabyte);
  EXPECT_EQ(table_->rows, fit);
  rows(1, megabyte);
  EXPECT_EQ(table_->rows, fit);
  rows(1, small);
  EXPECT_EQ(table_->rows, fit + 1);
}

std::vector<std::vector<std::string>>& Calls() {
  static std::vector<std::vector<std::string>> calls;
  return calls;
}

void Record(char** arguments, int count) {
  Calls().emplace_back(arguments, arguments + count);
}

void Other(char**, int) {}

TEST_F(ControlTest, ProcCallsOnlyRegisteredCallbacks) {
  Calls().clear();
  std::uint32_t id = RegisterCallback(Record);
  EXPECT_EQ(RegisterCallback(Record), id);
  EXPECT_NE(RegisterCallback(Other), id);
  std::string number = std::to_string(id);

  RunAnswer(("LW_proc&" + number + "&updir&x").c_str());
  page_ = OpenPage();
  RouteRequest(browser_, ("LW_proc&" + number + "&updir").c_str(), false);
  RunAnswer(("LW_proc&" + number).c_str());
  RunAnswer("LW_proc&4000000");
  RunAnswer(("LW_proc&" + number + "x&a").c_str());
  RunAnswer(("LW_proc&-" + number + "&a").c_str());
  RunAnswer("LW_proc&&a");
  RunAnswer("LW_proc");
  EXPECT_EQ(Calls(), (std::vector<std::vector<std::string>>{{"updir", "x"}, {"updir", "25"}, {}}));
}

TEST_F(ControlTest, MemWritesOnlyRegisteredCells) {
  RunAnswer("LW_mem&1F&7");  // nothing registered yet: nothing happens
  static std::uint8_t cell = 0;
  RegisterByteCell(0x1F, &cell);
  const struct {
    const char* command;
    int value;
  } cases[] = {
      {"LW_mem&1F&7", 7},  {"LW_mem&1f&258", 2}, {"LW_mem&1F&-1", 255}, {"LW_mem&20&9", 255},
      {"LW_mem&0&9", 255}, {"LW_mem&1F&x", 255}, {"LW_mem&1G&9", 255},  {"LW_mem&1F", 255},
  };
  for (const auto& c : cases) {
    RunAnswer(c.command);
    EXPECT_EQ(cell, c.value) << c.command;
  }
}

TEST(ControlDeathTest, AbortEndsTheGameWithExitCodeZero) {
  EXPECT_EXIT(RunAnswer("LW_abort"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sxpbrowser::testing
