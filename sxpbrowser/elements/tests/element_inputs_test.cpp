// Input and choice elements: the widgets a line makes, and how their per-frame handlers keep the
// page variable in step with scripted clicks and typing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sxpbrowser/elements/tests/element_fixture.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/ping/pinger.h"

namespace sxpbrowser {
namespace {

using Texts = std::vector<std::string>;

// Each test builds page lines and then drives the widgets with Click, Type and Frame. The choice
// elements write their variable from a per-frame handler, so their tests look at it only after a
// Frame; the edit box types straight into the variable and is checked without one.
class InputElementTest : public testing::ElementTest {
 protected:
  // Gives a variable its value before the line is built, so that the element finds it already
  // held. The copy has no length check: the value and its terminator must fit into the 512 bytes
  // asked for.
  void Hold(const char* name, const char* value) {
    std::strcpy(page_->GetOrAddVariable(name, 512), value);
  }
  Texts Lines(ComboBox* combo) {
    Texts lines;
    for (int i = 0; i < combo->line_count; ++i) lines.emplace_back(combo->lines[i]);
    return lines;
  }
};

TEST_F(InputElementTest, EditTypesIntoTheVariableWithItsOptionFlags) {
  // Strings behind the command group and the flags they give. "0,7" shows that a second string
  // other than 1 also sets the second flag, and "1,1,1" that it stays 0 when a third string
  // follows.
  struct Case {
    const char* strings;
    std::uint8_t first, second;
  } cases[] = {{"1,0", 1, 0}, {"1", 1, 0}, {"0,7", 0, 1}, {"1,1,1", 1, 0}};
  for (const Case& c : cases) {
    Reset();
    Build(std::string("#edit(%b[x:10,y:20,w:100,h:18],{%name},") + c.strings + ")");
    auto* input = At<InputBox>(0);
    ASSERT_NE(input, nullptr) << c.strings;
    EXPECT_EQ(input->first_option, c.first) << c.strings;
    EXPECT_EQ(input->second_option, c.second) << c.strings;
    // The far corner is the last pixel inside the box: 10 + 100 - 1 = 109 and 20 + 18 - 1 = 37.
    EXPECT_EQ((std::vector<int>{input->x, input->y, input->x1, input->y1}),
              (std::vector<int>{10, 20, 109, 37}));
    EXPECT_EQ(input->max_length, 500);
  }
  // The page of the last case is still up, and (15, 25) lies inside its box. The click has to come
  // first so that the typed text has a box to go to.
  Click(15, 25);
  Type("Ann");
  EXPECT_EQ(Variable("%name"), "Ann");
}

TEST_F(InputElementTest, EditKeepsToASmallerExistingBuffer) {
  // The variable exists with 8 bytes before the line is built, and #edit takes its limit from that
  // size: 8 - 1 = 7 characters. "ab" leaves room for five more, so "cdefg" goes in and "hijk" is
  // dropped.
  std::strcpy(page_->GetOrAddVariable("%short", 8), "ab");
  Build("#edit(%b[x:0,y:0,w:50,h:10],{%short},0)");
  ASSERT_NE(At<InputBox>(0), nullptr);
  EXPECT_EQ(At<InputBox>(0)->max_length, 7);
  Click(5, 5);
  Type("cdefghijk");
  EXPECT_EQ(Variable("%short"), "abcdefg");
}

TEST_F(InputElementTest, ElementsWithoutTheirVariableOrStringsMakeNothing) {
  // The #edit and combo lines name no variable, either for want of the "%" or because the group is
  // empty. The other three are one string short: #chk needs four, #rad five and #sort six, the
  // last being the initial state.
  Build(
      "#edit(%b[x:0],{name},1)#edit(%b[x:0],{},1)#cbb(%b[x:0],{name},A,0)"
      "#cbb2(%b[x:0],{},A,a,0)#chk(%b[x:0],{%c},L,no,yes)#rad(%b[x:0],{%r},L,1,no,yes)"
      "#sort(%b[x:0],{%s},L,1,a,b,c)");
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(page_->frameHandlerCount == 0);
}

TEST_F(InputElementTest, ComboSelectsTheDefaultAndSendsTheChangeOnce) {
  // The last string is the default index and those before it are the lines, so 1 selects "B".
  // Building leaves the variable empty; the first Frame writes "1" and sends the command, and the
  // second finds nothing changed.
  Build("#cbb(%b[x:10,y:20,w:120],{%v}{TW|changed&1},A,B,C,1)");
  auto* combo = At<ComboBox>(0);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Lines(combo), (Texts{"A", "B", "C"}));
  EXPECT_EQ(combo->current_line, 1);
  EXPECT_EQ(combo->x1 - combo->x, 119);
  EXPECT_EQ(Variable("%v"), "");
  Frame();
  EXPECT_EQ(Variable("%v"), "1");
  Frame();
  EXPECT_EQ(requests_, Texts{"+TW|changed&1"});

