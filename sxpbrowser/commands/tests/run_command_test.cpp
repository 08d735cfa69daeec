// RunCommand's placeholders and the click binding, with requests recorded at the router.
#include "sxpbrowser/commands/run_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/engine.h"
#include "messaging/command_list.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/fill_references.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace sxpbrowser {
namespace {

using Texts = std::vector<std::string>;

// Each test gets a zeroed Browser backed by a temporary game folder, and the router's outgoing
// hook copies every request into sent_ and arguments_. Text in sent_ is the escaped wire form,
// while arguments_ holds the raw argument bytes, so a test picks the one it needs to compare.
class RunCommandTest : public ::testing::Test {
 protected:
  RunCommandTest() : cwd_(dir_.path()) {
    std::filesystem::create_directories(dir_ / "Internet" / "Cash" / "Cookies");
    std::memset(&browser_, 0, sizeof browser_);
    // The corners are inclusive, so the window is 739 - 100 + 1 = 640 wide and 529 - 50 + 1 = 480
    // high, the numbers expected for WinW and WinH below.
    browser_.rect = {100, 50, 739, 529};
    browser_.pages = pages_;
    // Must match the length of pages_, so a test can add at most three pages.
    browser_.pageCapacity = 3;
    Router().SetOutgoingHook([this](Browser*, messaging::CommandList& list, bool newPage) {
      // The first WriteText call only measures; the extra byte leaves room for the terminator,
      // which c_str() drops again when the text is stored.
      std::string text(static_cast<std::size_t>(list.WriteText(nullptr, 0)) + 1, '\0');
      list.WriteText(text.data(), static_cast<int>(text.size()));
      sent_.push_back(text.c_str());
      new_page_ = newPage;
      for (int c = 0; c < list.count; ++c) {
        for (int a = 0; a < list.commands[c].argc; ++a) {
          // Built from pointer and length, because an attached file may hold NUL bytes that would
          // end a C string early.
          arguments_.emplace_back(list.commands[c].args[a], list.commands[c].arglens[a]);
        }
      }
    });
  }
  // The hook captures this, so it has to be cleared before the fixture goes away. The pages and
  // their variables came from the host heap and go back to it, values first, then the array that
  // points to them, then the page.
  ~RunCommandTest() override {
    Router().SetOutgoingHook(nullptr);
    for (int i = 0; i < browser_.pageCount; ++i) {
      ZepPage* page = pages_[i];
      for (int v = 0; v < page->variableCount; ++v) _ExFree(page->variables[v].value);
      _ExFree(page->variables);
      _ExFree(page);
    }
    // The pending click is a global; resetting it keeps one test's click from showing up in the
    // next.
    _ExFree(g_PendingClick.text);
    g_PendingClick = PendingClick{};
  }

  // Appends a page and makes it the current one.
  ZepPage* AddPage() {
    // Zeroed by hand because _ExMalloc runs no constructor; the page starts with no variables and
    // a null variables pointer.
    auto* page = static_cast<ZepPage*>(_ExMalloc(sizeof(ZepPage)));
    std::memset(page, 0, sizeof(ZepPage));
    page->browser = &browser_;
    pages_[browser_.pageCount] = page;
    browser_.current = browser_.pageCount++;
    return page;
  }
  // The value is copied with its terminator into a buffer requested at 512 bytes, so it may be at
  // most 511 characters long.
  static void Set(ZepPage* page, const char* name, const std::string& value) {
    char* buffer = page->GetOrAddVariable(name, 512);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
  }
  // Clears the earlier records first, so the result and arguments_ belong to this command alone.
  // If nothing reached the router the result is "(nothing)", which no expected text equals.
  std::string Run(const char* text) {
    sent_.clear();
    arguments_.clear();
    RunCommand(&browser_, text);
    return sent_.empty() ? "(nothing)" : sent_.back();
  }

