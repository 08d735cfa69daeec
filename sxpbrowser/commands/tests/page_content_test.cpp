#include "sxpbrowser/commands/page_content.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/heap.h"
#include "messaging/command_list.h"
#include "messaging/debug_log.h"
#include "messaging/request_router.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/page_limits.h"

namespace sxpbrowser::testing {
namespace {

using platform::testing::ReadBytes;
using platform::testing::WriteBytes;
using std::string_literals::operator""s;

TEST_F(CommandsTest, TaggedPartsReplaceOnlyTheirMarkedParts) {
  const struct {
    const char* source;
    const char* text;
    const char* result;
  } cases[] = {
      // one part
      {"head<a>old<a>tail", "<a>new<a>", "head<a>new<a>tail"},
      // two parts with blanks between them; the blanks are dropped
      {"<a>1<a> mid <b>2<b>", "<a>x<a>  <b>y<b>", "<a>x<a> mid <b>y<b>"},
      // two parts that follow each other
      {"<a>1<a><b>2<b>!", "<a>x<a><b>y<b>", "<a>x<a><b>y<b>!"},
      // marker not repeated in the text: the marked part becomes the whole text
      {"<a>1<a>rest", "<a>new", "<a>newrest"},
      // marker the source does not hold twice: nothing changes
      {"<a>1 rest", "<a>x<a>", "<a>1 rest"},
      // a longer part grows the source
      {"<a>1<a>", "<a>a much longer part than before<a>", "<a>a much longer part than before<a>"},
  };
  for (const auto& c : cases) {
    ZepPage* page = OpenPage(c.source);
    page->GetOrAddVariable("v", 16)[0] = 'k';
    Answer(("TW|LW_show&"s + c.text + "&25").c_str());
    EXPECT_EQ(Source(page), c.result) << c.text;
    EXPECT_TRUE(page->state & kPageParsed) << "parsed again";
    ASSERT_NE(page->FindVariable("v"), nullptr);
    EXPECT_STREQ(page->FindVariable("v"), "k");
    EXPECT_EQ(ReadBytes(Cache("tmpzep_0000.zep")), c.result);
    CloseAllBrowsers();
  }
}

TEST_F(CommandsTest, MarkerWithoutCloseIsItsFirst32Characters) {
  const std::string marker = "<" + std::string(31, 'a');
  const std::string text = "<" + std::string(39, 'a');
  ZepPage* page = OpenPage(("[" + marker + "x" + marker + "]").c_str());
  Answer(("TW|LW_show&" + text + "&25").c_str());
  EXPECT_EQ(Source(page), "[" + text + "]");
}

TEST_F(CommandsTest, WholeSourceGetsTheDefaultTextAndAGoBackLink) {
  platform::clock::FakeTicks ticks(0x1A);
  WriteBytes(Cache("default.zep"), "D:");
  ZepPage* page = OpenPage("first");
  page->GetOrAddVariable("v", 16);
  page->timerDue[3] = 7;
  Answer("TW|LW_show&second <!goback!>&25");
  EXPECT_EQ(Source(page), "D:second LW_pfile&Internet/Cash/tempzep_1A.zep");
  EXPECT_STREQ(page->backFile, "Internet/Cash/tempzep_1A.zep");
  EXPECT_EQ(ReadBytes(Cache("tempzep_1A.zep")), "first");
  EXPECT_STREQ(page->gid, "25");
  EXPECT_STREQ(page->requestText, "TW|LW_new|open&a.zep");
  EXPECT_EQ(page->browser, browser_);
  EXPECT_EQ(page->FindVariable("v"), nullptr);
  EXPECT_EQ(page->timerDue[3], 0);
  EXPECT_FALSE(page->state & (kPageLoaded | kPageParsed));

  // A second replacement links back to the source that carried the first link.
  ticks.Advance(1);
  Answer("TW|LW_show&third <!goback!>&25");
  EXPECT_EQ(Source(page), "D:third LW_pfile&Internet/Cash/tempzep_1B.zep");
  EXPECT_EQ(ReadBytes(Cache("tempzep_1B.zep")), "D:second LW_pfile&Internet/Cash/tempzep_1A.zep");

  // Going back restores the saved bytes exactly.
  Answer("TW|LW_pfile&Internet/Cash/tempzep_1B.zep&25");
  EXPECT_EQ(Source(page), "D:second LW_pfile&Internet/Cash/tempzep_1A.zep");
  EXPECT_STREQ(page->backFile, "");
  EXPECT_EQ(ReadBytes(Cache("tmpzep_0000.zep")), Source(page));

  DeleteBackSources();
  EXPECT_FALSE(std::filesystem::exists(Cache("tempzep_1A.zep")));
  EXPECT_FALSE(std::filesystem::exists(Cache("tempzep_1B.zep")));
  EXPECT_TRUE(std::filesystem::exists(Cache("default.zep")));
}

TEST_F(CommandsTest, TaggedTextForAPageWithoutSourceIsPutInWhole) {
  ZepPage* page = OpenPage();
  Answer("TW|LW_show&<a>x<a>&25");
  EXPECT_EQ(Source(page), "<a>x<a>");
}

TEST_F(CommandsTest, ColonFormRunsAClickCommandOfThePagesBrowser) {
  ZepPage* page = OpenPage("s");
  Answer("TW|LW_show&:TW\\7Cbuy&25");
  EXPECT_EQ(Source(page), "s");
  EXPECT_EQ(Server().requests.back(), Binary("TW|buy&25\\00&\\00"));
}

// What an answer's commands and a page's own lines ask for all goes out: requests past those the
// servers may hold at once wait their turn and go out, in the order asked, as answers make room.
TEST_F(CommandsTest, AnswersAndPagesRouteEveryRequestTheyAskForInTurn) {
  constexpr std::size_t kLimit = messaging::kMaxRequestsAtServers;
  ZepPage* page = OpenPage("s");
  Router().CloseRequest(Router().pending().front().routerId);  // the page's own
  const char colon[] = ":TW|ping";
  messaging::CommandList flood;
  for (std::size_t i = 0; i < kLimit + 100; ++i) {
    flood.AddCommand("LW_show");
    flood.AddArgument(colon, sizeof colon);
    flood.AddArgument("25", 3);
  }
  std::string bytes(static_cast<std::size_t>(flood.WriteBinary(nullptr, 0)), '\0');
  flood.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  const std::size_t sent_before = Server().requests.size();
  Server().answers[Server().next_id] = bytes;
  RouteRequest(browser_, "TW|get", false);
  Router().ProcessAnswers();
  // The get, then the pings while there is room; the get is closed once handled.
  EXPECT_EQ(Server().requests.size() - sent_before, kLimit);
  EXPECT_EQ(Router().pending().size(), kLimit - 1);
  EXPECT_EQ(Router().waiting(), 101u);
  const int next = RouteRequest(browser_, "TW|open&next.zep", false);
  EXPECT_NE(next, 0);

  // Answers make room: the waiting pings go out first, then the page's request.
  for (const messaging::PendingRequest& request : Router().pending())
    Router().CloseRequest(request.routerId);
  Router().ProcessServers();
  EXPECT_EQ(Router().waiting(), 0u);
  ASSERT_EQ(Server().requests.size() - sent_before, kLimit + 102);
  EXPECT_EQ(Server().requests[sent_before + kLimit + 100], Binary("TW|ping&25\\00&\\00"));
  EXPECT_EQ(Server().requests.back(), Binary("TW|open&next.zep&25\\00&\\00"));
  EXPECT_EQ(Router().pending().back().routerId, next);

  // A page of requests.
  for (const messaging::PendingRequest& request : Router().pending())
    Router().CloseRequest(request.routerId);
  std::string requests;
  for (std::size_t i = 0; i < kLimit + 100; ++i) requests += "#exec(TW|x)\n";
  _ExFree(page->source);
  page->source = HeapCopy(requests.c_str());
  page->sourceCapacity = static_cast<int>(requests.size()) + 1;
  page->Rebuild();
  EXPECT_EQ(Router().pending().size() + Router().waiting(), kLimit + 100);
}

// A page of more remote pictures than the servers may hold requests for at once gets every one:
// the fake service answers each request it takes in the frame after, as a quick one does.
TEST_F(CommandsTest, APageOfManyRemotePicturesGetsEveryOne) {
  constexpr int kPictures = 1100;
  struct Registry {
    Registry() { BuildElementRegistry(); }
    ~Registry() { FreeElementRegistry(); }
  } registry;
  std::string source = "#ebox[%b](x:0,y:0,x1:99,y1:99)";
  for (int i = 0; i < kPictures; ++i)
    source += "#pix(%b[x:0,y:0],{},TW*pic" + std::to_string(i) + ")";
  ZepPage* page = OpenPage(source.c_str());
  Router().CloseRequest(Router().pending().front().routerId);  // the page's own
  const std::size_t first = Server().requests.size();
  const unsigned long first_id = Server().next_id;
  page->Rebuild();
  ASSERT_EQ(Server().requests.size() - first, messaging::kMaxRequestsAtServers);

  std::size_t answered = first;
  for (int frame = 0; frame < 100 && !(Router().pending().empty() && Router().waiting() == 0);
       ++frame) {
    Router().ProcessServers();
    for (; answered < Server().requests.size(); ++answered) {
      messaging::CommandList request;
      request.ReadBinary(Server().requests[answered].data(),
                         static_cast<int>(Server().requests[answered].size()));
      ASSERT_STREQ(request.commands[0].name, "get");
      const std::string name = request.commands[0].args[0];
      Server().answers[first_id + (answered - first)] =
          Binary(("TW|LW_cfile&gp&" + name + "&25").c_str());
    }
    Server().polls = 0;
    Router().ProcessAnswers();
    EXPECT_LE(Server().polls, static_cast<int>(messaging::kPollsPerPass));
  }
  for (int i = 0; i < kPictures; ++i)
    EXPECT_EQ(ReadBytes(Cache(("pic" + std::to_string(i) + ".g17").c_str())), "gp") << i;
  EXPECT_TRUE(Router().pending().empty());
  EXPECT_EQ(Router().waiting(), 0u);
}

TEST_F(CommandsTest, FilesComeOnlyFromInsideTheGameFolder) {
  ZepPage* page = OpenPage("s");
  WriteBytes(Cache("p.zep"), "from file");
  WriteBytes(dir_ / "Internet" / "Res" / "help.zep", "help");
  for (const char* name : {"..\\5Cgame.txt", "Internet\\5C..\\5C..\\5Cgame.txt", "/etc/passwd",
                           "C:\\5Cgame.txt", "Internet\\5CCash\\5C..\\5C..\\5C..\\5Cgame.txt"}) {
    Answer(("TW|LW_file&"s + name + "&25").c_str());
    Answer(("TW|LW_pfile&"s + name + "&25").c_str());
    EXPECT_EQ(Source(page), "s") << name;
  }
  Answer("TW|LW_file&internet\\5Ccash\\5Cp.zep&25");
  EXPECT_EQ(Source(page), "from file");
  EXPECT_EQ(ReadBytes(Cache("tmpzep_0000.zep")), "from file");
  // The game's own files are read relative to the game folder.
  Answer("TW|LW_file&Internet/Res/help.zep&25");
  EXPECT_EQ(Source(page), "help");
}

TEST_F(CommandsTest, LwFileTaggedSetsTheRebuildFlagOnlyWhileRebuilding) {
  ZepPage* page = OpenPage("<a>1<a>");
  WriteBytes(Cache("p.zep"), "<a>2<a>");
  Answer("TW|LW_file&Internet\\5CCash\\5Cp.zep&25");
  EXPECT_EQ(Source(page), "<a>2<a>");
  EXPECT_TRUE(page->state & kPageParsed);
  EXPECT_FALSE(FileRebuildFlag);
}

TEST_F(CommandsTest, CfileWritesDeliveredFilesAndReleasesThePage) {
  ZepPage* page = OpenPage("s");
  page->fragmentRequest = 9;
  std::string long_name(64, 'n');
  Answer(("TW|LW_cfile&one&a.txt&two\\00x&b.txt&skip&"s + long_name + "&3&..\\5Cup.txt&4&\\5Cabs&" +
          "5&C:x&6&a\\5C..\\5C..\\5Cup2&25")
             .c_str());
  EXPECT_EQ(page->fragmentRequest, 0);
  EXPECT_EQ(ReadBytes(Cache("a.txt")), "one");
  EXPECT_EQ(ReadBytes(Cache("b.txt")), "two\0x"s);
  EXPECT_FALSE(std::filesystem::exists(Cache(long_name.c_str())));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Internet" / "up.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "up2"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/abs")));
}

TEST_F(CommandsTest, CfileWithoutThePageWritesNothing) {
  OpenPage("s");
  Answer("TW|LW_cfile&one&a.txt&26");
  EXPECT_FALSE(std::filesystem::exists(Cache("a.txt")));
}

TEST_F(CommandsTest, XcfileMakesFoldersStampsTheFileAndRebuilds) {
  ZepPage* page = OpenPage("s");
  page->fragmentRequest = 4;
  Answer("TW|LW_xcfile&a\\5Cb\\5Cc.txt&1000000000&data&25");
  EXPECT_EQ(page->fragmentRequest, 0);
  auto file = Cache("a") / "b" / "c.txt";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);  // before reading, which may touch the access time
  EXPECT_EQ(info.st_mtime, 1000000000);
  EXPECT_EQ(info.st_atime, 1000000000);
  EXPECT_EQ(ReadBytes(file), "data");
  EXPECT_TRUE(page->state & kPageParsed);
  EXPECT_FALSE(DeliveryRebuildFlag);