  // The player opens the list and picks its third line.
  Click(combo->x + 2, combo->y);
  ASSERT_TRUE(combo->open);
  // The list starts one pixel below the closed box, at y1 + 1. Two line heights further down is
  // the top of the third line, and the last 1 moves the click just inside it. The list must be
  // open by then, hence the assertion before.
  Click(combo->x + 2, combo->y1 + 1 + 2 * combo->line_height + 1);
  EXPECT_EQ(combo->current_line, 2);
  Frame();
  EXPECT_EQ(Variable("%v"), "2");
  EXPECT_EQ(requests_, (Texts{"+TW|changed&1", "+TW|changed&1"}));
}

TEST_F(InputElementTest, ComboSelectionsOutsideTheListBecomeTheFirstEntry) {
  // A held value wins over the default string, as "2" against default 0 shows. An index outside 0
  // to 2, from either source, falls back to 0 and not to the nearest end: 9 gives 0, not 2.
  struct Case {
    const char* held;
    const char* line;
    int selected;
  } cases[] = {
      {"", "A,B,C,7", 0},   {"", "A,B,C,-3", 0}, {"2", "A,B,C,0", 2},
      {"-3", "A,B,C,1", 0}, {"9", "A,B,C,1", 0}, {"", "A,B,C,2", 2},
  };
  for (const Case& c : cases) {
    Reset();
    if (c.held[0] != '\0') Hold("%v", c.held);
    Build(std::string("#cbb(%b[x:0,y:0,w:100],{%v},") + c.line + ")");
    ASSERT_NE(At<ComboBox>(0), nullptr) << c.line;
    EXPECT_EQ(At<ComboBox>(0)->current_line, c.selected) << c.held << " " << c.line;
  }
}

TEST_F(InputElementTest, ComboTakesItsLayoutAndScrollBarFromThePageStyles) {
  // The two combo kinds read the same numbers differently: the 30 becomes the line height of #cbb
  // but the text_y of #cbb2. The styles have to be set before Build, which copies them into the
  // widgets.
  const short combo_style[5] = {3, 30, 5, 6, 7};
  std::memcpy(page_->comboStyle.numbers, combo_style, sizeof combo_style);
  page_->scrollStyle.numbers[0] = 2;
  page_->scrollStyle.numbers[1] = 4;
  Build("#cbb(%b[x:0,y:0,w:100],{%v},A,0)#cbb2(%b[x:0,y:40,w:100],{%w},A,a,0)");
  auto* combo = At<ComboBox>(0);
  // The scroll bar is added right behind its combo, so it takes index 1 and the second combo moves
  // to index 2.
  auto* bar = At<VScrollBar>(1);
  auto* combo2 = At<ComboBox>(2);
  ASSERT_TRUE(combo && bar && combo2);
  EXPECT_EQ(combo->frame, 3);
  EXPECT_EQ(combo->visible_lines, 9);
  EXPECT_EQ((std::vector<int>{combo->text_x, combo->line_height, combo->text_y, combo->list_x,
                              combo->drop_height}),
            (std::vector<int>{5, 30, 6, 7, 5}));
  EXPECT_EQ(combo->scroll, bar);
  EXPECT_EQ(bar->frame, 2);
  EXPECT_EQ((std::vector<int>{bar->length, bar->step, bar->track_shift, bar->track_margin}),
            (std::vector<int>{100, 10, 252, 8}));
  EXPECT_EQ(combo2->line_height, 31);
  EXPECT_EQ(combo2->text_y, 30);
  EXPECT_EQ(combo2->text_x, 4);  // as the host made it
}

TEST_F(InputElementTest, ComboNeedsItsPictureButNotTheScrollPicture) {
  // Without its picture the scroll bar is left out and the combo stands alone, hence a count of 1.
  // Without the combo picture the whole element is dropped.
  std::strcpy(page_->scrollStyle.picture, "missing_slider");
  Build("#cbb(%b[x:0,y:0,w:100],{%v},A,0)");
  EXPECT_EQ(Count(), 1);
  Reset();
  std::strcpy(page_->comboStyle.picture, "missing_box");
  Build("#cbb(%b[x:0,y:0,w:100],{%v},A,0)");
  EXPECT_EQ(Count(), 0);
}

TEST_F(InputElementTest, ValueListSelectsByTheVariablesValue) {
  Hold("%v", "b");
  Build("#cbb2(%b[x:0,y:0,w:100],{%v}{TW|pick},A,a,B,b,0)");
  auto* combo = At<ComboBox>(0);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Lines(combo), (Texts{"A", "B"}));
  EXPECT_EQ(combo->current_line, 1);
  Frame();
  EXPECT_EQ(requests_, Texts{});
  // Setting the line directly stands in for a player's pick. The first Frame writes "a" and sends;
  // the second proves that the change is not sent again.
  combo->current_line = 0;
  Frame();
  Frame();
  EXPECT_EQ(Variable("%v"), "a");
  EXPECT_EQ(requests_, Texts{"+TW|pick"});
}

