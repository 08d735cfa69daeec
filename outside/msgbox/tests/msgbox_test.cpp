/*
 * Checks parsing, hit testing and wrapping by direct calls, then starts the real program as a
 * child process and compares its exit code, log or screenshot. The program tests steer the child
 * through environment variables, which must be set before RunProgram starts it, and through event
 * files in a temporary folder. Most of them share one two-button command line, so the click
 * positions in the scripts depend on its rectangles.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "outside/msgbox/box_painter.h"
#include "outside/msgbox/box_spec.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace msgbox {
namespace {

namespace fs = std::filesystem;
namespace display = platform::display;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Starts at place 1, without the program's name, and the quotes are part of the texts. Button 1
// covers x 74..183 and button 2 x 204..313, both at y 170..186; the coordinates in the tests below
// rely on this.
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
  // A negative position is valid; only a width or height of zero or less makes a rectangle empty.
  EXPECT_EQ(ParseRect("(-5,0,10,10)"), (Rect{-5, 0, 10, 10}));
  // The cases fail at different checks: "(1,2,3)" has no comma after its third number,
  // "(1,2,3,4)x" leaves text behind the bracket, and the last height does not fit an int.
  for (const char* bad : {"(1,2,3)", "(a,b,c,d)", "( 1,2,3,4)", "(1,2,3,4)x", "1,2,3,4", "", "(",
                          "(1,2,3,99999999999)"})
    EXPECT_TRUE(ParseRect(bad).empty()) << bad;
}

TEST(BoxSpec, TextsLoseOnePairOfQuotes) {
  EXPECT_EQ(Unquote("\"x\""), "x");
  EXPECT_EQ(Unquote("\"\""), "");
  // Only the outer pair goes; the quotes around B stay.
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
  // The right and bottom edges are exclusive: 74 + 110 = 184 and 170 + 17 = 187, so (183,186) is
  // the last pixel inside and x 184 is already outside.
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
  // An empty rectangle at the origin does not contain even its own corner.
  EXPECT_EQ(ButtonAt(partial, 0, 0), 0);
}

TEST(WrapText, BreaksAtBlanksAndInsideOverlongWords) {
  auto font = platform::text::Font::Open(platform::text::Face::Mono, 12);
  ASSERT_TRUE(font.ok()) << font.error();
  // In a monospaced face one advance serves for all these letters, so the width below is seven
  // columns: "aaa bbb" fits exactly, "ccc" moves down, and the eight d's split into seven and one.
  const int advance = font->GetGlyph(U'M').advance;
  auto lines = WrapText(*font, U"aaa bbb ccc\ndddddddd", advance * 7);
  EXPECT_EQ(lines, (std::vector<std::u32string>{U"aaa bbb", U"ccc", U"ddddddd", U"d"}));
  // Empty text still gives one line, not an empty list.
  EXPECT_EQ(WrapText(*font, U"", 100), (std::vector<std::u32string>{U""}));
}

// Runs the real program with `arguments` and the environment set by the caller.
int RunProgram(const std::vector<std::string>& arguments) {
  platform::process::StartOptions options;
  options.argv0 = "MsgBox.exe";
  auto child = platform::process::Start(MSGBOX_PROGRAM, arguments, options);
  EXPECT_TRUE(child.ok()) << child.error();
  // No test expects -1, so a failed start also fails the caller's comparison.
  return child ? child->Wait() : -1;
}

TEST(MsgBoxProgram, ScriptedAnswerAndLog) {
  TempDir dir;
  ScopedEnv log("CASTELLAN_MSGBOX_LOG", (dir / "log.txt").string());
  ScopedEnv answer("CASTELLAN_MSGBOX_ANSWER", "7");
  // The log is written before the scripted answer is looked up, so a run that exits at once still
  // leaves its record. 7 is an answer that no button or key gives.
  EXPECT_EQ(RunProgram({"1", "\"a b\"", ""}), 7);
  EXPECT_EQ(RunProgram({}), 7);
  // The empty third argument makes one blank line and the end of the record another; the second
  // run is appended with its name alone.
  EXPECT_EQ(ReadBytes(dir / "log.txt"), "MsgBox.exe\n1\n\"a b\"\n\n\nMsgBox.exe\n\n");
}

struct ScriptCase {
  const char* name;
  const char* script;
  int exit_code;
};

// Exit code 0 covers the second button, Escape and a run that ends unanswered, as after a click
// that hits no button.
TEST(MsgBoxProgram, ButtonsAndKeysGiveTheExitCode) {
  TempDir dir;
  // A scripted answer left in the environment would end the program before it read any event.
  ScopedEnv answer("CASTELLAN_MSGBOX_ANSWER", std::nullopt);
  const ScriptCase cases[] = {
      {"first button", "2 click 100 178\n", 1},
      {"second button", "2 click 250 178\n", 0},
      {"return", "1 key Return\n", 1},
      {"escape", "1 key Escape\n", 0},
      {"click beside the buttons", "1 click 10 10\n", 0},
      {"no input", "", 0},
  };
  for (const ScriptCase& c : cases) {
    WriteBytes(dir / "events.txt", c.script);
    std::vector<std::string> arguments = kQuestion;
    // The options follow the nine box places, so those keep their numbers.
    arguments.insert(arguments.end(), {"--events", (dir / "events.txt").string()});
    EXPECT_EQ(RunProgram(arguments), c.exit_code) << c.name;
  }
}

bool Near(display::Pixel a, display::Pixel b) {
  // The limit has to stay below the gap between the colours being told apart: the lit and unlit
  // button fills checked below differ by 44 in red (156 and 112).
  return std::abs(display::Red(a) - display::Red(b)) < 40 &&
         std::abs(display::Green(a) - display::Green(b)) < 40 &&
         std::abs(display::Blue(a) - display::Blue(b)) < 40;
}

// Counts pixels in a rectangle that are close to `color`.
int CountNear(const display::Framebuffer& frame, Rect rect, display::Pixel color) {
  int count = 0;
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width; ++x) count += Near(frame.Get(x, y), color);
  return count;
}

TEST(MsgBoxProgram, HeadlessScreenshotShowsTheSkinnedBox) {
  TempDir dir;
  ScopedEnv answer("CASTELLAN_MSGBOX_ANSWER", std::nullopt);
  ScopedEnv display_env("CASTELLAN_DISPLAY", "headless");
  // The pointer moves in frame 0 and nothing is clicked, so the box is drawn with the first button
  // lit and ends unanswered after its two frames, with exit code 0.
  WriteBytes(dir / "events.txt", "0 move 100 178\n");
  std::vector<std::string> arguments = kQuestion;
  arguments.insert(arguments.end(), {"--frames", "2", "--events", (dir / "events.txt").string(),
                                     "--screenshot", (dir / "box.png").string()});
  EXPECT_EQ(RunProgram(arguments), 0);
  auto shot = display::LoadPng(dir / "box.png");
  ASSERT_TRUE(shot.ok()) << shot.error();
  ASSERT_EQ(shot->width(), kBoxWidth);
  ASSERT_EQ(shot->height(), kBoxHeight);

  const display::Pixel gold = display::Rgb(214, 172, 88);
  EXPECT_TRUE(Near(shot->Get(0, 100), gold));  // the frame
  // Title and message text, and the two buttons with their gold borders and labels.
  EXPECT_GT(CountNear(*shot, {60, 12, 268, 18}, display::Rgb(246, 214, 132)), 40);
  // The counts are lower bounds, so the test does not depend on the exact glyph shapes.
  EXPECT_GT(CountNear(*shot, {8, 70, 376, 32}, display::Rgb(242, 232, 214)), 80);
  // These are the top left corners of the two button rectangles, where the border is drawn.
  EXPECT_TRUE(Near(shot->Get(74, 170), gold));
  EXPECT_TRUE(Near(shot->Get(204, 170), gold));
  // The mouse is over the first button: it is lit, the second is not.
  EXPECT_TRUE(Near(shot->Get(76, 172), display::Rgb(156, 64, 30)));
  // Both samples lie two pixels in from their button's corner, so they hit the fill and not the
  // border.
  EXPECT_TRUE(Near(shot->Get(206, 172), display::Rgb(112, 40, 22)));
  // The border's gold is 42 away from this label colour in green and 44 in blue, so border pixels
  // are not counted as label.
  EXPECT_GT(CountNear(*shot, {204, 170, 110, 17}, display::Rgb(246, 214, 132)), 10);
}

TEST(MsgBoxProgram, RealWindowWhenThereIsADisplay) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display here";
  TempDir dir;
  ScopedEnv answer("CASTELLAN_MSGBOX_ANSWER", std::nullopt);
  ScopedEnv display_env("CASTELLAN_DISPLAY", "sdl2");
  // The click comes in frame 3 of at most 10. Running out of frames would give 0, so exit code 1
  // proves that the click was answered.
  WriteBytes(dir / "events.txt", "3 click 100 178\n");
  std::vector<std::string> arguments = kQuestion;
  arguments.insert(arguments.end(), {"--frames", "10", "--events", (dir / "events.txt").string()});
  EXPECT_EQ(RunProgram(arguments), 1);
}

}  // namespace
}  // namespace msgbox
