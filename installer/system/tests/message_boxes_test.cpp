/*
 * Checks the two ways the installer talks to the user: the separate MsgBox.exe program, and plain
 * boxes that also write one line to standard error. The first tests compare the argument list as
 * text; the AskTest group then starts the real program, whose answer comes from one environment
 * variable and whose log file shows what it received. The last group covers text formatting and
 * the plain boxes. Caption and hand-over function are process-wide, so a test that sets them
 * affects whatever runs after it.
 */
#include "installer/system/message_boxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "installer/system/msgbox_command.h"
#include "installer/system/tests/fake_root.h"
#include "platform/codepage.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedCurrentDir;
using platform::testing::ScopedEnv;
using testing::FakeRoot;

// One row: the built argument list and the command line it must join to.
struct FormCase {
  const char* name;
  msgbox::Arguments arguments;
  const char* joined;
};

TEST(MsgBoxCommandLine, EveryFormByteForByte) {
  const FormCase cases[] = {
      {"question", msgbox::Question("Castellan", "Remove it?", "Yes", "No"),
       R"(MsgBox.exe 2 "Castellan" (60,12,268,18) "Remove it?" (8,70,376,32) "Yes" (74,170,110,17) "No" (204,170,110,17))"},
      {"notice", msgbox::Notice("Castellan", "Wrong path", "OK"),
       R"(MsgBox.exe 1 "Castellan" (60,12,268,18) "Wrong path" (8,70,376,32) "OK" (185,170,25,17) "OK" (185,170,25,17))"},
      {"out of space",
       msgbox::CentredNotice("Castellan", "Need 5 MB", "OK", msgbox::kTallMessageRect),
       R"(MsgBox.exe 1 "Castellan" (60,12,268,18) "Need 5 MB" (8,70,376,64) "OK" (140,170,110,17) "" (0,0,0,0))"},
      {"uninstaller notice", msgbox::CentredNotice("Castellan", "Done", "Yes"),
       R"(MsgBox.exe 1 "Castellan" (60,12,268,18) "Done" (8,70,376,32) "Yes" (140,170,110,17) "" (0,0,0,0))"},
      // An empty message is still a quoted argument; a title with blanks stays one argument.
      {"empty message", msgbox::Question("Castellan Setup 1.0", "", "Yes", "No"),
       R"(MsgBox.exe 2 "Castellan Setup 1.0" (60,12,268,18) "" (8,70,376,32) "Yes" (74,170,110,17) "No" (204,170,110,17))"},
  };
  for (const FormCase& c : cases) {
    // The list has ten entries whatever the form: program, number, title, message and two buttons,
    // the last four texts each followed by a rectangle. A notice fills the second button's place
    // too, either by repeating the first or with "" and (0,0,0,0).
    ASSERT_EQ(c.arguments.size(), 10u) << c.name;
    EXPECT_EQ(msgbox::JoinedCommandLine(c.arguments), c.joined) << c.name;
  }
  // Index 4 is the "empty message" row, so a row inserted before it shifts these two checks.
  EXPECT_EQ(cases[4].arguments[2], "\"Castellan Setup 1.0\"");
  EXPECT_EQ(cases[4].arguments[4], "\"\"");
}

// Inner quotes are not escaped. Each text stays whole because it is its own list entry, which the
// unchanged rectangle at index 5 confirms.
TEST(MsgBoxCommandLine, QuotesInTextsStayInsideTheirArgument) {
  auto arguments = msgbox::Question("A \"B\" C", "x\" \"y", "Yes", "No");
  EXPECT_EQ(arguments[2], "\"A \"B\" C\"");
  EXPECT_EQ(arguments[4], "\"x\" \"y\"");
  EXPECT_EQ(arguments[5], "(8,70,376,32)");
}

// The real "MsgBox.exe" in a disc folder D:\ of a fake root, answering by its scripted setting
// and logging what it receives.
class AskTest : public ::testing::Test {
 protected:
  // The constructor links the built program into drive D:. It uses EXPECT because ASSERT returns
  // from the function, which a constructor doesn't allow.
  AskTest() {
    fs::create_directories(root_ / "drive_d");
    fs::create_symlink(MSGBOX_PROGRAM, root_ / "drive_d/MsgBox.exe");
    EXPECT_TRUE(root_.LoadStrings(
        "STR_APP_TITLE\tCastellan Setup\r\nSTR_YES\tYes\r\nSTR_NO\tNo\r\nSTR_OK\tOK\r\n"));
  }

  std::string Log() const { return ReadBytes(log_); }

  // Members are built in this order, and each later one uses an earlier one: cwd_ and log_ need
  // root_, log_env_ needs log_. Reordering them would read unbuilt members.
  FakeRoot root_;
  ScopedCurrentDir cwd_{root_.path()};
  fs::path log_ = root_ / "msgbox.log";
  ScopedEnv log_env_{"CASTELLAN_MSGBOX_LOG", log_.string()};
};

TEST_F(AskTest, OnlyTheFirstButtonIsYes) {
  for (const auto& [answer, yes] : {std::pair{"1", true}, {"0", false}, {"2", false}}) {
    ScopedEnv scripted("CASTELLAN_MSGBOX_ANSWER", answer);
    EXPECT_EQ(AskYesNo("D:\\", "Delete?"), yes) << answer;
  }
}