  Answer("TW|LW_xcfile&..\\5Cx.txt&0&data&25");
  Answer("TW|LW_xcfile&a\\5C..\\5C..\\5Cx.txt&0&data&25");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Internet" / "x.txt"));
}

TEST_F(CommandsTest, ComposeJoinsSourcesInOrderAndDeletesThem) {
  WriteBytes(Cache("a"), "A");
  WriteBytes(Cache("c"), "C");
  WriteBytes(Cache("t"), "old");
  Answer("TW|LW_compose&t&a&missing&c&t&..\\5Cx&unused");
  EXPECT_EQ(ReadBytes(Cache("t")), "AC");
  EXPECT_FALSE(std::filesystem::exists(Cache("a")));
  EXPECT_FALSE(std::filesystem::exists(Cache("c")));

  Answer("TW|LW_compose&..\\5Ct&t&x");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Internet" / "t"));
  EXPECT_EQ(ReadBytes(Cache("t")), "AC");
}

// One file under several names (another case, a hard link, the target itself) is joined once;
// the target is never joined into itself, and a long list joins every source in order.
TEST_F(CommandsTest, ComposeJoinsEachFileOnce) {
  WriteBytes(Cache("a"), "A");
  WriteBytes(Cache("t"), "T");
  std::filesystem::create_hard_link(Cache("a"), Cache("a-link"));
  std::filesystem::create_hard_link(Cache("t"), Cache("t-link"));
  WriteBytes(Cache("b"), "B");
  Answer("TW|LW_compose&t&a&A&a-link&t-link&T&b&a&unused");
  EXPECT_EQ(ReadBytes(Cache("t")), "AB");
  EXPECT_FALSE(std::filesystem::exists(Cache("b")));
  EXPECT_EQ(ReadBytes(Cache("t-link")), "T");  // the target's old bytes, under another name

  messaging::CommandList answer;
  answer.AddCommand("LW_compose");
  answer.AddArgument("joined", 6);
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "part" + std::to_string(i);
    WriteBytes(Cache(name.c_str()), std::to_string(i) + ",");
    expected += std::to_string(i) + ",";
    answer.AddArgument(name.c_str(), static_cast<int>(name.size()));
    answer.AddArgument(name.c_str(), static_cast<int>(name.size()));
  }
  answer.AddArgument("25", 2);
  ProcessAnswerCommands(answer);
  EXPECT_EQ(ReadBytes(Cache("joined")), expected);
  EXPECT_FALSE(std::filesystem::exists(Cache("part1999")));
}

