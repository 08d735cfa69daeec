/*
 * Runs ProcessSXP one frame at a time, mostly on browser 2, and checks what a frame does: it pumps
 * the servers, scrolls boxes, settles the keyboard focus, runs a stored click and rebuilds pages
 * that wait for pictures. The last tests cover starting, attaching and detaching the library.
 * SetUp creates one page, and AddBox hangs boxes on it without parsing a source. Commands that ran
 * are read back through Ran, whose list SetUp empties.
 */
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "host/engine.h"
#include "platform/clock.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/browser_fixture.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;
using testing::BrowserTest;
using testing::Server;

class FrameLoopTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    RecordedNeighbourCalls().commands.clear();
    page_ = browser_.CreatePage("TW|open", "21");
  }

  // Boxes made here are freed here too, with what the frames made of them.
  void TearDown() override {
    // pageCount is tested before page_ is touched, because a test that detaches the library has
    // already closed the browser and its page with it.
    for (int i = 0; browser_.pageCount > 0 && i < page_->boxCount; ++i) {
      FreePageBox(page_->boxes[i]);
    }
    if (browser_.pageCount > 0) {
      _ExFree(page_->boxes);
      // Cleared so that closing the browser in the base TearDown does not meet the freed array and
      // boxes again.
      page_->boxes = nullptr;
      page_->boxCount = 0;
    }
    BrowserTest::TearDown();
  }

  PageBox* AddBox(const char* name) {
    // Both the box and its dialogs live in host-heap blocks, the box as zeroed memory and the
    // dialogs through placement new, so they go back through FreePageBox and not through delete.
    auto* box = static_cast<PageBox*>(_ExMalloc(sizeof(PageBox)));
    std::memset(static_cast<void*>(box), 0, sizeof *box);
    box->dialogs = new (_ExMalloc(sizeof(DialogsSystem))) DialogsSystem();
    std::strcpy(box->name, name);
    page_->boxes = static_cast<PageBox**>(
        _ExRealloc(page_->boxes, (page_->boxCount + 1) * static_cast<int>(sizeof(PageBox*))));
    // The array holds pointers, so a box a test keeps stays valid when a later AddBox reallocates
    // the array.
    page_->boxes[page_->boxCount++] = box;
    page_->boxCapacity = page_->boxCount;
    return box;
  }

  static std::vector<std::string>& Ran() { return RecordedNeighbourCalls().commands; }

  Browser& browser_ = g_Browsers[2];
  ZepPage* page_ = nullptr;
};

TEST_F(FrameLoopTest, BrowserOutsideRangeStillPumpsServersAndAnswers) {
  browser_.RequestTable("none", "TW");
  RouteRequest(&browser_, "TW|open&x", false);
  ASSERT_EQ(Router().pending().size(), 1u);
  // 9 names no browser, yet the servers are still pumped.
  ProcessSXP(9, nullptr);
  EXPECT_EQ(Server("TW").processCalls, 1);
  EXPECT_EQ(Router().pending().size(), 1u);  // polled, not ready: kept
}

TEST_F(FrameLoopTest, ScrollRangeFollowsTheLowestWidget) {
  struct Case {
    int bottom;    // lowest widget bottom as laid out (before any scrolling)
    int offset;    // scroll offset applied so far
    int position;  // bar position before the frame
    int range, new_position, widget_bottom;
    bool enabled;
  } cases[] = {
      {250, 0, 80, 60, 60, 190, true},  // range 250-200+10; position lowered to it
      {250, 0, 30, 60, 30, 220, true},  // position kept
      {150, 40, 40, 0, 0, 150, false},  // content fits: disabled, back at its top
  };
  for (const Case& c : cases) {
    // A box is laid out once: each case has its own.
    PageBox* box = AddBox("%s");
    box->innerRect = {0, 0, 90, 200};
    box->outerRect = {0, 10, 100, 310};
    box->scrollBar = box->dialogs->addNewGP_VScrollBar(nullptr, 91, 10, 300, 0, 0, -1, 0);
    // Widget 0 is the scroll bar itself; scrolling starts at index 1 so that the bar is neither
    // measured nor moved.
    box->firstScrolled = 1;
    CustomBox* widget = box->dialogs->addCustomBox(0, 0, 10, 10, nullptr);
    // Places the widget where earlier scrolling would have left it. In the third case 150 - 40
    // puts its bottom at 110, and the frame returns it to 150 because the range, 150 - 200 + 10,
    // is negative and becomes 0.
    widget->y1 = c.bottom - c.offset;
    widget->y = widget->y1 - 9;
    box->scrollOffset = c.offset;
    box->scrollBar->position = c.position;
    // Cleared so that the visible and enabled bits checked below can only come from the frame.
    box->scrollBar->flags = 0;
    ProcessSXP(2, nullptr);
    EXPECT_EQ(box->scrollBar->max_value, c.range) << c.bottom << " " << c.position;
    EXPECT_EQ(box->scrollBar->position, c.new_position);
    EXPECT_EQ(box->scrollOffset, c.new_position);
    EXPECT_EQ(widget->y1, c.widget_bottom);
    EXPECT_EQ(widget->y, c.widget_bottom - 9);
    EXPECT_EQ(box->scrollBar->step, 8);
    // 24 less than the outer rectangle's height, 310 - 10 = 300.
    EXPECT_EQ(box->scrollBar->length, 276);
    EXPECT_TRUE(box->scrollBar->flags & ::engine::kVisible);
    EXPECT_EQ(static_cast<bool>(box->scrollBar->flags & ::engine::kEnabled), c.enabled);
  }
}

