/*
 * Drives a page through Process one poll at a time. A poll with a source first replaces the "~"
 * tokens from files in Internet/Cash or asks for the missing ones, then marks the page loaded;
 * parsing waits for a later poll, and timers run even without a source. Progress is kept as bits
 * in the page's state, so tests that reuse the page set it to 0 for each new source. Requests are
 * only recorded by the fixture's hook, and relative paths rely on its temporary current folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "sxpbrowser/pages/cache_files.h"
#include "sxpbrowser/pages/page_limits.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using testing::ChatWState;
using testing::PageTest;
using Texts = std::vector<std::string>;

class ProcessTest : public PageTest {
 protected:
  // Gives the page the request it came from; without one, missing fragments cannot be asked for.
  // The old pointer is overwritten, so a caller that sets it repeatedly must free it first.
  void SetRequest(const char* text) {
    page_->requestText = static_cast<char*>(_ExMalloc(static_cast<int>(std::strlen(text)) + 1));
    std::strcpy(page_->requestText, text);
  }
  Texts& Requests() { return requests_; }
};

TEST_F(ProcessTest, PageWithoutFragmentsIsLoadedThenParsed) {
  // A persistent variable shows when the page loads its cookies: once, after the parse.
  std::filesystem::create_directories("Internet/Cash/Cookies");
  // The variable is created before the cookies are read, and the returned pointer is kept to watch
  // its value change in place.
  char* cookie = page_->GetOrAddVariable("%GV_P", 8);
  platform::testing::WriteBytes("Internet/Cash/Cookies/%GV_P", "parsed");
  page_->Process();  // no source yet: the page waits
  EXPECT_EQ(page_->state, 0);
  SetSource("#large\n");
  // This poll only loads: "#large" has no effect and the cookie stays empty until the next one
  // parses.
  page_->Process();
  EXPECT_EQ(page_->state, kPageLoaded);
  EXPECT_EQ(ChatWState(1), 0);
  EXPECT_STREQ(cookie, "");
  page_->Process();
  EXPECT_EQ(page_->state, kPageLoaded | kPageParsed);
  EXPECT_EQ(ChatWState(1), 1);
  EXPECT_STREQ(cookie, "parsed");
  // Changing the file afterwards shows that further polls do not read the cookies again.
  platform::testing::WriteBytes("Internet/Cash/Cookies/%GV_P", "again");
  page_->Process();
  EXPECT_STREQ(cookie, "parsed");
}

TEST_F(ProcessTest, FragmentsFromTheCacheAreFilledIn) {
  SetRequest("TW|open&p.zep");
  // A file named like the token plus ".txt" supplies the replacement text. A file with the bare
  // name and no closing mark, like "~c", instead makes the token show its own name, so "~c~"
  // becomes "c".
  WriteCache("~a~.txt", "xyz");
  WriteCache("~b~.txt", "B");
  WriteCache("~c", "");
  SetSource("1~a~2~a~3~a~~b~|~c~|~");
  page_->Process();
  EXPECT_STREQ(page_->source, "1xyz2xyz3xyzB|c|~");
  // The last "~" opens a token with an empty name that the text's end cuts short: it is
  // asked for like any other, and the page is loaded once the answer has come.
  EXPECT_EQ(Requests(), Texts{"TW|get&~&~.txt"});
  EXPECT_EQ(page_->state, kPageFragmentsRequested);
  // No server took the request, so nothing is outstanding: the page loads with the lone "~" still
  // in its text and does not ask again.
  page_->Process();
  EXPECT_EQ(page_->state, kPageFragmentsRequested | kPageLoaded);
  EXPECT_EQ(Requests().size(), 1u);
}

// A token's name ends at the next "~", at the text's end or after 128 characters, whichever
// comes first; scanning goes on right behind the token.
TEST_F(ProcessTest, TokensEndAtTheNextMarkTheTextsEndOr128Characters) {
  const std::string n128(128, 'n');
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    bool can_request;
    std::string source;
    std::string shown;  // the source once the pass has run
    Texts requested;    // the fragment request's arguments, each token with its ".txt" name
  } cases[] = {
      {"cut by the end", {}, true, "a~b", "a~b", {"~b"}},
      {"a mark at the end", {}, true, "a~", "a~", {"~"}},
      {"cut after 128 characters", {}, true, "~" + n128 + "nn", "~" + n128 + "nn", {"~" + n128}},
      {"128 characters and the mark",
       {},
       true,
       "~" + n128 + "~",
       "~" + n128 + "~",
       {"~" + n128 + "~"}},
      {"scanning goes on behind a cut token",
       {},
       true,
       "~" + n128 + "n~z~",
       "~" + n128 + "n~z~",
       {"~" + n128, "~z~"}},
      {"a cut token from its file", {{"~ab.txt", "AB"}}, true, "x~ab", "xAB", {}},
      {"a cut token named by its bare file", {{"~ab", ""}}, true, "x~ab", "xab", {}},
      {"files found whatever their case",
       {{"~AB~.TXT", "AB"}, {"~Cd", ""}},
       true,
       "x~ab~~cD~",
       "xABcD",
       {}},
      {"a file in a folder of the cache", {{"~D/F~.Txt", "F"}}, true, "x~d\\f~", "xF", {}},
      {"nobody to ask: a cut token stays text", {}, false, "5~b~ and ~6", "5 and ~6", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left from the case before would resolve tokens that this case expects to be missing.
    std::filesystem::remove_all("Internet/Cash");
    std::filesystem::create_directories("Internet/Cash");
    for (const auto& [file, bytes] : c.files) WriteCache(file, bytes);
    Requests().clear();
    // Otherwise the request stays null, as the end of the previous round left it. Then "5~b~ and
    // ~6" loses its closed token but keeps the cut one as text.
    if (c.can_request) SetRequest("TW|open&p.zep");
    SetSource(c.source);
    page_->state = 0;
    page_->Process();
    EXPECT_EQ(page_->source, c.shown);
    Texts expected;
    if (!c.requested.empty()) {
      std::string text = "TW|get";
      // Each missing token adds two arguments, itself and its file name: "a~b" asks for
      // "TW|get&~b&~b.txt".
      for (const std::string& token : c.requested) text += "&" + token + "&" + token + ".txt";
      expected.push_back(text);
    }
    EXPECT_EQ(Requests(), expected);
    page_->Process();
    // Only the loaded bit is tested, because cases that sent a request carry the requested bit
    // too.
    EXPECT_TRUE(page_->state & kPageLoaded);
    _ExFree(page_->requestText);
    page_->requestText = nullptr;
  }
}

// Fragments are outside data: whatever they hold, the page loads within a few polls and in
// bounded time, unresolved tokens empty.
TEST_F(ProcessTest, FragmentsThatNameThemselvesOrEachOtherStillLoad) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string source;
    std::string expected;  // empty: only that the page loads
  };
  std::string doubling;
  std::vector<std::pair<std::string, std::string>> doubling_files;
  // Each of e0 to e39 holds the next token twice, so full expansion would give 2^40 copies of
  // "xy". The case passes only if expansion is cut off early.
  for (int i = 0; i < 40; ++i) {
    std::string next = "~e" + std::to_string(i + 1) + "~";
    doubling_files.push_back({"~e" + std::to_string(i) + "~.txt", next + next});
  }
  doubling_files.push_back({"~e40~.txt", "xy"});
  // A token met again inside its own expansion becomes empty. For "~p~" the steps are "P~q~", then
  // "PQ~p~", then "PQ", as p is still being expanded.
  const Case cases[] = {
      {"self-containing", {{"~d~.txt", "~d~~d~"}}, "<~d~>", "<>"},
      {"self-containing with text", {{"~d~.txt", "a~d~b~d~c"}}, "<~d~|~d~>", "<abc|abc>"},
      {"growing", {{"~r~.txt", "x~r~"}}, "<~r~>", "<x>"},
      {"two-fragment cycle", {{"~p~.txt", "P~q~"}, {"~q~.txt", "Q~p~"}}, "~p~|~q~", "PQ|QP"},
      {"nested, no cycle", {{"~a~.txt", "(~b~~b~)"}, {"~b~.txt", "B"}}, "~a~~b~", "(BB)B"},
      {"bare name inside a fragment", {{"~a~.txt", "[~n~]"}, {"~n", ""}}, "~a~", "[n]"},
      {"doubling forty times", doubling_files, "<~e0~>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("Internet/Cash");
    std::filesystem::create_directories("Internet/Cash");
    for (const auto& [file, bytes] : c.files) WriteCache(file, bytes);
    // With a request present, missing fragments could be asked for, so the empty request list
    // below shows that repeated tokens are not treated as missing.
    SetRequest("TW|open&p.zep");
    SetSource(c.source);
    page_->state = 0;
    const auto start = std::chrono::steady_clock::now();
    // Stops at the loaded bit, or after four polls so that a page that never loads fails instead
    // of looping.
    for (int poll = 0; poll < 4 && !(page_->state & kPageLoaded); ++poll) page_->Process();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(page_->state & kPageLoaded);
    EXPECT_LT(seconds.count(), 30.0);  // a hang guard: normal is well below a second
    if (!c.expected.empty()) {
      EXPECT_EQ(page_->source, c.expected);
    }
    // The limit applies to what expansion adds, so the source's own length is allowed on top of
    // it.
    EXPECT_LE(std::strlen(page_->source), c.source.size() + kMaxPageText);
    EXPECT_TRUE(Requests().empty());
    _ExFree(page_->requestText);
    page_->requestText = nullptr;
  }
}

// The page must wait while fragmentRequest is nonzero and look in the cache again once it is 0.
// The request keeps the "TW" target of the page's own request but none of its arguments, so "&x"
// does not appear.
TEST_F(ProcessTest, MissingFragmentIsRequestedOnceAndFilledInWhenItArrives) {
  SetRequest("TW|open&p.zep&x");
  SetSource("<~a~>");
  page_->Process();
  EXPECT_EQ(Requests(), Texts{"TW|get&~a~&~a~.txt"});
  EXPECT_EQ(page_->fragmentRequest, 0);  // no server took it here
  EXPECT_EQ(page_->state, kPageFragmentsRequested);
  page_->fragmentRequest = 5;  // as if a server had
  page_->Process();            // the answer is outstanding
  EXPECT_EQ(page_->state, kPageFragmentsRequested);
  WriteCache("~a~.txt", "A");
  page_->fragmentRequest = 0;  // what the answer's LW_cfile does
  page_->Process();
  EXPECT_EQ(page_->state, kPageFragmentsRequested | kPageLoaded);
  EXPECT_STREQ(page_->source, "<A>");
  EXPECT_EQ(Requests().size(), 1u);
}

// "|" and "&" separate the parts of a command, so inside a name they are sent as "\7C" and "\26",
// in the token and its file name alike. A token that occurs twice is listed twice, not merged.
TEST_F(ProcessTest, FragmentNamesAreEscapedAndRepeatedTokensRequestedTwice) {
  SetRequest("QD|open&p.zep");
  SetSource("~a|b&c~ ~a|b&c~");
  page_->Process();
  EXPECT_EQ(Requests(),
            Texts{"QD|get&~a\\7Cb\\26c~&~a\\7Cb\\26c~.txt&~a\\7Cb\\26c~&~a\\7Cb\\26c~.txt"});
}

TEST_F(ProcessTest, FragmentsThatCannotBeRequestedAreLeftEmpty) {
  // Without a request to ask, the page would be polled for ever; it is shown without them.
  platform::testing::WriteBytes(dir_ / "Internet" / "x~.txt", "secret");
  SetSource("a~b~c~d\\..\\..\\x~e");
  page_->Process();
  EXPECT_STREQ(page_->source, "ace");
  page_->Process();
  EXPECT_TRUE(page_->state & kPageLoaded);
}

// A due value of 0 means the timer is off, so the action in slot 2 never runs. Firing sets the
// value back to 0, which is why the second poll at tick 1000 adds nothing.
TEST_F(ProcessTest, TimersFireOnceWhenDue) {
  platform::clock::FakeTicks ticks(1000);
  page_->timerDue[0] = 900;
  std::strcpy(page_->timerAction[0], "com:TW|x");
  page_->timerDue[1] = 2000;
  std::strcpy(page_->timerAction[1], "com:");
  std::strcpy(page_->timerAction[2], "com:never");
  page_->Process();
  page_->Process();
  EXPECT_EQ(RecordedNeighbourCalls().commands, Texts{"TW|x"});
  EXPECT_EQ(page_->timerDue[0], 0);
  ticks.Set(2000);  // not later than due
  page_->Process();
  ticks.Set(2001);
  page_->Process();
  // The "com:" prefix is removed and the rest is run even when empty, hence the second, empty
  // command.
  EXPECT_EQ(RecordedNeighbourCalls().commands, (Texts{"TW|x", ""}));
  // Due values compare as a signed difference, across the counter's wrap.
  page_->timerDue[3] = static_cast<int>(0xFFFFFFF0u);
  std::strcpy(page_->timerAction[3], "com:wrapped");
  ticks.Set(5);
  page_->Process();
  EXPECT_EQ(RecordedNeighbourCalls().commands.back(), "wrapped");
}

// An action without a known prefix is taken as a file name in the cache. It goes out as an LW_file
// request with its backslashes escaped as "\5C", and the "+" marks a new page. The name that
// climbs out of the cache produces no request, so only one is recorded.
TEST_F(ProcessTest, TimerFileActionLoadsACacheFileAsANewPage) {
  platform::clock::FakeTicks ticks(10);
  page_->timerDue[0] = 1;
  std::strcpy(page_->timerAction[0], "page.zep");
  page_->timerDue[1] = 1;
  std::strcpy(page_->timerAction[1], "..\\..\\secret.txt");
  page_->Process();
  EXPECT_EQ(Requests(), Texts{"+QD|LW_file&Internet\\5CCash\\5Cpage.zep\\00"});
}

// Only actions whose address starts with http or https get through, in either letter case, and the
// address is passed on unchanged. Local paths, a batch file and a file: address leave no line in
// the log.
TEST_F(ProcessTest, TimerOpensOnlyWebAddresses) {
  platform::testing::ScopedEnv log("CASTELLAN_SHELL_LOG", (dir_ / "shell.log").string());
  platform::clock::FakeTicks ticks(10);
  const char* actions[] = {"open:https://example.org/a", "open:C:\\Games\\x.exe", "open:x.bat",
                           "open:file:///etc/passwd", "open:HTTP://example.org/b"};
  // All five timers are due before tick 10, so one poll handles them in slot order, which fixes
  // the order of the logged lines.
  for (int i = 0; i < 5; ++i) {
    page_->timerDue[i] = 1;
    std::strcpy(page_->timerAction[i], actions[i]);
  }
  page_->Process();
  EXPECT_EQ(platform::testing::ReadBytes(dir_ / "shell.log"),
            "https://example.org/a\nHTTP://example.org/b\n");
}

// The first poll loads and the second parses. The parse fails at offset 6, right behind "ab#box",
// and the marker goes in there; the parsed bit is set despite the failure.
TEST_F(ProcessTest, FailedParseIsLoggedWithItsMarkerAndStillParsed) {
  SetSource("ab#box(x");
  page_->Process();
  page_->Process();
  EXPECT_EQ(page_->state, kPageLoaded | kPageParsed);
  EXPECT_EQ(platform::testing::ReadBytes(dir_ / "Internet" / "error.log"), "ab#box[!!!ERROR!!!](x");
}

// An offset equal to the text's length puts the marker at the end, and a larger one writes the
// text without a marker. Each call replaces the file, since every round compares its whole
// content.
TEST_F(ProcessTest, ErrorLogBytes) {
  struct Case {
    int offset;
    const char* log;
  } cases[] = {
      {0, "[!!!ERROR!!!]abc"}, {1, "a[!!!ERROR!!!]bc"}, {3, "abc[!!!ERROR!!!]"}, {4, "abc"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteErrorLog("abc", c.offset));
    EXPECT_EQ(platform::testing::ReadBytes(dir_ / "Internet" / "error.log"), c.log);
  }
}

}  // namespace
}  // namespace sxpbrowser
