/*
 * Checks the path from the questionnaire's controls to the printed page. CollectPrintout turns
 * labels and the controls that share their number into question and answer pairs, WrapText breaks
 * long text by character count, and PrintForm puts the pairs on paper. The collecting tests run on
 * a fake control list, while the last test prints a real PDF and reads its text back.
 */
#include "register/printing.h"

#include <gtest/gtest.h>

#include "platform/print/tests/pdf_text.h"
#include "platform/testing.h"
#include "register/tests/fake_controls.h"

namespace register_wizard {
namespace {

using testing::FakeControl;
using testing::FakeControls;

// A break goes between pieces, so a text of exactly 120 characters gains none and one of 121 gains
// one. A shorter last piece that ends in a line feed loses it, as in "\tAnn\r\n", while a full
// piece of 120 keeps its own.
TEST(Printing, WrapTextCutsEvery120Characters) {
  const std::string a120(120, 'a');
  struct Case {
    std::string text, wrapped;
  } cases[] = {
      {"", ""},
      {std::string(119, 'a'), std::string(119, 'a')},
      {a120, a120},
      {a120 + "b", a120 + "\nb"},
      {a120 + a120, a120 + "\n" + a120},
      {"\tAnn\r\n", "\tAnn\r"},
      {std::string(118, 'a') + "\r\n", std::string(118, 'a') + "\r\n"},  // exactly 120
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text), c.wrapped) << c.text.size();
  // Characters, not bytes: 120 two-byte letters are one line.
  std::string accents;
  for (int i = 0; i < 120; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(WrapText(accents), accents);
}

// One questionnaire page: a question label and the controls that answer it.
FakeControls Page(std::initializer_list<FakeControl> answers) {
  FakeControls c;
  // These labels come first and are hidden. They must not turn up as questions: the tests expect a
  // single entry from a page built here.
  for (const char* label : {"lblFirstName", "lblLastName", "lblAddress1", "lblAddress2", "lblCity",
                            "lblState", "lblZip", "lblCountry", "lblPhone", "lblEmail", "lblLogin"})
    c.Add({.kind = ControlKind::Label, .name = label, .visible = false});
  c.Add({.kind = ControlKind::Label,
         .name = "page_1_lbl_5",
         .container = "frmPages(1)",
         .text = "Colours?"});
  for (const FakeControl& answer : answers) c.Add(answer);
  return c;
}

// A box named page_1_chk_5opt0 belongs to the label page_1_lbl_5 through the number 5, and both
// sit in the same frame.
FakeControl Box(const char* name, const char* caption, bool ticked) {
  return {.kind = ControlKind::CheckBox,
          .name = name,
          .container = "frmPages(1)",
          .text = caption,
          .value = ticked};
}

// Controls with the same question number become one answer joined by ", ". Unticked boxes and
// empty texts add no entry of their own, though an unticked first box followed by ticked ones
// leaves a blank in front. A typed "a|b" contributes just the "a".
TEST(Printing, CheckBoxesAndPartTextsMergeIntoOneAnswer) {
  struct Case {
    FakeControls controls;
    std::string answer;
  } cases[] = {
      {Page({Box("page_1_chk_5opt0", "Red", true), Box("page_1_chk_5opt1", "Green", false),
             Box("page_1_chk_5opt2", "Blue", true)}),
       "Red, Blue"},
      {Page({Box("page_1_chk_5opt0", "None", false), Box("page_1_chk_5opt1", "PC", true),
             Box("page_1_chk_5opt2", "Console", true)}),
       " PC, Console"},
      {Page({Box("page_1_chk_5opt0", "PC", true)}), "PC"},
      {Page({Box("page_1_chk_5opt0", "PC", false), Box("page_1_chk_5opt1", "Mac", false)}), ""},
      {Page({{.name = "page_1_txt_5a", .container = "frmPages(1)", .text = "Main"},
             {.name = "page_1_txt_5b", .container = "frmPages(1)", .text = ""}}),
       "Main"},
      {Page({{.name = "page_1_txt_5a", .container = "frmPages(1)", .text = "Main"},
             {.name = "page_1_txt_5b", .container = "frmPages(1)", .text = "Street"}}),
       "Main, Street"},
      // A typed "|" or "'='" cannot break the merge of the other entries.
      {Page({{.name = "page_1_txt_5a", .container = "frmPages(1)", .text = "a|b"},
             {.name = "page_1_txt_5b", .container = "frmPages(1)", .text = "c"}}),
       "a, c"},
  };
  for (auto& c : cases) {
    // A new state for each case, because CollectPrintout can write to it, as the product-name test
    // below shows.
    WizardState state;
    auto printout = CollectPrintout(state, c.controls);
    // Fatal on purpose: the next lines index element 0.
    ASSERT_EQ(printout.size(), 1u);
    EXPECT_EQ(printout[0].question, "Colours?");
    EXPECT_EQ(printout[0].answer, c.answer);
  }
}

// The three added labels each miss in one way: "q5" and "5a" are not plain numbers, and number 6
// stands on page 0. That leaves the label made by Page as the one question.
TEST(Printing, OnlyLabelsWithNumericIdsAreQuestions) {
  FakeControls c = Page({});
  c.Add({.kind = ControlKind::Label,
         .name = "page_1_lbl_q5",
         .container = "frmPages(1)",
         .text = "no"});
  c.Add({.kind = ControlKind::Label,
         .name = "page_1_lbl_5a",
         .container = "frmPages(1)",
         .text = "no"});
  c.Add({.kind = ControlKind::Label,
         .name = "page_0_lbl_6",
         .container = "frmPages(0)",
         .text = "no"});
  // Collecting also has a side effect: the text of page_1_txt_1 replaces the GameName set below.
  c.Add({.name = "page_1_txt_1", .container = "frmPages(1)", .text = "Game 2"});
  WizardState state;
  state.GameName = "Castellan";
  auto printout = CollectPrintout(state, c);
  ASSERT_EQ(printout.size(), 1u);
  EXPECT_EQ(state.GameName, "Game 2") << "the product-name field names the product";
}

// What the buyer typed reaches the paper whole: the 120-character breaks and the printer's own
// wrapping at the margin only add line breaks.
TEST(Printing, LongAnswerIsOnThePaperWhole) {
  std::string answer;
  // The running number makes the pieces differ, so lost or repeated text would show. Every third
  // piece has no blank after it, which gives the wrapping long unbroken words as well as ordinary
  // gaps.
  for (int i = 0; answer.size() < 10000; ++i)
    answer += (i % 7 == 0 ? "Wortzusammensetzung" : "sky") + std::to_string(i) + (i % 3 ? " " : "");
  answer.resize(10000);
  platform::testing::TempDir dir;
  auto printer = platform::print::OpenPdfPrinter(dir / "form.pdf");
  ASSERT_TRUE(PrintForm(*printer, "Castellan", {{"Comments?", answer}}));
  auto text = platform::testing::PdfText(dir / "form.pdf");
  // Printing has already been asserted by now; just the comparison of the text depends on the
  // external tool.
  if (!text) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // Both sides go through Unwrapped, so breaks put in by the wrapping do not count as differences.
  EXPECT_NE(platform::testing::Unwrapped(*text).find(platform::testing::Unwrapped(answer)),
            std::string::npos);
}

}  // namespace
}  // namespace register_wizard