// A very tall box or content far down: the scroll range and the moves wrap instead of
// overflowing (the sanitizer build aborts on signed overflow).
TEST_F(FrameLoopTest, HugeBoxesAndContentDoNotOverflow) {
  struct Case {
    Rect inner, outer;
    int bottom, offset, position;
  } cases[] = {
      {{0, -2147483647, 90, -2147483647}, {0, -2147483648, 100, 2147483647}, 2147483647, 0, 0},
      {{0, 0, 90, 200}, {0, 0, 100, 300}, 2147483647, -2147483647, 2147483647},
      {{0, 0, 90, -2147483648}, {0, 2147483647, 100, -2147483648}, 2147483647, 5, -5},
  };
  for (const Case& c : cases) {
    PageBox* box = AddBox("%s");
    box->scrollBar = box->dialogs->addNewGP_VScrollBar(nullptr, 91, 10, 300, 0, 0, -1, 0);
    box->firstScrolled = 1;
    CustomBox* widget = box->dialogs->addCustomBox(0, 0, 10, 10, nullptr);
    box->innerRect = c.inner;
    box->outerRect = c.outer;
    widget->y1 = c.bottom;
    // With a bottom of 2147483647 the widget's height does not fit in an int either.
    widget->y = -2147483647;
    box->scrollOffset = c.offset;
    box->scrollBar->position = c.position;
    // No result is compared. The second frame starts from the offset and position the first one
    // left, so wrapped values go through the arithmetic again.
    ProcessSXP(2, nullptr);
    ProcessSXP(2, nullptr);
  }
}

TEST_F(FrameLoopTest, KeyboardFocusGoesToWhoeverTookItLast) {
  DialogsSystem host;
  SimpleDialog* host_widget = host.addCustomBox(0, 0, 5, 5, nullptr);
  PageBox* a = AddBox("%a");
  PageBox* b = AddBox("%b");
  SimpleDialog* in_a = a->dialogs->addCustomBox(0, 0, 5, 5, nullptr);
  SimpleDialog* in_b = b->dialogs->addCustomBox(0, 0, 5, 5, nullptr);
  auto focused = [](SimpleDialog* w) { return (w->flags & ::engine::kFocused) != 0; };

  // The host takes the focus: the page's widgets and boxes lose theirs.
  in_a->flags |= ::engine::kFocused;
  a->flags |= 0x08 | 0x04;
  host_widget->flags |= ::engine::kFocused;
  ProcessSXP(2, &host);
  EXPECT_FALSE(focused(in_a));
  EXPECT_EQ(a->flags & 0x0C, 0);
  EXPECT_TRUE(browser_.hostHasFocus);
  EXPECT_TRUE(focused(host_widget));

  // Then box b takes it: the host and box a lose it.
  in_b->flags |= ::engine::kFocused;
  b->flags |= 0x04;
  ProcessSXP(2, &host);
  // Taking the focus shows as 0x04; the frame turns it into 0x08, which marks the box that holds
  // it.
  EXPECT_EQ(b->flags & 0x0C, 0x08);
  EXPECT_FALSE(focused(host_widget));
  EXPECT_FALSE(browser_.hostHasFocus);

  // Nothing new: nothing changes.
  ProcessSXP(2, &host);
  EXPECT_TRUE(focused(in_b));
  EXPECT_EQ(b->flags & 0x0C, 0x08);

  // Two boxes take it in one frame: the later one keeps it.
  in_a->flags |= ::engine::kFocused;
  // in_b is still focused, but without 0x08 its box counts as taking the focus anew, together with
  // box a. Box b comes later in the page's list and wins.
  b->flags &= ~0x08;
  ProcessSXP(2, nullptr);
  EXPECT_TRUE(focused(in_b));
  EXPECT_FALSE(focused(in_a));
  EXPECT_EQ(b->flags & 0x08, 0x08);
  EXPECT_EQ(a->flags & 0x08, 0);
}

TEST_F(FrameLoopTest, OnlyTheLaterClickRunsOnceABrowserHasAPage) {
  StorePendingClick(&browser_, "TW|first");
  // There is one pending click for the whole library, so this text replaces the first.
  StorePendingClick(&browser_, "TW|second");
  ProcessSXP(1, nullptr);  // browser 1 has no page: the click waits
  EXPECT_TRUE(Ran().empty());
  ProcessSXP(2, nullptr);
  EXPECT_EQ(Ran(), std::vector<std::string>{"TW|second"});
  EXPECT_EQ(g_PendingClick.text, nullptr);
  ProcessSXP(2, nullptr);
  EXPECT_EQ(Ran().size(), 1u);
}

