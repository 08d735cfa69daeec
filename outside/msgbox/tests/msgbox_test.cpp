#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "outside/msgbox/box_spec.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace msgbox {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;

const std::vector<std::string> kQuestion = {"2",
                                            "\"Castellan Setup\"",
                                            "(60,12,268,18)",
                                            "\"Remove Castellan and all its saved games?\"",
                                            "(8,70,376,32)",
                                            "\"Yes\"",
                                            "(74,170,110,17)",
                                            "\"No\"",
                                            "(204,170,110,17)"};

TEST(BoxSpec, RectanglesAreStrict) {
  EXPECT_EQ(ParseRect("(60,12,268,18)"), (Rect{60, 12, 268, 18}));
  EXPECT_EQ(ParseRect("(-5,0,10,10)"), (Rect{-5, 0, 10, 10}));
  for (const char* bad : {"(1,2,3)", "(a,b,c,d)", "( 1,2,3,4)", "(1,2,3,4)x", "1,2,3,4", "", "(",
                          "(1,2,3,99999999999)"})
    EXPECT_TRUE(ParseRect(bad).empty()) << bad;
}

TEST(BoxSpec, TextsLoseOnePairOfQuotes) {
  EXPECT_EQ(Unquote("\"x\""), "x");
  EXPECT_EQ(Unquote("\"\""), "");
  EXPECT_EQ(Unquote("\"A \"B\" C\""), "A \"B\" C");
  EXPECT_EQ(Unquote("plain"), "plain");
  EXPECT_EQ(Unquote("\""), "\"");
}

TEST(BoxSpec, ReadsTheFormsAndFindsTheButtons) {
  BoxSpec question = ParseArguments(kQuestion);
  EXPECT_EQ(question.buttons, 2);
  EXPECT_EQ(question.title, "Castellan Setup");
  EXPECT_EQ(question.button2, "No");
  EXPECT_EQ(ButtonAt(question, 74, 170), 1);
  EXPECT_EQ(ButtonAt(question, 183, 186), 1);
  EXPECT_EQ(ButtonAt(question, 184, 186), 0);
  EXPECT_EQ(ButtonAt(question, 250, 175), 2);

  // The notice gives its one button twice; only the first counts.
  BoxSpec notice = ParseArguments({"1", "\"T\"", "(60,12,268,18)", "\"M\"", "(8,70,376,32)",
                                   "\"OK\"", "(185,170,25,17)", "\"OK\"", "(185,170,25,17)"});
  EXPECT_EQ(notice.buttons, 1);
  EXPECT_EQ(ButtonAt(notice, 190, 175), 1);

  // ANSI texts (CP1252) become UTF-8; missing places are empty.
  BoxSpec partial = ParseArguments({"1", "\"Caf\xe9\""});
  EXPECT_EQ(partial.title, "Caf\xc3\xa9");
  EXPECT_TRUE(partial.button1_rect.empty());
  EXPECT_EQ(ButtonAt(partial, 0, 0), 0);
}

// Runs the real program with `arguments` and the environment set by the caller.
int RunProgram(const std::vector<std::string>& arguments) {
  platform::process::StartOptions options;
  options.argv0 = "MsgBox.exe";
  auto child = platform::process::Start(MSGBOX_PROGRAM, arguments, options);
  EXPECT_TRUE(child.ok()) << child.error();
  return child ? child->Wait() : -1;
}

TEST(MsgBoxProgram, ScriptedAnswerAndLog) {
  TempDir dir;
  ScopedEnv log("CASTELLAN_MSGBOX_LOG", (dir / "log.txt").string());
  ScopedEnv answer("CASTELLAN_MSGBOX_ANSWER", "7");
  EXPECT_EQ(RunProgram({"1", "\"a b\"", ""}), 7);
  EXPECT_EQ(RunProgram({}), 7);
  EXPECT_EQ(ReadBytes(dir / "log.txt"), "MsgBox.exe\n1\n\"a b\"\n\n\nMsgBox.exe\n\n");
}

}  // namespace
}  // namespace msgbox
