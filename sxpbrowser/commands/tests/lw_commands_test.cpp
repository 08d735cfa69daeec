/*
 * Checks how command texts become requests to the server and how the LW commands inside requests
 * and answers act on browsers and pages. Tests route a text or plant an answer, then compare the
 * fake server's recorded bytes, the page source and the cache files with exact values. Literal ids
 * such as page "25" and requests 2 and 3 hold only while every test starts with the counters
 * reset.
 */
#include "sxpbrowser/commands/lw_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "sxpbrowser/commands/restricted_command.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/library.h"

namespace sxpbrowser::testing {
namespace {

using std::string_literals::operator""s;

// A ".." is refused only as a whole path part, so "a..b" passes while "a/../b" does not. Both
// slash kinds separate parts, and a colon is refused anywhere.
TEST(CacheNameTest, RelativeNamesOnly) {
  const struct {
    const char* name;
    bool relative;
  } cases[] = {
      {"a", true},      {"a\\b", true},   {"a/b", true},     {"a..b", true},   {"..", false},
      {"..\\a", false}, {"a\\..", false}, {"a/../b", false}, {"\\a", false},   {"/a", false},
      {"C:a", false},   {"a:b", false},   {"", false},       {nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRelativeCacheName(c.name), c.relative) << (c.name ? c.name : "(null)");
  }
}

// The rest of the id plays no part in the choice: "25" and "7" give browsers 2 and 7. A digit
// without a browser, a letter and an empty id give null.
TEST(GidRuleTest, FirstCharacterSelectsTheBrowser) {
  EXPECT_EQ(FindBrowserByGid("25"), BrowserByNumber(2));
  EXPECT_EQ(FindBrowserByGid("7"), BrowserByNumber(7));
  EXPECT_EQ(FindBrowserByGid("85"), nullptr);
  EXPECT_EQ(FindBrowserByGid("x5"), nullptr);
  EXPECT_EQ(FindBrowserByGid(""), nullptr);
}

TEST_F(CommandsTest, NewPageIsMadeAndTheServerGetsTheStampedCommand) {
  // The key must be set before the page opens, because opening routes the request that carries it.
  std::snprintf(BrowserByNumber(2)->AccessKey, 16, "%s", "key1");
  ZepPage* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The id is the browser's digit followed by the page number: browser 2 and page 5 give "25",
  // which leaves 6 as the next number.
  EXPECT_STREQ(page->gid, "25");
  EXPECT_EQ(browser_->pageCount, 1);
  EXPECT_EQ(browser_->current, 0);
  EXPECT_EQ(NextPageNumber, 6);
  EXPECT_STREQ(page->requestText, "TW|LW_new|open&a.zep");

  // One command "open" with a.zep, the page id with its NUL and the key with its NUL.
  const std::string expected =
      "\x01\x00"s
      "\x04open"
      "\x03\x00"s
      "\x05\x00\x00\x00"s
      "a.zep"
      "\x03\x00\x00\x00"s
      "25\x00"s
      "\x05\x00\x00\x00"s
      "key1\x00"s;
  ASSERT_EQ(Server().requests.size(), 1u);
  // Counts and lengths are little-endian, and an argument's length includes its NUL when it has
  // one: "25" takes 3 bytes, a.zep is sent without one and takes 5.
  EXPECT_EQ(Server().requests[0], expected);

  // Routed again: no second page, the same id.
  RouteRequest(browser_, "TW|LW_new|open&a.zep", true);
  EXPECT_EQ(browser_->pageCount, 1);
  EXPECT_EQ(NextPageNumber, 6);
  EXPECT_EQ(Server().requests[1], expected);
}

TEST_F(CommandsTest, LwNewWithoutNewPageMakesNoPage) {
  Browser* browser = BrowserByNumber(3);
  RouteRequest(browser, "TW|LW_new|open&a.zep", false);
  EXPECT_EQ(browser->pageCount, 0);
  ASSERT_EQ(Server().requests.size(), 1u);
  // LW_new is stripped even when no page is made. The id and key are still appended, each as a
  // lone NUL.
  EXPECT_EQ(Server().requests[0], Binary("TW|open&a.zep&\\00&\\00"));
}

TEST_F(CommandsTest, ListsOfLwCommandsOnlySendNothingOrAnEmptyList) {
  Browser* browser = BrowserByNumber(3);
  EXPECT_EQ(RouteRequest(browser, "LW_nosuch&x", true), 0);
  EXPECT_TRUE(Server().requests.empty());

  // LW_key without a page does nothing; the empty list still reaches the server.
  RouteRequest(browser, "TW|LW_key&k", true);
  ASSERT_EQ(Server().requests.size(), 1u);
  EXPECT_EQ(Server().requests[0], "\x00\x00"s);
  EXPECT_STREQ(browser->AccessKey, "");
}

TEST_F(CommandsTest, LwComposeRunsWithoutAPage) {
  platform::testing::WriteBytes(Cache("a"), "A");
  platform::testing::WriteBytes(Cache("b"), "B");
  // No page id is given, and the last argument, b, is still joined as a source.
  RouteRequest(BrowserByNumber(3), "TW|LW_compose&t&a&b", true);
  EXPECT_EQ(platform::testing::ReadBytes(Cache("t")), "AB");
}

TEST_F(CommandsTest, AnswersRunOnlyTheirLwCommands) {
  ZepPage* page = OpenPage("old");
  Answer("TW|LW_new|get&x|LW_nosuch&y&25");
  EXPECT_EQ(browser_->pageCount, 1);
  EXPECT_EQ(Source(page), "old");
  EXPECT_EQ(Server().closed.size(), 1u);
  EXPECT_EQ(Router().pending().size(), 1u);  // only the request that opened the page

  // Shows that a known LW command with the right id does run, so the unchanged source above is not
  // due to answers being ignored.
  Answer("TW|LW_show&new&25");
  EXPECT_EQ(Source(page), "new");
}

TEST_F(CommandsTest, AnswersForOtherIdsDoNothing) {
  ZepPage* page = OpenPage("old");
  // "26" shares the browser, "2" is a prefix and "250" an extension of the real id, so only a
  // match of the whole id counts.
  for (const char* gid : {"85", "", "26", "2", "250"}) {
    Answer(("TW|LW_show&new&"s + gid).c_str());
    EXPECT_EQ(Source(page), "old") << gid;
  }
}

TEST_F(CommandsTest, AnswersAreHandledInOrderAndRoutedRequestsWaitAPass) {
  ZepPage* page = OpenPage("s");
  // Opening the page used request id 1, so the two requests routed below get 2 and 3.
  Server().answers[2] = Binary("TW|LW_show&first&25");
  // The bar is escaped as \7C to keep the text one argument. The leading colon routes it as a
  // request, so the source stays "first".
  Server().answers[3] = Binary("TW|LW_show&:TW\\7Cnext&25");
  RouteRequest(browser_, "TW|one", false);
  RouteRequest(browser_, "TW|two", false);
  Router().ProcessAnswers();
  EXPECT_EQ(Source(page), "first");
  // The request the second answer routed is pending, not yet polled.
  ASSERT_EQ(Router().pending().size(), 2u);  // the opening request and the routed one
  EXPECT_EQ(Server().requests.back(), Binary("TW|next&25\\00&\\00"));
  EXPECT_EQ((std::vector<unsigned long>{2, 3}), Server().closed);
}

TEST_F(CommandsTest, RestrictedCommandsMakeNoPages) {
  Browser* browser = BrowserByNumber(3);
  RunRestrictedCommand(browser, "TW|LW_new|open&a.zep");
  EXPECT_EQ(browser->pageCount, 0);
  ASSERT_EQ(Server().requests.size(), 1u);
  EXPECT_EQ(Server().requests[0], Binary("TW|open&a.zep&\\00&\\00"));
}

}  // namespace
}  // namespace sxpbrowser::testing