// The callback receives only the widget, so it names browser 2 itself, the one browser_ refers to.
bool StoreClick(SimpleDialog*) {
  StorePendingClick(&g_Browsers[2], "TW|clicked");
  return true;
}

TEST_F(FrameLoopTest, AClickInABoxRunsAfterTheBoxesOfTheSameFrame) {
  PageBox* box = AddBox("%a");
  CustomBox* button = box->dialogs->addCustomBox(10, 10, 20, 20, nullptr);
  button->on_click = StoreClick;
  engine_host::InjectClick(15, 15);
  // A single frame must both deliver the click, which stores the command, and run that command.
  ProcessSXP(2, nullptr);
  EXPECT_EQ(Ran(), std::vector<std::string>{"TW|clicked"});
}

TEST_F(FrameLoopTest, PagesWaitingForPicturesAreRebuiltAfterMoreThan3000Ms) {
  // A relative path, which lands in the fixture's temporary folder. The cookie file written there
  // is how the test sees that a rebuild took place.
  fs::create_directories("Internet/Cash/Cookies");
  platform::clock::FakeTicks ticks(1000);
  page_->source = static_cast<char*>(_ExMalloc(1));
  page_->source[0] = 0;
  page_->sourceCapacity = 1;
  page_->state = kPageLoaded | kPageParsed;
  page_->GetOrAddVariable("%GV_R", 4);  // a rebuild writes its cookie
  browser_.LoadPicture("TW*missing");
  const char* cookie = "Internet/Cash/Cookies/%GV_R";

  ProcessSXP(2, nullptr);  // the first check starts the clock
  EXPECT_EQ(browser_.rebuildTick, 1000u);
  // At tick 4000 exactly 3000 ms have passed, which is not enough. One tick more makes 4001 - 1000
  // = 3001, so the page is rebuilt and the clock restarts at 4001.
  ticks.Advance(3000);
  ProcessSXP(2, nullptr);
  EXPECT_FALSE(fs::exists(cookie));
  ticks.Advance(1);
  ProcessSXP(2, nullptr);
  EXPECT_TRUE(fs::exists(cookie));
  EXPECT_EQ(browser_.rebuildTick, 4001u);
}

TEST_F(FrameLoopTest, InitPreloadsTheSkinAndBindsVsBeforeTw) {
  // SetUp already bound TW, so the router and the records start afresh to show only what InitSXP
  // does. The numbers are zeroed below for the same reason.
  ResetRouter(loader_);
  loader_.loads.clear();
  engine_host::ClearRecords();
  for (Browser& b : g_Browsers) b.number = 0;
  InitSXP();
  EXPECT_EQ(engine_host::PreloadRequests(),
            (std::vector<std::string>{"Interface\\_Slider", "Interface\\GScroll",
                                      "Interface\\LongBox", "Interface\\LongBox0",
                                      "Internet\\pix\\i_bor2", "Internet\\pix\\i_bor0"}));
  EXPECT_EQ(loader_.loads, (std::vector<std::string>{"VandServer.DLL", "TW_Server.DLL"}));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_Browsers[i].number, i);
}

TEST_F(FrameLoopTest, AttachBindsUploadByItsDecoratedName) {
  // The loader does not know Upload.dll yet: attaching goes on without it and leaves the pointer
  // null.
  AttachLibrary(loader_);
  EXPECT_EQ(g_Upload, nullptr);
  loader_.modules["Upload.dll"] = "UP";
  AttachLibrary(loader_);
  EXPECT_NE(g_Upload, nullptr);
  EXPECT_EQ(loader_.finds.back(), "?Upload@@YAXPBD0000@Z");
  // The pointer is global and would otherwise carry over into later tests.
  g_Upload = nullptr;
}

testing::FakeLoader* g_loader = nullptr;
bool g_servers_loaded_at_release = false;

void NoteServers(Browser*, void*, int) {
  // An empty list of freed modules at this moment means the servers were still loaded when the
  // handler was released.
  g_servers_loaded_at_release = g_loader->frees.empty();
}

TEST_F(FrameLoopTest, DetachClosesBrowsersBeforeUnloadingServers) {
  g_loader = &loader_;
  SetAccessKey(2, "key");
  browser_.current = 0;
  browser_.AddFrameHandler(nullptr, NoteServers, 4);
  // TearDown detaches once more, so detaching twice has to work.
  DetachLibrary();
  EXPECT_TRUE(g_servers_loaded_at_release);
  // Only TW was bound in SetUp, so VandServer.DLL was not loaded and is not freed.
  EXPECT_EQ(loader_.frees, std::vector<std::string>{"TW_Server.DLL"});
  EXPECT_STREQ(GetAccessKey(2), "");
  EXPECT_EQ(browser_.number, 2);
}

}  // namespace
}  // namespace sxpbrowser
