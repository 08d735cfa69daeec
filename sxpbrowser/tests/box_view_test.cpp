// A page far taller than the screen, parsed and shown by the library's frame loop on the engine
// host stand-in: a frame visits the widgets the screen shows, and what the rest of the page
// does (timers, the mouse, the keyboard focus) still works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/engine.h"
#include "host/heap.h"
#include "outside/engine_host/gp_format.h"
#include "platform/clock.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/page_view.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/browser_fixture.h"

namespace sxpbrowser {
namespace {

using testing::BrowserTest;

constexpr int kRows = 20000;  // texts 20 px high, one under the other: 400,000 px of page
constexpr int kRowHeight = 20;

// A widget that counts how often the host draws it, by the number its element carries.
std::map<int, int> g_draws;
int g_hot = -1;  // the number of the last widget drawn under the mouse

class CountingWidget : public SimpleDialog {
 public:
  explicit CountingWidget(int number) : number_(number) {}
  void Draw(bool hot) override {
    ++g_draws[number_];
    if (hot) g_hot = number_;
  }

 private:
  int number_;
};

// Stands in for #txt: one counting widget on the placed rectangle, numbered by the text.
bool CreateCounted(Browser*, PageBox* box, int* x0, int* y0, int* x1, int* y1, int, char**,
                   int stringCount, char** strings, const char*) {
  if (box == nullptr || stringCount < 1) return true;
  auto* widget = new CountingWidget(std::atoi(strings[0]));
  widget->x = *x0;
  widget->y = *y0;
  widget->x1 = *x1;
  widget->y1 = *y1;
  widget->set = box->dialogs;
  box->dialogs->widgets.Add(widget);
  return true;
}

class BoxViewTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    RecordedNeighbourCalls().commands.clear();
    g_draws.clear();
    g_hot = -1;
    // The scrolling box's border and bar pictures.
    const std::vector<engine_host::gp::Frame> frames(12, {1, 1, {0}});
    platform::testing::WriteBytes(folder_.path() / "Internet" / "pix" / "i_bor0.gp",
                                  engine_host::gp::Encode(frames));
    platform::testing::WriteBytes(folder_.path() / "Interface" / "_Slider.gp",
                                  engine_host::gp::Encode(frames));
    BuildElementRegistry();
    for (int i = 0; i < g_ElementTypeCount; ++i) {
      if (std::strcmp(g_ElementTypes[i].tag, "#txt") == 0) g_ElementTypes[i].create = CreateCounted;
    }
    browser_.SetRect(0, 0, RealLx - 1, RealLy - 1);
    page_ = browser_.CreatePage("TW|open", "21");
  }

  // The tall page, with `more` behind its texts; loaded and parsed by two polls.
  void Show(const std::string& more) {
    std::string text = "#def_scroll(Interface\\_Slider,5,2)#sbox[%b](x:0,y:0,w:100%,h:100%)\n";
    for (int i = 0; i < kRows; ++i) {
      text += "#txt(%b[x:0,y:" + std::to_string(i * kRowHeight) +
              ",w:100,h:" + std::to_string(kRowHeight - 1) + "],{},\"" + std::to_string(i) +
              "\",x)\n";
    }
    text += more;
    LoadAndParse(page_, text);
    ASSERT_EQ(page_->state & kPageParsed, kPageParsed);
    ASSERT_EQ(page_->boxCount, 1);
    box_ = page_->boxes[0];
    ASSERT_NE(box_->scrollBar, nullptr);
  }

  // One frame; the numbers of the counting widgets it drew.
  std::vector<int> Frame() {
    g_draws.clear();
    ProcessSXP(2, nullptr);
    std::vector<int> drawn;
    for (const auto& [number, count] : g_draws) {
      EXPECT_EQ(count, 1) << number;
      drawn.push_back(number);
    }
    return drawn;
  }