TEST_F(CommandsTest, KeyAndVariables) {
  ZepPage* page = OpenPage("s");
  Answer("TW|LW_key&abcdefghijklmnopqrst&25");
  EXPECT_STREQ(browser_->AccessKey, "abcdefghijklmno");
  Answer("TW|LW_key&other&26");
  EXPECT_STREQ(browser_->AccessKey, "abcdefghijklmno");

  std::string long_value(600, 'v');
  page->GetOrAddVariable("small", 4);
  Answer(("TW|LW_gvar&A&1&B&" + long_value + "&small&12345&29").c_str());
  EXPECT_STREQ(page->FindVariable("A"), "1");
  EXPECT_EQ(std::string(page->FindVariable("B")), long_value.substr(0, 511));
  EXPECT_STREQ(page->FindVariable("small"), "123");

  // An even count: the last value is the id itself.
  Answer("TW|LW_gvar&C&25");
  EXPECT_STREQ(page->FindVariable("C"), "25");
}

// A new persistent variable takes its value from its own cookie file; the page's others keep what
// the page gave them since their files were read.
TEST_F(CommandsTest, ANewPersistentVariableReadsOnlyItsOwnCookie) {
  std::filesystem::create_directories(Cache("Cookies"));
  WriteBytes(Cache("Cookies") / "%GV_A", "on disk");
  WriteBytes(Cache("Cookies") / "%GV_B", "b from disk");
  ZepPage* page = OpenPage("s");
  std::strcpy(page->GetOrAddVariable("%GV_A", 512), "edited");
  Answer("TW|LW_gvar&%GV_B&&25");
  EXPECT_STREQ(page->FindVariable("%GV_A"), "edited");
  EXPECT_STREQ(page->FindVariable("%GV_B"), "");  // set by the answer after its file was read
  EXPECT_STREQ(page->GetOrAddVariable("%GV_C", 512), "");
  WriteBytes(Cache("Cookies") / "%GV_D", "d from disk");
  EXPECT_STREQ(page->GetOrAddVariable("%GV_D", 512), "d from disk");
  EXPECT_STREQ(page->FindVariable("%GV_A"), "edited");
}

