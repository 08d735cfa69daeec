#include "sxpbrowser/commands/page_updates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "messaging/command_list.h"
#include "messaging/debug_log.h"
#include "messaging/request_router.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/page_content.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/page_limits.h"

namespace sxpbrowser::testing {
namespace {

using platform::testing::ReadBytes;
using platform::testing::WriteBytes;
using Commands = std::vector<std::vector<std::string>>;  // name, then the arguments

// Every parse of these pages routes one "TW|parsed" request: the server's log counts them.
constexpr char kCountsParses[] = "#exec(TW|parsed)";

class PageUpdatesTest : public CommandsTest {
 protected:
  // Runs `commands` as the LW commands of one answer.
  void AnswerWith(const Commands& commands) {
    messaging::CommandList answer;
    for (const auto& command : commands) {
      answer.AddCommand(command[0].c_str());
      for (std::size_t i = 1; i < command.size(); ++i) {
        answer.AddArgument(command[i].data(), static_cast<int>(command[i].size()));
      }
    }
    std::string bytes(static_cast<std::size_t>(answer.WriteBinary(nullptr, 0)), '\0');
    answer.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
    Server().answers[Server().next_id] = bytes;
    RouteRequest(browser_, "TW|get", false);
    Router().ProcessAnswers();
  }

  long Parses() const {
    return std::count_if(
        Server().requests.begin(), Server().requests.end(),
        [](const std::string& request) { return request.find("parsed") != std::string::npos; });
  }