TEST_F(InputElementTest, ValueListWithoutAMatchKeepsTheHostsSelection) {
  Hold("%v", "z");
  // The default 1 counts only for an empty variable. A held value that matches no pair leaves the
  // selection at -1, and the handler must not use that as an index into the values.
  Build("#cbb2(%b[x:0,y:0,w:100],{%v}{TW|pick},A,a,B,b,1)");
  ASSERT_NE(At<ComboBox>(0), nullptr);
  EXPECT_EQ(At<ComboBox>(0)->current_line, -1);
  Frame();  // no entry is selected: nothing to write
  EXPECT_EQ(Variable("%v"), "z");
  EXPECT_EQ(requests_, Texts{});

  Reset();
  Build("#cbb2(%b[x:0,y:0,w:100],{%v}{TW|pick},A,a,B,b,1)");
  Frame();
  EXPECT_EQ(Variable("%v"), "b");
  EXPECT_EQ(requests_, Texts{"+TW|pick"});
}

TEST_F(InputElementTest, ValueListWithoutPairsHasNothingToWrite) {
  Build("#cbb2(%b[x:0,y:0,w:100],{%v},0)");
  ASSERT_NE(At<ComboBox>(0), nullptr);
  At<ComboBox>(0)->current_line = 0;
  Frame();
  EXPECT_EQ(Variable("%v"), "");
}

TEST_F(InputElementTest, CheckBoxStateFromTheVariableOrTheInitialString) {
  // A held value decides alone: "maybe" is neither of the two values, so the box is clear despite
  // the initial "1", and the Frame replaces the text with "no". For an empty variable the initial
  // string decides, and "x" sets the box just as "1" does.
  struct Case {
    const char* held;
    const char* initial;
    int state;
    const char* written;
  } cases[] = {
      {"", "1", 1, "yes"},  {"", "0", 0, "no"},     {"", "x", 1, "yes"},
      {"no", "1", 0, "no"}, {"yes", "0", 1, "yes"}, {"maybe", "1", 0, "no"},
  };
  for (const Case& c : cases) {
    Reset();
    requests_.clear();
    if (c.held[0] != '\0') Hold("%c", c.held);
    Build(std::string("#chk(%b[x:5,y:6,w:50,h:14],{%c}{TW|chk},Label,no,yes,") + c.initial + ")");
    auto* check = At<CheckBox>(0);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->state, c.state) << c.held << " " << c.initial;
    Frame();
    EXPECT_EQ(Variable("%c"), c.written) << c.held << " " << c.initial;
    // A request is due only if the Frame changed the text: "no" kept as "no" gives none, while ""
    // or "maybe" turned into "no" gives one.
    EXPECT_EQ(requests_.size(), std::string(c.held) == c.written ? 0u : 1u);
  }
  auto* check = At<CheckBox>(0);
  EXPECT_STREQ(check->label, " Label");
  EXPECT_EQ((std::vector<int>{check->x, check->y, check->group, check->package, check->frame_clear,
                              check->frame_set, check->frame_third, check->further_frame}),
            (std::vector<int>{5, 6, 0, border_, 30, 31, 29, 32}));
}