  // Declared before cwd_, whose constructor takes its path; destruction runs in reverse, so cwd_
  // ends while the folder still exists.
  platform::testing::TempDir dir_;
  sxpbrowser::testing::ScopedGameFolder cwd_;
  Browser browser_;
  // Not initialised; only the first browser_.pageCount entries are valid.
  ZepPage* pages_[3];
  Texts sent_;
  Texts arguments_;
  bool new_page_ = false;
};

// Names are filled one after another, each throughout the command, and a name already done is not
// filled again, which is what ends the cycles. For "<%p>&<%q>", %p gives "P<%q>&<%q>", then %q
// gives "PQ<%p>&Q<%p>", and the new "<%p>" stays.
TEST_F(RunCommandTest, FillsInPlaceholders) {
  ZepPage* page = AddPage();
  Set(page, "%who", "a&b|c");
  Set(page, "%line", "x\ny");
  Set(page, "%a", "<%b>");
  Set(page, "%b", "x");
  Set(page, "%self", "<%self>");
  Set(page, "%grow", "x<%grow>");
  Set(page, "%p", "P<%q>");
  Set(page, "%q", "Q<%p>");
  Set(page, "%size", "<#WinW#>");
  struct Case {
    const char* command;
    const char* sent;
  };
  // Order matters: "<%a>&<%b>" gives "x&x" because %b is filled after %a brought one in, but in
  // "<%b>&<%a>" %b is already done, so the "<%b>" from %a stays. Unknown and unclosed references
  // pass through unchanged.
  const Case cases[] = {
      {"TW|size&<#WinW#>x<#WinH#>", "TW|size&640x480"},
      {"TW|find&<%who>", "TW|find&a\\26b\\7Cc"},
      {"TW|find&<%line>", "TW|find&x\\0Ay"},
      {"TW|find&<%nobody>", "TW|find&<%nobody>"},
      {"TW|find&<%a>", "TW|find&x"},
      {"TW|find&<%self>", "TW|find&<%self>"},
      {"TW|find&<%grow>", "TW|find&x<%grow>"},
      {"TW|find&<%p>&<%q>", "TW|find&PQ<%p>&Q<%p>"},
      {"TW|find&<%a>&<%b>", "TW|find&x&x"},
      {"TW|find&<%b>&<%a>", "TW|find&x&<%b>"},
      {"TW|find&<%size>", "TW|find&640"},
      {"TW|find&<%x<%b>", "TW|find&<%xx"},
      {"TW|find&<%who>&<%who>", "TW|find&a\\26b\\7Cc&a\\26b\\7Cc"},
      {"TW|find&<%who", "TW|find&<%who"},
      {"TW|find&<%0123456789012345678901234567890123456789>",
       "TW|find&<%0123456789012345678901234567890123456789>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.command), c.sent) << c.command;
  EXPECT_TRUE(new_page_);
}

// Every reference used to search the whole command again: 100,000 of them took minutes. How the
// time grows with the references is raced in bench_fill_references; here a large command is
// filled in whole, and the routed click ends (a hang guard far above the honest fraction of a
// second).
TEST_F(RunCommandTest, ACommandOfAHundredThousandReferencesIsFilledInWhole) {
  ZepPage* page = AddPage();
  Set(page, "%v", "value");
  std::string command = "TW|x";
  // Per round "<%v>" grows from 4 to 5 characters and "<#WinW#>" shrinks from 8 to 3, a net loss
  // of 4.
  for (int i = 0; i < 100000; ++i) command += "&<%n" + std::to_string(i % 100) + "><%v><#WinW#>";
  // Each "<%v>" becomes "value" and each "<#WinW#>" "640"; the "<%nN>" references stay.
  EXPECT_EQ(FillReferences(&browser_, command).size(), command.size() - 4 * 100000);
  const auto start = std::chrono::steady_clock::now();
  RunCommand(&browser_, command.c_str());
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0);
}

// A value holding separators must stay one argument: the "&" and "|" in it may not split the
// command, and no escape may remain in the argument itself.
TEST_F(RunCommandTest, ValuesArriveByteForByte) {
  Set(AddPage(), "%who", "a&b|c\n\xE9\\{}");
  Run("TW|find&<%who>");
  EXPECT_EQ(arguments_, Texts{"a&b|c\n\xE9\\{}"});
}

// The third page is current and has no variables. %near is found on the second page, while %far,
// two pages back, stays as written.
TEST_F(RunCommandTest, SearchesThePageBeforeButNotFurther) {
  Set(AddPage(), "%far", "1");
  Set(AddPage(), "%near", "2");
  AddPage();
  EXPECT_EQ(Run("TW|x&<%near>&<%far>"), "TW|x&2&<%far>");
}

// Window sizes come from the browser's rect and need no page; variables do, so their reference
// stays.
TEST_F(RunCommandTest, WithoutAPageNothingIsFilledIn) {
  EXPECT_EQ(Run("TW|x&<%near>&<#WinW#>"), "TW|x&<%near>&640");
}

// The ten bytes include a NUL and both separators, and must arrive as one argument of exactly that
// length.
TEST_F(RunCommandTest, AttachesSmallFilesInsideTheGameFolder) {
  platform::testing::WriteBytes(dir_ / "Internet" / "Cash" / "f.txt",
                                std::string("0123\0&|78\n", 10));
  platform::testing::WriteBytes(dir_ / "Internet" / "Cash" / "big", std::string(16384, 'b'));
  platform::testing::WriteBytes(dir_.path().parent_path() / "outside.txt", "secret");
  ZepPage* page = AddPage();
  Set(page, "%f", "Internet\\Cash\\f.txt");
  Set(page, "%big", "Internet\\Cash\\big");
  Set(page, "%up", "..\\outside.txt");
  Set(page, "%abs", (dir_.path().parent_path() / "outside.txt").string());
  Set(page, "%empty", "");

  Run("TW|up&<@%f>");
  EXPECT_EQ(arguments_, Texts{std::string("0123\0&|78\n", 10)});
  // Each of these leaves the reference as text: one not at the start of its argument, a file of
  // 16384 bytes, a relative and an absolute path out of the folder, an empty path and an unset
  // variable.
  const char* unchanged[] = {"TW|up&y<@%f>",  "TW|up&<@%big>",   "TW|up&<@%up>",
                             "TW|up&<@%abs>", "TW|up&<@%empty>", "TW|up&<@%missing>"};
  for (const char* command : unchanged) EXPECT_EQ(Run(command), command);
}

// Clicking only stores the command in g_PendingClick, where the second click replaces the first.
// Nothing may reach the router yet, hence the final check that sent_ is empty.
TEST_F(RunCommandTest, OnlyTheLastClickOfAFrameIsPending) {
  AddPage();
  TextButton first(0, 0, "a", &WhiteFont, &WhiteFont, &WhiteFont, 0);
  TextButton second(0, 0, "b", &WhiteFont, &WhiteFont, &WhiteFont, 0);
  BindCommand(&first, &browser_, "TW|first");
  BindCommand(&second, &browser_, "TW|second");
  EXPECT_EQ(first.on_click, OnCommandClick);
  EXPECT_EQ(first.user_param, &browser_);
  EXPECT_FALSE(first.on_click(&first));
  EXPECT_FALSE(second.on_click(&second));
  ASSERT_NE(g_PendingClick.text, nullptr);
  EXPECT_STREQ(g_PendingClick.text, "TW|second");
  EXPECT_EQ(g_PendingClick.browser, &browser_);
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
}  // namespace sxpbrowser