// Runs an answer of one LW_gvar: each name of `names` set to "x", then "held" set to "set".
void SetVariables(const std::vector<std::string>& names) {
  messaging::CommandList answer;
  answer.AddCommand("LW_gvar");
  for (const std::string& name : names) {
    answer.AddArgument(name.c_str(), static_cast<int>(name.size()) + 1);
    answer.AddArgument("x", 2);
  }
  answer.AddArgument("held", 5);
  answer.AddArgument("set", 4);
  answer.AddArgument("25", 3);
  ProcessAnswerCommands(answer);
}

std::vector<std::string> Numbered(const std::string& prefix, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

// Answers make variables up to their limits, persistent ones to a lower one; past them they still
// set the variables the page holds, and the cut is logged. What the page made itself, or made
// again on a rebuild, is not counted.
TEST_F(CommandsTest, AnswersMakeVariablesUpToTheirLimits) {
  WriteBytes(dir_ / "dolog.dat", "");
  messaging::GlobalLog().CheckSwitch();
  ZepPage* page = OpenPage("s");
  page->GetOrAddVariable("held", 512);
  SetVariables(Numbered("%GV_p", kMaxAnswerPersistentVariables + 20));
  EXPECT_EQ(page->answerPersistentCount, kMaxAnswerPersistentVariables);
  EXPECT_EQ(page->FindVariable(("%GV_p" + std::to_string(kMaxAnswerPersistentVariables)).c_str()),
            nullptr);
  EXPECT_STREQ(page->FindVariable("held"), "set");
  page->Rebuild();
  SetVariables(Numbered("%v", kMaxAnswerVariables + 20));
  EXPECT_EQ(page->answerVariableCount, kMaxAnswerVariables);
  const int plain = kMaxAnswerVariables - kMaxAnswerPersistentVariables;
  EXPECT_EQ(page->FindVariable(("%v" + std::to_string(plain)).c_str()), nullptr);
  EXPECT_STREQ(page->FindVariable(("%v" + std::to_string(plain - 1)).c_str()), "x");
  EXPECT_EQ(page->variableCount, kMaxAnswerVariables + 1);
  EXPECT_NE(ReadBytes(dir_ / "s.log").find("no new variable %v"), std::string::npos);
}

// A page's own elements make a variable each (a check box, a persistent option button): however
// many they are, LW_gvar still makes the variables an answer names.
TEST_F(CommandsTest, ThePagesOwnVariablesNeverBlockTheAnswers) {
  const struct {
    const char* element;  // "@" stands for the element's number
    int count;
  } pages[] = {
      {"#chk(%b[x:0,y:0,w:10,h:10],{%c@},L,no,yes,0)", 4200},
      {"#rad(%b[x:0,y:0,w:10,h:10],{%GV_o@},L,1,no,yes,0)", 300},
  };
  BuildElementRegistry();
  for (const auto& p : pages) {
    std::string source = "#ebox[%b](x:0,y:0,x1:399,y1:399)\n";
    for (int i = 0; i < p.count; ++i) {
      std::string line = p.element;
      source += line.replace(line.find('@'), 1, std::to_string(i)) + "\n";
    }
    ZepPage* page = OpenPage(source.c_str());
    page->Rebuild();
    ASSERT_GE(page->variableCount, p.count) << p.element;
    page->GetOrAddVariable("held", 512);
    SetVariables({"%status", "%GV_VE_UPLOAD", "%GV_mine"});
    for (const char* name : {"%status", "%GV_VE_UPLOAD", "%GV_mine"}) {
      ASSERT_NE(page->FindVariable(name), nullptr) << name << " on " << p.element;
      EXPECT_STREQ(page->FindVariable(name), "x") << name;
    }
    CloseAllBrowsers();
  }
  FreeElementRegistry();
}

}  // namespace
}  // namespace sxpbrowser::testing