TEST_F(InputElementTest, ClicksOnACheckBoxSendTheChangeEachTime) {
  Build("#chk(%b[x:5,y:6,w:50,h:14],{%c}{TW|chk},Label,no,yes,0)");
  // The first Frame fills the empty variable and sends for it. That request is cleared below, so
  // that only the two clicks are counted.
  Frame();
  ASSERT_EQ(Variable("%c"), "no");
  requests_.clear();
  Click(7, 8);
  Frame();
  EXPECT_EQ(Variable("%c"), "yes");
  Click(7, 8);
  Frame();
  Frame();
  EXPECT_EQ(Variable("%c"), "no");
  EXPECT_EQ(requests_, (Texts{"+TW|chk", "+TW|chk"}));
}

TEST_F(InputElementTest, CheckBoxWithoutVariableStillShows) {
  // Unlike #edit and the combos, #chk makes its widget without a variable. The initial string
  // still sets it, but no handler is registered, as there is nothing to keep in step.
  Build("#chk(%b[x:5,y:6,w:50,h:14],{},Label,no,yes,1)");
  ASSERT_NE(At<CheckBox>(0), nullptr);
  EXPECT_EQ(At<CheckBox>(0)->state, 1);
  EXPECT_EQ(page_->frameHandlerCount, 0);
}

TEST_F(InputElementTest, RadioButtonsOfAGroupExcludeEachOther) {
  Build(
      "#rad(%b[x:0,y:0],{%r1},One,3,off,on,1)#rad(%b[x:0,y:50,w:50,h:14],{%r2}{TW|two},Two,3,off,"
      "on,0)");
  auto* one = At<CheckBox>(0);
  auto* two = At<CheckBox>(1);
  ASSERT_TRUE(one && two);
  EXPECT_EQ((std::vector<int>{one->group, one->frame_clear, one->frame_set, one->frame_third,
                              one->further_frame}),
            (std::vector<int>{3, 34, 35, 33, 36}));
  Frame();
  EXPECT_EQ(Variable("%r1") + Variable("%r2"), "onoff");
  EXPECT_EQ(requests_, Texts{"+TW|two"});  // the empty variable took its first value
  requests_.clear();
  // The click sets the second button and clears the first, which shares group 3. Both variables
  // change in the next Frame, but only the second line has a command, so one request goes out.
  Click(two->x + 1, two->y + 1);
  Frame();
  EXPECT_EQ(Variable("%r1") + Variable("%r2"), "offon");
  EXPECT_EQ(requests_, Texts{"+TW|two"});
}

TEST_F(InputElementTest, SortSwitchCyclesThroughItsThreeValues) {
  // The strings are label, group, the three values and the initial state. State 2 writes "none"; a
  // click wraps to 0, "up", and the next goes on to 1, "down". The command is not sent for any of
  // these changes.
  Build("#sort(%b[x:10,y:0,w:90],{%s}{TW|never},Name,2,up,down,none,2)");
  auto* sort = At<CheckBox>(0);
  ASSERT_NE(sort, nullptr);
  EXPECT_EQ(sort->three_state, 1);
  EXPECT_EQ(sort->state, 2);
  // Here the far edge is x + w, 10 + 90 = 100, without the pixel that #edit and #cbb take off.
  EXPECT_EQ(sort->x1, 100);
  EXPECT_EQ((std::vector<int>{sort->group, sort->frame_clear, sort->frame_set, sort->frame_third}),
            (std::vector<int>{2, 26, 23, 20}));
  EXPECT_EQ(sort->font, FindFont(&browser_, browser_.font2));
  Frame();
  EXPECT_EQ(Variable("%s"), "none");
  Click(12, 2);
  Frame();
  EXPECT_EQ(Variable("%s"), "up");
  Click(12, 2);
  Frame();
  EXPECT_EQ(Variable("%s"), "down");
  EXPECT_EQ(requests_, Texts{});
}

TEST_F(InputElementTest, SortInitialStateFromItsString) {
  // The first entry has to spell out std::pair, because the bare braces after it give the loop no
  // type to deduce. An initial string that is no number gives state 2 here, where #chk takes it as
  // 1.
  for (auto [initial, state] : {std::pair{"0", 0}, {"1", 1}, {"2", 2}, {"x", 2}}) {
    Reset();
    Build(std::string("#sort(%b[x:0,y:0,w:90],{%s},Name,2,a,b,c,") + initial + ")");
    ASSERT_NE(At<CheckBox>(0), nullptr);
    EXPECT_EQ(At<CheckBox>(0)->state, state) << initial;
  }
}

