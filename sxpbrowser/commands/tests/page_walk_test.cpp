#include "sxpbrowser/commands/page_walk.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/library.h"

namespace sxpbrowser::testing {
namespace {

// Page commands run by the page's own text (#exec, timer actions, frame handlers) replace
// the page only once its walk is over; these run under ASan to show nothing is freed early.

TEST_F(CommandsTest, ExecReplacingItsPageWaitsForTheParseToEnd) {
  ZepPage* page = OpenPage("#exec(LW_show&replaced)#ebox[%a](x:0,y:0,w:100,h:50)");
  page->state = kPageLoaded;
  page->Process();
  EXPECT_EQ(Source(page), "replaced");
  EXPECT_EQ(page->boxCount, 0) << "no box of the old source survives into the new one";
  EXPECT_FALSE(page->state & kPageParsed) << "the new source parses on its own poll";
  page->Process();
  page->Process();
  EXPECT_TRUE(page->state & kPageParsed);
  EXPECT_EQ(Source(page), "replaced");
}

TEST_F(CommandsTest, ExecReplacingATaggedPartRebuildsAfterTheParse) {
  ZepPage* page = OpenPage("<a>#exec(LW_show&<a>x<a>)<a>!");
  page->state = kPageLoaded;
  page->Process();
  // The part between the first two markers, one of them inside the #exec text, is replaced.
  EXPECT_EQ(Source(page), "<a>x<a>x<a>)<a>!");
  EXPECT_TRUE(page->state & kPageParsed);
}

TEST_F(CommandsTest, TimerCommandReplacingItsPageWaitsForTheFrame) {
  platform::clock::FakeTicks ticks(100);
  ZepPage* page = OpenPage("<a>s<a>");
  page->state = kPageLoaded | kPageParsed;
  page->timerDue[0] = 50;
  std::strcpy(page->timerAction[0], "com:LW_show&<a>t<a>");
  std::strcpy(page->timerAction[1], "com:LW_show&whole");
  page->timerDue[1] = 60;
  page->Process();
  // Both ran in order once the timers were done with: the tagged one, then the whole one.
  EXPECT_EQ(Source(page), "whole");
}

int g_released = 0;

void ReplacingHandler(Browser* browser, void* data, int size) {
  RouteRequest(browser, "LW_show&from handler", false);
  std::memset(data, 1, static_cast<std::size_t>(size));  // still the handler's block
}

void Release(Browser*, void*, int) {
  ++g_released;
}

TEST_F(CommandsTest, FrameHandlerReplacingItsPageKeepsItsBlockUntilItReturns) {
  g_released = 0;
  ZepPage* page = OpenPage("s");
  page->state = kPageLoaded | kPageParsed;
  ASSERT_NE(page->AddFrameHandler(ReplacingHandler, Release, 64), nullptr);
  page->Process();
  EXPECT_EQ(Source(page), "from handler");
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(page->frameHandlerCount, 0);
}

TEST_F(CommandsTest, CommandsForAPageNotWalkedRunAtOnce) {
  ZepPage* page = OpenPage("s");
  EXPECT_FALSE(IsPageWalked(page));
  {
    PageWalk walk(page);
    PageWalk inner(page);
    RouteRequest(browser_, "LW_show&later", false);
    EXPECT_EQ(Source(page), "s");
  }
  EXPECT_EQ(Source(page), "later");
}

}  // namespace
}  // namespace sxpbrowser::testing