  // What a page shows of itself after an answer: source, state, boxes, variables, timers, and
  // the source copy on disk.
  std::string Observed(ZepPage* page) {
    std::string seen = Source(page) + "\nstate " + std::to_string(page->state) + "\n";
    for (int i = 0; i < page->boxCount; ++i) seen += std::string("box ") + page->boxes[i]->name;
    for (int i = 0; i < page->variableCount; ++i) {
      seen += std::string("\nvar ") + page->variables[i].name + "=" + page->variables[i].value;
    }
    for (int i = 0; i < 8; ++i) {
      seen += "\ntimer " + std::to_string(page->timerDue[i]) + " " + page->timerAction[i];
    }
    return seen + "\ncopy " + ReadBytes(Cache("tmpzep_0000.zep"));
  }
};

TEST_F(PageUpdatesTest, AnAnswersTaggedUpdatesAndDeliveriesRebuildEachPageOnce) {
  ZepPage* page = OpenPage((std::string(kCountsParses) + "<a>0<a>,<b>0<b>").c_str());
  Commands shows;
  for (int i = 1; i <= 100; ++i) {
    const std::string marker = i % 2 ? "<a>" : "<b>";
    shows.push_back({"LW_show", marker + std::to_string(i) + marker, "25"});
  }
  AnswerWith(shows);
  EXPECT_EQ(Parses(), 1);
  const std::string expected = std::string(kCountsParses) + "<a>99<a>,<b>100<b>";
  EXPECT_EQ(Source(page), expected);
  EXPECT_TRUE(page->state & kPageParsed);
  EXPECT_EQ(ReadBytes(Cache("tmpzep_0000.zep")), expected);

  Commands deliveries;
  for (int i = 0; i < 20; ++i) {
    deliveries.push_back({"LW_xcfile", "d" + std::to_string(i) + ".txt", "0", "data", "25"});
  }
  AnswerWith(deliveries);
  EXPECT_EQ(Parses(), 2);
  EXPECT_EQ(ReadBytes(Cache("d19.txt")), "data");
  EXPECT_FALSE(DeliveryRebuildFlag);

  // Outside any answer each command still rebuilds at once.
  std::vector<char> text(std::begin("<a>x<a>"), std::end("<a>x<a>"));
  char gid[] = "25";
  char* args[] = {text.data(), gid};
  int lens[] = {7, 2};
  LwShow(2, args, lens);
  EXPECT_EQ(Parses(), 3);
}

// Commands that read what a parse makes (variables, timers, boxes, files a parse reads) see the
// page rebuilt before them, so an answer ends with the page its commands give one by one.
TEST_F(PageUpdatesTest, AnAnswerLeavesThePageAsItsCommandsRunOneByOne) {
  platform::clock::FakeTicks ticks(1000);
  const std::string source = std::string(kCountsParses) +
                             "#ebox[%b](x:0,y:0,w:100,h:50)"
                             "<a>#edit(%b[x:0,y:0,w:50,h:10],{v},0)<a><t>first<t>!";
  WriteBytes(Cache("part.zep"), "<a>#edit(%b[x:0,y:30,w:50,h:10],{w},0)<a>");
  const Commands commands = {
      {"LW_show", "<a>#edit(%b[x:0,y:0,w:50,h:10],{v},0)#edit(%b[x:0,y:12,w:50,h:10],{u},0)<a>",
       "25"},
      {"LW_gvar", "v", "one", "25"},
      {"LW_time", "700", "com:TW|first", "25"},  // a rebuild after it makes the timer idle
      {"LW_show", "<t>second<t>", "25"},
      {"LW_gvar", "u", "two", "25"},
      {"LW_file", "Internet\\Cash\\part.zep", "25"},
      {"LW_show", "<z>not in the page<z>", "25"},
      {"LW_xcfile", "x.txt", "0", "data", "25"},
      {"LW_show", "<t>third<t>", "25"},
      {"LW_xcfile", "y.txt", "0", "data", "25"},
      {"LW_time", "800", "com:TW|second", "25"},  // no rebuild after it
      {"LW_gvar", "w", "three", "25"},
  };

  ZepPage* page = OpenPage(source.c_str());
  page->Rebuild();
  const long parses_before = Parses();
  AnswerWith(commands);
  const long batched_parses = Parses() - parses_before;
  const std::string batched = Observed(page);
  CloseAllBrowsers();

  page = OpenPage(source.c_str());
  page->Rebuild();
  const long parses_one_by_one = Parses();
  for (const auto& command : commands) AnswerWith({command});
  EXPECT_EQ(Observed(page), batched);
  EXPECT_LT(batched_parses, Parses() - parses_one_by_one);
  EXPECT_NE(batched.find("var w=three"), std::string::npos) << batched;
  EXPECT_NE(batched.find("timer 1800 com:TW|second"), std::string::npos) << batched;
}

// A command that reads the source copy reads what the commands before it wrote there.
TEST_F(PageUpdatesTest, ReadingTheSourceCopyWritesItFirst) {
  ZepPage* page = OpenPage("<a>0<a>");
  AnswerWith({{"LW_show", "<a>1<a>", "25"}, {"LW_file", "Internet\\Cash\\TMPZEP_0000.zep", "25"}});
  EXPECT_EQ(Source(page), "<a>1<a>");
  EXPECT_EQ(ReadBytes(Cache("tmpzep_0000.zep")), "<a>1<a>");
}

// A scoreboard of tagged cells updated by one text: every cell changes, however many the text
// holds, and text between the parts is dropped.
TEST_F(PageUpdatesTest, OneTextReplacesEveryTaggedPart) {
  for (const int cells : {100, 3000}) {
    std::string source = "#head\n";
    std::string text;
    std::string expected = "#head\n";
    for (int i = 0; i < cells; ++i) {
      const std::string marker = "<c" + std::to_string(i) + ">";
      source += marker + "old" + marker + "\n";
      text += marker + "new " + std::to_string(i) + marker + (i % 2 ? " " : "\r\n");
      expected += marker + "new " + std::to_string(i) + marker + "\n";
    }
    ZepPage* page = OpenPage(source.c_str());
    AnswerWith({{"LW_show", text, "25"}});
    EXPECT_EQ(Source(page), expected) << cells << " cells";
    EXPECT_EQ(ReadBytes(Cache("tmpzep_0000.zep")), expected);
    CloseAllBrowsers();
  }
}

// An answer that alternates tagged updates with commands that read the page would parse a
// large page once per pair: past the answer's parse budget the rebuilds wait for its end.
TEST_F(PageUpdatesTest, AnAnswersRebuildsWaitForItsEndPastItsParseBudget) {
  WriteBytes(dir_ / "dolog.dat", "");
  messaging::GlobalLog().CheckSwitch();
  const std::size_t page_size = 4u << 20;
  std::string source = std::string(kCountsParses) + "<a>0<a>";
  source.resize(page_size, ' ');
  ZepPage* page = OpenPage(source.c_str());
  const long before = Parses();
  Commands commands;
  const int pairs = 200;
  for (int i = 1; i <= pairs; ++i) {
    commands.push_back({"LW_show", "<a>" + std::to_string(i) + "<a>", "25"});
    commands.push_back({"LW_gvar", "v", std::to_string(i), "25"});
  }
  AnswerWith(commands);
  // The answer's end adds one rebuild to those within the budget.
  EXPECT_LE(Parses() - before, static_cast<long>(kMaxAnswerParseBytes / page_size) + 2);
  const std::string shown = Source(page);
  EXPECT_NE(shown.find("<a>" + std::to_string(pairs) + "<a>"), std::string::npos);
  EXPECT_EQ(std::string(page->FindVariable("v")), std::to_string(pairs));
  EXPECT_EQ(ReadBytes(Cache("tmpzep_0000.zep")), shown);
  EXPECT_NE(ReadBytes(dir_ / "s.log").find("the answer's rebuilds wait for its end"),
            std::string::npos);
}

// Each tagged part searches and moves the page: past the answer's budget the parts are dropped.
TEST_F(PageUpdatesTest, AnAnswersTaggedPartsPastItsBudgetAreDropped) {
  WriteBytes(dir_ / "dolog.dat", "");
  messaging::GlobalLog().CheckSwitch();
  const std::size_t page_size = 16u << 20;
  std::string source = "<a>0<a>";
  source.resize(page_size, ' ');
  ZepPage* page = OpenPage(source.c_str());
  // Parts whose marker the page lacks cost a search of the whole page each.
  Commands commands(kMaxAnswerTaggedBytes / page_size + 1, {"LW_show", "<z>1<z>", "25"});
  commands.push_back({"LW_show", "<a>2<a>", "25"});
  AnswerWith(commands);
  EXPECT_EQ(Source(page).substr(0, 7), "<a>0<a>");
  AnswerWith({{"LW_show", "<a>3<a>", "25"}});  // the next answer has a budget of its own
  EXPECT_EQ(Source(page).substr(0, 7), "<a>3<a>");
  const std::string log = ReadBytes(dir_ / "s.log");
  const std::string cut = "the answer's parts past its budget are dropped";
  ASSERT_NE(log.find(cut), std::string::npos);
  EXPECT_EQ(log.find(cut, log.find(cut) + 1), std::string::npos);  // once an answer
}

}  // namespace
}  // namespace sxpbrowser::testing