TEST_F(InputElementTest, HandlersDoNothingOnceTheirVariableIsGone) {
  // Both elements start with an empty variable and would each send at the first Frame. Once the
  // names have changed, the handlers' lookup fails, and they must neither write nor send.
  Build("#cbb(%b[x:0,y:0,w:100],{%v}{TW|c},A,B,1)#chk(%b[x:0,y:50],{%c}{TW|k},L,n,y,1)");
  // A new source drops the variables but, until the page is laid out again, not the handlers.
  for (int i = 0; i < page_->variableCount; ++i) page_->variables[i].name[1] = 'X';
  Frame();
  EXPECT_EQ(requests_, Texts{});
}

// An echo socket on which host 1.2.3.4 answers every request at once.
class AnsweringSocket : public EchoSocket {
 public:
  // Other addresses are accepted but get no reply, which makes a silent host. The reply is a copy
  // of the request with only the type byte changed, so whatever the pinger put in to recognise its
  // own request comes back intact.
  bool Send(std::uint32_t address, std::span<const std::uint8_t> request) override {
    if (address != kAnswering) return true;
    platform::net::IcmpMessage reply;
    std::memcpy(reply.from.data(), &address, 4);
    reply.bytes.assign(request.begin(), request.end());
    reply.bytes[0] = 0;  // echo reply
    replies_.push_back(std::move(reply));
    return true;
  }
  // Hands out one reply per call, oldest first; nullopt means that nothing is waiting.
  std::optional<platform::net::IcmpMessage> Receive() override {
    if (replies_.empty()) return std::nullopt;
    platform::net::IcmpMessage reply = std::move(replies_.front());
    replies_.erase(replies_.begin());
    return reply;
  }
  // 67305985 is 0x04030201. With the low byte first in memory, the copy in Send yields the bytes
  // 1, 2, 3, 4.
  static constexpr std::uint32_t kAnswering = 67305985;  // 1.2.3.4 as held in an address

 private:
  std::vector<platform::net::IcmpMessage> replies_;
};

// The pinger over an answering socket for the time of a test.
struct AnsweringPinger {
  // The pinger is reached through free functions and outlives a single test, so it is reset both
  // before and after use. The destructor leaves a factory that yields no socket, so later tests do
  // not get this one.
  AnsweringPinger() {
    ResetPinger();
    SetEchoSocketFactory([] { return std::make_unique<AnsweringSocket>(); });
  }
  ~AnsweringPinger() {
    ResetPinger();
    SetEchoSocketFactory([] { return nullptr; });
  }
};

TEST_F(InputElementTest, PingShowsTheRoundTripOnceKnown) {
  AnsweringPinger pinger;
  platform::clock::FakeTicks ticks(100000);
  Build("#ping(%b[x:3,y:4,w:50,h:14],67305985)#ping(%b[x:3,y:40,w:50,h:14],16777343)");
  auto* answering = At<TextButton>(0);
  auto* silent = At<TextButton>(1);
  ASSERT_TRUE(answering && silent);
  const std::string spaces(31, ' ');
  EXPECT_EQ(answering->message, spaces);
  EXPECT_EQ((std::vector<int>{answering->x, answering->y}), (std::vector<int>{3, 4}));
  Frame();  // both hosts asked for
  ticks.Advance(10);
  Frame();  // the request to the first host goes out
  EXPECT_EQ(answering->message, spaces);
  // The time counts from the Frame that sent the request, so the reply shows 42 and not 52.
  ticks.Advance(42);
  Frame();  // its reply comes in
  EXPECT_STREQ(answering->message, "42");
  EXPECT_EQ(silent->message, spaces);
}

TEST_F(InputElementTest, APingAddressThatSpellsASecretIsNeverAskedFor) {
  // The file has to be there before the page is built, because the address is compared with it at
  // that point. The y of the one remaining widget shows which element was refused.
  platform::testing::WriteBytes(dir_ / "Internet" / "transfer.ini",
                                "UploadPassword pw4067305985x\n");
  AnsweringPinger pinger;
  platform::clock::FakeTicks ticks(100000);
  // The first address holds ten digits of the password in a row: no widget, no ping.
  Build("#ping(%b[x:3,y:4,w:50,h:14],4067305985)#ping(%b[x:3,y:40,w:50,h:14],16777343)");
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(At<TextButton>(0)->y, 40);
  EXPECT_EQ(page_->frameHandlerCount, 1);
}

}  // namespace
}  // namespace sxpbrowser