  // The widget of text `number` (each text has one, in page order after the box's own).
  SimpleDialog* Text(int number) { return box_->dialogs->widgets[box_->firstScrolled + number]; }

  void ScrollTo(int position) { box_->scrollBar->position = position; }

  Browser& browser_ = g_Browsers[2];
  ZepPage* page_ = nullptr;
  PageBox* box_ = nullptr;
};

TEST_F(BoxViewTest, AFrameVisitsWhatTheScreenShowsAndScrollingBringsTheRestBack) {
  Show("");
  const int top = Text(0)->y;  // the texts start at the box's inner corner
  const int second_bottom = Text(1)->y1;
  const int rows_on_screen = RealLy / kRowHeight + 1;
  for (int frame = 0; frame < 2; ++frame) {
    std::vector<int> drawn = Frame();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), 0);
    EXPECT_GE(drawn.back(), rows_on_screen - 2);
    EXPECT_LT(drawn.back(), rows_on_screen + 8);  // and a margin past the screen's edge
  }
  // The range reaches the last text.
  EXPECT_EQ(box_->scrollBar->max_value, Text(kRows - 1)->y1 - box_->innerRect.y1 + 10);

  // Scrolled to the middle: those texts are drawn, at their scrolled places, and no others.
  ScrollTo(10000 * kRowHeight);
  std::vector<int> drawn = Frame();
  ASSERT_FALSE(drawn.empty());
  EXPECT_GE(drawn.front(), 10000 - 5);
  EXPECT_LE(drawn.front(), 10000);
  EXPECT_LT(drawn.back(), 10000 + rows_on_screen + 8);
  EXPECT_EQ(Text(10000)->y, top);
  EXPECT_EQ(Text(10001)->y1, second_bottom);

  // And back to the top: the first texts return to where they were.
  ScrollTo(0);
  drawn = Frame();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 0);
  EXPECT_LT(drawn.back(), rows_on_screen + 8);
  EXPECT_EQ(Text(0)->y, top);
  EXPECT_EQ(Text(1)->y1, second_bottom);
}

TEST_F(BoxViewTest, TimersTheMouseAndTheKeyboardFocusStillWorkOnATallPage) {
  platform::clock::FakeTicks ticks(1000);
  // A timer armed by the page's last line, and an edit field far below the screen.
  Show("#edit(%b[x:0,y:" + std::to_string(15000 * kRowHeight) +
       ",w:100,h:18],{%field},0)\n#time(50,com:TW|timer fired)\n");
  auto* field = dynamic_cast<InputBox*>(box_->dialogs->widgets[box_->firstScrolled + kRows]);
  ASSERT_NE(field, nullptr);
  Frame();
  ticks.Advance(51);
  Frame();
  EXPECT_EQ(RecordedNeighbourCalls().commands, std::vector<std::string>{"TW|timer fired"});

  // The mouse over a text that the first frames did not show.
  ScrollTo(12000 * kRowHeight);
  Frame();
  platform::display::Event move;
  move.x = 50;
  move.y = Text(12003)->y + 5;
  engine_host::InjectEvent(move);
  Frame();
  EXPECT_EQ(g_hot, 12003);

  // The field takes the keyboard with a click, and keeps it when scrolled off the screen.
  ScrollTo(15000 * kRowHeight);
  Frame();
  engine_host::InjectClick(field->x + 5, field->y + 5);
  Frame();
  EXPECT_TRUE(field->flags & ::engine::kFocused);
  EXPECT_EQ(box_->flags & 0x08, 0x08);
  ScrollTo(0);
  Frame();
  platform::display::Event typed;
  typed.kind = platform::display::EventKind::Text;
  typed.text = "ab";
  engine_host::InjectEvent(typed);
  Frame();
  EXPECT_STREQ(field->buffer, "ab");
  EXPECT_STREQ(page_->FindVariable("%field"), "ab");
  EXPECT_TRUE(field->flags & ::engine::kFocused);

  // The host's own dialog set takes the focus: the field, far off the screen, loses it.
  DialogsSystem host;
  host.addCustomBox(0, 0, 5, 5, nullptr)->flags |= ::engine::kFocused;
  ProcessSXP(2, &host);
  EXPECT_FALSE(field->flags & ::engine::kFocused);
}