TEST_F(AskTest, SendsTheQuestionFormAndLeavesTheSourceFolderCurrent) {
  ScopedEnv scripted("CASTELLAN_MSGBOX_ANSWER", "1");
  EXPECT_TRUE(AskYesNo("D:\\", "Insert \"CD2\" now"));
  // The log holds one argument per line and a blank line after the last, so the unescaped quotes
  // around CD2 show that the text arrived as a single argument.
  EXPECT_EQ(Log(),
            "MsgBox.exe\n2\n\"Castellan Setup\"\n(60,12,268,18)\n\"Insert \"CD2\" now\"\n"
            "(8,70,376,32)\n\"Yes\"\n(74,170,110,17)\n\"No\"\n(204,170,110,17)\n\n");
  // Asking moves the process into the source folder and leaves it there, whereas ShowMessage in
  // the next test does not change the current folder.
  EXPECT_EQ(fs::current_path(), root_ / "drive_d");
}

TEST_F(AskTest, FindsTheBoxInTheSourceFolderNotTheCurrentOne) {
  ScopedEnv scripted("CASTELLAN_MSGBOX_ANSWER", "1");
  // A planted "MsgBox.exe" in the current folder is never started.
  fs::create_directories(root_ / "drive_c/Elsewhere");
  // /bin/true writes no log, so if it were started in place of the real box the comparison below
  // would fail.
  fs::create_symlink("/bin/true", root_ / "drive_c/Elsewhere/MsgBox.exe");
  fs::current_path(root_ / "drive_c/Elsewhere");
  ShowMessage("D:\\", "Wrong path");
  EXPECT_EQ(Log(),
            "MsgBox.exe\n1\n\"Castellan Setup\"\n(60,12,268,18)\n\"Wrong path\"\n"
            "(8,70,376,32)\n\"OK\"\n(185,170,25,17)\n\"OK\"\n(185,170,25,17)\n\n");
  EXPECT_EQ(fs::current_path(), root_ / "drive_c/Elsewhere");
}

TEST_F(AskTest, MissingProgramAnswersNoAndShowsNothing) {
  // The scripted answer is yes, so a false result can't come from the box itself.
  ScopedEnv scripted("CASTELLAN_MSGBOX_ANSWER", "1");
  fs::create_directories(root_ / "drive_e");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(AskYesNo("E:\\", "Delete?"));
  ShowMessage("E:\\", "Wrong path");
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("cannot show the message box (MsgBox.exe 2 \"Castellan Setup\""),
            std::string::npos)
      << errors;
  // The program creates the log when it runs; its absence shows that neither call started one.
  EXPECT_FALSE(fs::exists(log_));
}

// The argument's own type decides how it prints: -1 under %u stays "-1" and does not become
// 4294967295. %S takes narrow CP1252 text, %s and %ls take wide text, and a directive left without
// an argument is copied as written, as in "50% full %d".
TEST(FormatBoxText, FollowsTheWidePrintfRulesWithTypedArguments) {
  struct Case {
    std::u16string format;
    std::vector<BoxArg> args;
    std::u16string expected;
  };
  const std::string narrow = "C:\\Games\\caf\xe9.bin";  // CP1252
  const Case cases[] = {
      {u"Cannot open file %S", {narrow}, u"Cannot open file C:\\Games\\caf\u00e9.bin"},
      {u"Unpack error. Code: %d (File:%S). Installation will not proceed",
       {22, "Data\\map.dat"},
       u"Unpack error. Code: 22 (File:Data\\map.dat). Installation will not proceed"},
      {u"%s and %ls", {u"wide", u"more"}, u"wide and more"},
      {u"100%% at %x", {255}, u"100% at ff"},
      {u"%u %i", {-1, 7}, u"-1 7"},
      // Directives without an argument, or unknown ones, stay as written.
      {u"Disk 50% full %d", {}, u"Disk 50% full %d"},
      {u"%q %", {1}, u"%q %"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatBoxText(c.format, c.args), c.expected)
        << platform::codepage::Utf16ToUtf8(c.format);
}

TEST(PlainBoxes, OneLineOnStandardErrorWithTheirCaption) {
  SetBoxCaption(u"Installation");
  ::testing::internal::CaptureStderr();
  ReportError(u"Cannot process package: %S", "D:\\Data1.rar");
  // The new caption applies to the lines that follow; the line already written keeps
  // "Installation". ShowLastError ignores the caption and starts with "Error".
  SetBoxCaption(u"Castellan Setup");
  ReportError(u"Could not create window");
  ShowInfo(u"Line one\nline two");
  ShowLastError("cannot create C:\\x: Permission denied");
  ShowLastError("");  // no text for the failure: nothing is shown
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Installation: Cannot process package: D:\\Data1.rar\n"
            "Castellan Setup: Could not create window\n"
            "Castellan Setup: Line one line two\n"
            "Error: cannot create C:\\x: Permission denied\n");
  EXPECT_EQ(BoxCaption(), u"Castellan Setup");
}

// On a real display a box raised by another thread (the install worker) is handed to the main
// thread, which shows it; headless it stays the line alone.
TEST(PlainBoxes, OffTheMainThreadTheBoxIsHandedToIt) {
  // The hand-over function holds a reference to this vector, so it has to be removed before the
  // test returns; otherwise a later box would write to a destroyed object.
  std::vector<std::function<void()>> handed;
  SetPlainBoxHandOver([&](std::function<void()> box) { handed.push_back(std::move(box)); });
  for (const char* display : {"headless", "sdl2"}) {
    SCOPED_TRACE(display);
    ScopedEnv backend{"CASTELLAN_DISPLAY", display};
    handed.clear();
    ::testing::internal::CaptureStderr();
    // Joining first means the line is written and the hand-over is finished before either is
    // checked. The handed box is counted here, not run.
    std::thread([] { ReportError(u"Unpack error. Code: %d", 12); }).join();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unpack error. Code: 12"),
              std::string::npos);
    EXPECT_EQ(handed.size(), std::string_view(display) == "sdl2" ? 1u : 0u);
  }
  SetPlainBoxHandOver(nullptr);
}

}  // namespace
}  // namespace installer
