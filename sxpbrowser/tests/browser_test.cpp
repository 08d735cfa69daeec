/*
 * Drives the eight browsers through the library's calls by number and checks the outcome in
 * g_Browsers, in their pages and in the requests the TW server recorded. AddPage puts a page in
 * place without sending anything, so a recorded request comes from the call under test. Release
 * callbacks report through the global g_release, which a test resets before the call it wants to
 * count. Page sources written by hand come from the host heap and pass to the page: the tests do
 * not free them, and the fixture's block count would show one left over.
 */
#include "sxpbrowser/browser.h"

#include <cstring>
#include <string>

#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/browser_fixture.h"

namespace sxpbrowser {
namespace {

using testing::BrowserTest;
using testing::Server;

// Appends a page and selects it, as the history and variable calls work on the current page. After
// a third call `current` is 2.
ZepPage* AddPage(Browser& browser, const char* request, const char* gid) {
  ZepPage* page = browser.CreatePage(request, gid);
  browser.current = browser.pageCount - 1;
  return page;
}

struct ReleaseCall {
  Browser* browser = nullptr;
  void* data = nullptr;
  int size = 0;
  int calls = 0;
};
ReleaseCall g_release;

void RecordRelease(Browser* browser, void* data, int size) {
  // The right side is built before the assignment, so the old count is read first: 0 becomes 1
  // while the other fields are replaced.
  g_release = {browser, data, size, g_release.calls + 1};
}

TEST(BrowserNumbers, OutsideZeroToSevenHaveNoBrowser) {
  EXPECT_EQ(BrowserByNumber(-1), nullptr);
  EXPECT_EQ(BrowserByNumber(8), nullptr);
  EXPECT_EQ(BrowserByNumber(0), &g_Browsers[0]);
  EXPECT_EQ(BrowserByNumber(7), &g_Browsers[7]);
}

TEST_F(BrowserTest, ExportsIgnoreNumbersOutsideZeroToSeven) {
  for (int number : {-1, 8, 9}) {
    RunSXP(number, "TW|open&x", 0, 0, 10, 10);
    OpenRef(number, "TW|open&x");
    ResizeSXP(number, 0, 0, 1, 1);
    SXP_Refresh(number);
    SXP_StepBack(number);
    SXP_StepForw(number);
    SXP_SetVar(number, "%a", "b");
    CloseSXP(number);
    SetAccessKey(number, "key");
    EXPECT_EQ(SXP_GetVar(number, "%a"), nullptr);
    EXPECT_EQ(GetAccessKey(number), nullptr);
  }
  EXPECT_TRUE(Server("TW").requests.empty());
}

TEST_F(BrowserTest, RunSxpOnBrowserZeroWithAPageDoesNothing) {
  AddPage(g_Browsers[0], "TW|open&a", "01");
  g_Browsers[0].SetRect(1, 2, 3, 4);
  // Browser 0 is the exception: with a page already there, the rectangle stays as set and nothing
  // is sent. Browser 3 below also has a page, yet both of its runs take effect.
  RunSXP(0, "TW|open&b", 10, 20, 30, 40);
  EXPECT_EQ(g_Browsers[0].rect.x0, 1);
  EXPECT_EQ(g_Browsers[0].rect.y1, 4);
  EXPECT_TRUE(Server("TW").requests.empty());

  AddPage(g_Browsers[3], "TW|open&a", "31");
  RunSXP(3, "TW|open&b", 10, 20, 30, 40);
  RunSXP(3, "TW|open&c", 11, 21, 31, 41);
  EXPECT_EQ(g_Browsers[3].rect.x0, 11);
  ASSERT_EQ(Server("TW").requests.size(), 2u);
  // rfind from position 0 is a starts-with test. The recorded text begins at the bar, because the
  // TW before it only selects the server.
  EXPECT_EQ(Server("TW").requests[1].rfind("|open&c", 0), 0u);
}

TEST_F(BrowserTest, HistoryStepsStayInsideThePageList) {
  Browser& b = g_Browsers[2];
  AddPage(b, "TW|a", "20");
  // With a single page both steps have nowhere to go and leave index 0.
  SXP_StepBack(2);
  SXP_StepForw(2);
  EXPECT_EQ(b.current, 0);
  AddPage(b, "TW|b", "21");
  AddPage(b, "TW|c", "22");
  SXP_StepForw(2);
  EXPECT_EQ(b.current, 2);
  // Three steps back from index 2 go 1, 0, 0: the last one stops at the first page.
  SXP_StepBack(2);
  SXP_StepBack(2);
  SXP_StepBack(2);
  EXPECT_EQ(b.current, 0);
  EXPECT_STREQ(b.CurrentPage()->gid, "20");
  SXP_StepForw(2);
  EXPECT_STREQ(b.CurrentPage()->gid, "21");
}

TEST_F(BrowserTest, CloseFreesEverythingAndKeepsTheNumber) {
  Browser& b = g_Browsers[3];
  SetAccessKey(3, "key");
  ZepPage* page = AddPage(b, "TW|open&x", "31");
  page->GetOrAddVariable("%v", 64);
  void* data = b.AddFrameHandler(nullptr, RecordRelease, 12);
  ASSERT_NE(data, nullptr);
  DataTable* table = b.AddTable("players");
  table->SetColumns(2);
  b.LoadPicture("TW*logo");
  g_release = {};

  CloseSXP(3);
  EXPECT_EQ(g_release.calls, 1);
  EXPECT_EQ(g_release.browser, &b);
  EXPECT_EQ(g_release.data, data);
  EXPECT_EQ(g_release.size, 12);
  EXPECT_STREQ(GetAccessKey(3), "");
  EXPECT_EQ(b.number, 3);
  EXPECT_EQ(b.pageCount, 0);
  EXPECT_EQ(b.CurrentPage(), nullptr);
  EXPECT_EQ(b.tableCount, 0);
  EXPECT_EQ(b.pictureCount, 0);
  // A closed browser has no current page, and adding a handler then yields null.
  EXPECT_EQ(b.AddFrameHandler(nullptr, nullptr, 4), nullptr);
}

TEST_F(BrowserTest, RefreshSendsTheRequestAgainForTheSamePage) {
  SetAccessKey(4, "k");
  ZepPage* page = AddPage(g_Browsers[4], "TW|open&start", "47");
  page->GetOrAddVariable("%v", 16);
  // Refresh reuses the page object and keeps its gid and request text but drops its variables,
  // unlike Rebuild, which keeps them.
  SXP_Refresh(4);
  EXPECT_STREQ(page->gid, "47");
  EXPECT_STREQ(page->requestText, "TW|open&start");
  EXPECT_EQ(page->variableCount, 0);
  EXPECT_EQ(page->browser, &g_Browsers[4]);
  ASSERT_EQ(Server("TW").requests.size(), 1u);
  EXPECT_EQ(Server("TW").requests[0].rfind("|open&start", 0), 0u);

  SXP_Refresh(5);  // no page: nothing
  page->Clear();   // no request text: nothing
  g_Browsers[4].Refresh();
  EXPECT_EQ(Server("TW").requests.size(), 1u);
}

TEST_F(BrowserTest, SetAccessKeyKeepsFifteenCharacters) {
  SetAccessKey(1, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(GetAccessKey(1), "ABCDEFGHIJKLMNO");
}

TEST_F(BrowserTest, HostVariablesLiveOnTheCurrentPage) {
  SXP_SetVar(6, "%name", "x");  // no page: nothing
  EXPECT_EQ(SXP_GetVar(6, "%name"), nullptr);
  ZepPage* page = AddPage(g_Browsers[6], "TW|open", "61");
  std::string long_value(600, 'v');
  SXP_SetVar(6, "%name", long_value.c_str());
  ASSERT_NE(SXP_GetVar(6, "%name"), nullptr);
  // A variable first made by the host gets 512 bytes: of the 600 characters 511 fit, plus the
  // closing zero.
  EXPECT_EQ(std::strlen(SXP_GetVar(6, "%name")), 511u);
  EXPECT_EQ(VariableCapacity(page, "%name"), 512);

  // Setting a value does not enlarge an existing variable: 4 bytes hold "abc" and the closing
  // zero.
  page->GetOrAddVariable("%small", 4);  // made smaller by a page element
  SXP_SetVar(6, "%small", "abcdef");
  EXPECT_STREQ(SXP_GetVar(6, "%small"), "abc");
  EXPECT_EQ(SXP_GetVar(6, "%other"), nullptr);
}

TEST_F(BrowserTest, ResizeRunsTheResizeCommandOnceThenParses) {
  Browser& b = g_Browsers[5];
  ZepPage* other = AddPage(b, "TW|open&1", "51");
  ZepPage* page = AddPage(b, "TW|open&2", "52");
  const char source[] = "#resize(TW|again)\n#box[%b](x:0,y:0,x1:99,y1:99)\n";
  // sizeof counts the array's closing zero, so the copied source is terminated.
  page->source = static_cast<char*>(_ExMalloc(sizeof source));
  std::memcpy(page->source, source, sizeof source);
  page->sourceCapacity = sizeof source;
  ASSERT_EQ(page->Parse(), -1);
  // Parse was called directly instead of through the page's polls, so the state bits are set by
  // hand. `other` is marked parsed too, so that the resize can be seen to clear that bit.
  page->state = kPageLoaded | kPageParsed;
  other->state = kPageLoaded | kPageParsed;
  void* data = b.AddFrameHandler(nullptr, RecordRelease, 8);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(page->resizeCommand, nullptr);
  ASSERT_EQ(page->boxCount, 1);
  g_release = {};

  ResizeSXP(5, 0, 0, 640, 480);
  EXPECT_EQ(b.rect.x1, 640);
  EXPECT_EQ(g_release.calls, 1);
  EXPECT_EQ(page->resizeCommand, nullptr);  // ran instead of a parse
  EXPECT_EQ(page->boxCount, 0);
  EXPECT_EQ(page->frameHandlerCount, 0);
  EXPECT_FALSE(other->state & kPageParsed);

  // The first resize used up the command, so this one parses. Parsing brings back the box and
  // reads the #resize line again, which arms the command for the next resize.
  ResizeSXP(5, 0, 0, 800, 600);  // now it parses again
  EXPECT_EQ(page->boxCount, 1);
  EXPECT_NE(page->resizeCommand, nullptr);
}

TEST_F(BrowserTest, RebuildKeepsVariablesAndWhatIdentifiesThePage) {
  ZepPage* page = AddPage(g_Browsers[1], "TW|open", "11");
  const char source[] = "#box[%b](x:0,y:0,x1:99,y1:99)\n";
  page->source = static_cast<char*>(_ExMalloc(sizeof source));
  std::memcpy(page->source, source, sizeof source);
  page->sourceCapacity = sizeof source;
  std::strcpy(page->backFile, "tempzep_1.zep");
  ASSERT_EQ(page->Parse(), -1);
  page->state = kPageLoaded | kPageParsed;
  char* value = page->GetOrAddVariable("%v", 16);
  std::strcpy(value, "kept");

  page->Rebuild();
  // Compares pointers, not only text: the variable's storage itself must outlive the rebuild, so
  // an address obtained earlier stays usable.
  EXPECT_EQ(page->FindVariable("%v"), value);
  EXPECT_STREQ(value, "kept");
  EXPECT_STREQ(page->gid, "11");
  EXPECT_STREQ(page->requestText, "TW|open");
  EXPECT_STREQ(page->backFile, "tempzep_1.zep");
  EXPECT_EQ(page->state & (kPageLoaded | kPageParsed), kPageLoaded | kPageParsed);
  EXPECT_EQ(page->boxCount, 1);
}

}  // namespace
}  // namespace sxpbrowser