// Pages of many boxes, each holding one text: the first 500 on the screen, the others far
// below it. Every box is parsed, and a frame draws the texts of the boxes on the screen and
// looks at no other box.
TEST_F(BoxViewTest, EveryBoxOfALargePageIsParsedAndAFrameLooksAtThoseOnTheScreen) {
  constexpr int kOnScreen = 500;  // 10 rows of 50, 20 px apart
  for (const int count : {1100, 20000}) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      const int y = i < kOnScreen ? i / 50 * 20 : 2000 + (i - kOnScreen) / 50 * 20;
      const std::string name = "%b" + std::to_string(i);
      text += "#ebox[" + name + "](x:" + std::to_string(i % 50 * 20) + ",y:" + std::to_string(y) +
              ",w:20,h:20)#txt(" + name + "[x:0,y:0,w:20,h:19],{},\"" + std::to_string(i) +
              "\",x)\n";
    }
    if (page_->source == nullptr) {
      LoadAndParse(page_, text);
    } else {  // the larger page is laid out anew over the smaller one's boxes
      _ExFree(page_->source);
      page_->sourceCapacity = static_cast<int>(text.size()) + 1;
      page_->source = static_cast<char*>(_ExMalloc(page_->sourceCapacity));
      std::memcpy(page_->source, text.c_str(), text.size() + 1);
      page_->Rebuild();
    }
    ASSERT_EQ(page_->state & kPageParsed, kPageParsed);
    ASSERT_EQ(page_->boxCount, count);
    EXPECT_EQ(page_->boxes[count - 1]->dialogs->widgets.NValues, 1);
    for (int frame = 0; frame < 2; ++frame) {
      std::vector<int> drawn = Frame();
      ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kOnScreen)) << count;
      EXPECT_EQ(drawn.front(), 0);
      EXPECT_EQ(drawn.back(), kOnScreen - 1);
      ASSERT_NE(page_->shownBoxes, nullptr);
      EXPECT_EQ(page_->shownBoxes->Last().size(), static_cast<std::size_t>(kOnScreen)) << count;
    }
  }
}

// A box off the screen that gains a widget on it later (as an element's own work may add one)
// is drawn within the frames it takes to come round to every box.
TEST_F(BoxViewTest, AWidgetAddedToABoxOffTheScreenIsDrawnOnceNoticed) {
  std::string text;
  constexpr int kBoxes = 3000;
  for (int i = 0; i < kBoxes; ++i) {
    const std::string name = "%b" + std::to_string(i);
    text += "#ebox[" + name + "](x:0,y:" + std::to_string(2000 + i * 20) + ",w:20,h:20)#txt(" +
            name + "[x:0,y:0,w:20,h:19],{},\"" + std::to_string(i) + "\",x)\n";
  }
  LoadAndParse(page_, text);
  ASSERT_EQ(page_->boxCount, kBoxes);
  EXPECT_TRUE(Frame().empty());
  char* strings[] = {const_cast<char*>("77777"), const_cast<char*>("x")};
  int x0 = 10, y0 = 10, x1 = 30, y1 = 30;
  CreateCounted(&browser_, page_->boxes[kBoxes / 2], &x0, &y0, &x1, &y1, 0, nullptr, 2, strings,
                "");
  bool drawn = false;
  for (int frame = 0; frame <= kBoxes && !drawn; ++frame) drawn = !Frame().empty();
  EXPECT_TRUE(drawn);
  EXPECT_EQ(Frame(), std::vector<int>{77777});
}

}  // namespace
}  // namespace sxpbrowser
