/*
 * Checks the rules that decide whether the wizard may leave a page. CheckCode is tested by itself
 * with a table of code, value and result; isDataValid is then run against a fake window, where it
 * finds a field's rules in companion controls named after the field with _patten and _optional.
 * Besides its result, isDataValid leaves its findings in the shared state and controls: the
 * message, the age flag and the focus. Tests call it several times on one window, so the order of
 * their steps matters.
 */
#include "register/validation.h"

#include <gtest/gtest.h>

#include "register/tests/fake_controls.h"

namespace register_wizard {
namespace {

using testing::FakeControl;
using testing::FakeControls;

// A fixed day keeps the age and future-date cases from changing with the calendar. The middle of
// the year is useful, since it leaves birthdays both before and after it.
const Date kToday{2026, 6, 15};

TEST(ValidationCodes, Table) {
  struct Case {
    const char* code;
    const char* value;
    CodeResult expected;
  };
  // TooYoung is kept apart from Fail because isDataValid answers it with the age prompt and sets
  // AgeLimitFailed.
  const CodeResult P = CodeResult::Pass, F = CodeResult::Fail, Y = CodeResult::TooYoung;
  // Edges worth knowing: code p takes 6 to 40 characters, and code d takes year/month/day from
  // 1753 up to today. A numeric code is a minimum age compared by years alone: 2026 - 2008 = 18
  // passes even for a birthday in December, and 2009 gives 17. The code is rounded half to even,
  // so 18.5 still means 18. An impossible date such as 2009/13/1 is a plain Fail, not TooYoung.
  const Case cases[] = {
      {"n", "0123", P},
      {"n", "", P},
      {"n", "12a", F},
      {"n", "-1", F},
      {"a", "Ann_Lee`", P},
      {"a", "", P},
      {"a", "O'Neil", F},
      {"a", "Ann-Lee", F},
      {"a", "Ann Lee", F},
      {"a", "Jos\xC3\xA9", P},   // é is in the western code page
      {"a", "\xE4\xB8\xAD", F},  // a character the code page lacks
      {"u", "Ann", P},
      {"u", "a1 ", P},
      {"u", "", F},
      {"u", "\xC3\x89mile", F},
      {"u", "1a", F},
      {"@", "", P},
      {"", "anything", P},
      {"q", "", P},
      {"m", "a@b.c", P},
      {"m", "@ab.c", F},
      {"m", "a@.bc", F},
      {"m", "a@b.", F},
      {"m", "a @b.c", F},
      {"m", "a@bc", F},
      {"m", "a@b", F},
      {"m", "ab.c@d.e", P},
      {"p", "123456", P},
      {"p", "1234567890123456789012345678901234567890", P},
      {"p", "12345", F},
      {"p", "12345678901234567890123456789012345678901", F},
      {"p", "+1 (555) 12-34/5*6", P},
      {"p", "12345a", F},
      {"z", "A1B2C3", P},
      {"z", "A1B 2C3", P},
      {"z", "A1B-2C3", F},
      {"z", "11B2C3", F},
      {"z", "A1B 2C", F},
      {"z", "A1B2C", F},
      {"d", "1980/5/7", P},
      {"d", "7/5/1980", F},
      {"d", "2026/6/16", F},
      {"d", "2026/6/15", P},
      {"d", "soon", F},
      {"d", "1752/12/31", F},
      {"d", "1980/2/30", F},
      {"d", "", F},
      {"18", "2008/12/31", P},
      {"18", "2009/1/1", Y},
      {"18", "2009/13/1", F},
      {"17.5", "2008/1/1", P},  // rounds to 18, half to even
      {"18.5", "2008/1/1", P},
      {"40000", "1900/1/1", Y},
      {"0", "2026/6/15", P},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckCode(c.code, c.value, kToday), c.expected) << c.code << " " << c.value;
  }
}

// A window with the fixed first-name field, a welcome page and two questionnaire pages.
struct Window {
  WizardState state;
  FakeControls controls;

  // An _optional text of "0" makes a text or date field required, and its tag is the message shown
  // when the field is empty. For a group of check boxes the same control holds the number of boxes
  // instead.
  Window() {
    state.DataErrorText = "data";
    state.AgePrompt = "too young";
    state.PageCount = 2;
    auto& c = controls;
    c.Add({.name = "txtFirstName", .container = "frmPages(0)"});
    // The companions spell Firstname with a small n, unlike the field. The O'Neil case below fails
    // only if they are still matched to it.
    c.Add({.name = "txtFirstname_patten", .container = "frmPages(0)", .text = "a"});
    c.Add({.name = "txtFirstname_optional",
           .container = "frmPages(0)",
           .text = "0",
           .tag = "name please"});
    // This login is required and empty but hidden, so it must not keep page 0 from passing.
    c.Add({.name = "txtLogin", .container = "frmPages(0)", .visible = false});
    c.Add({.name = "txtLogin_optional", .container = "frmPages(0)", .text = "0"});
    // Welcome page (page 3): birth date with a minimum age, and an optional mail field.
    for (const char* key : {"y", "m", "d"}) {
      c.Add({.kind = ControlKind::ComboBox,
             .name = std::string("page_3_dat_0") + key,
             .container = "frmWelcome"});
    }
    // The birth date's rule is its minimum age, held as text like the other codes.
    c.Add({.name = "page_3_dat_0_patten", .container = "frmWelcome", .text = "18"});
    c.Add({.name = "page_3_dat_0_optional", .container = "frmWelcome", .text = "0"});
    c.Add({.name = "page_3_txt_5", .container = "frmWelcome"});
    c.Add({.name = "page_3_txt_5_patten", .container = "frmWelcome", .text = "m"});
    c.Add({.name = "page_3_txt_5_optional", .container = "frmWelcome", .text = "1"});
    // Page 1: a mail field and a required group of two boxes; page 2: a required text.
    c.Add({.name = "page_1_txt_7", .container = "frmPages(1)"});
    c.Add({.name = "page_1_txt_7_patten", .container = "frmPages(1)", .text = "m"});
    c.Add({.name = "page_1_txt_7_optional", .container = "frmPages(1)", .text = "1"});
    c.Add({.kind = ControlKind::CheckBox, .name = "page_1_chk_8opt0", .container = "frmPages(1)"});
    c.Add({.kind = ControlKind::CheckBox, .name = "page_1_chk_8opt1", .container = "frmPages(1)"});
    c.Add({.name = "page_1_chk_8_optional",
           .container = "frmPages(1)",
           .text = "2",
           .tag = "tick one"});
    c.Add({.name = "page_2_txt_9", .container = "frmPages(2)"});
    c.Add({.name = "page_2_txt_9_optional", .container = "frmPages(2)", .text = "0"});
  }
  // Moves the window to another step without touching what the fields hold. The page number counts
  // for kStepPages; the welcome page is found by its step.
  void Show(std::int16_t step, std::int16_t page = 0) {
    state.WizardStep = step;
    state.PageIndex = page;
  }
  void SetDate(const char* y, const char* m, const char* d) {
    controls.Named("page_3_dat_0y").text = y;
    controls.Named("page_3_dat_0m").text = m;
    controls.Named("page_3_dat_0d").text = d;
  }
  // Not a mere question: a call may change ErrorMessage, AgeLimitFailed and the focused control,
  // which the tests read afterwards.
  bool Valid() { return isDataValid(state, controls, kToday); }
};

// The first name is required and empty here, so only the early way out through CheckMode can give
// true and leave the message as it was.
TEST(Validation, TestModeChecksNothing) {
  Window w;
  w.state.CheckMode = false;
  w.state.ErrorMessage = "untouched";
  w.Show(kStepPages, 0);
  EXPECT_TRUE(w.Valid());
  EXPECT_EQ(w.state.ErrorMessage, "untouched");
}

TEST(Validation, UserInformationPage) {
  Window w;
  w.Show(kStepPages, 0);
  EXPECT_FALSE(w.Valid());  // first name required; the hidden login is never checked
  EXPECT_EQ(w.state.ErrorMessage, "name please");
  EXPECT_EQ(w.controls.focus, w.controls.Find("txtFirstName"));
  // A value that breaks its code gives the general DataErrorText, not the tag, which belongs to an
  // empty required field.
  w.controls.Named("txtFirstName").text = " O'Neil ";
  EXPECT_FALSE(w.Valid());
  EXPECT_EQ(w.state.ErrorMessage, "data");
  // Code a refuses spaces, so this passes only because the value is trimmed before it is checked.
  w.controls.Named("txtFirstName").text = " Ann ";
  EXPECT_TRUE(w.Valid());  // the required page-2 field does not stop page 0
  // A passing call can still leave text in ErrorMessage, so callers must go by the returned value.
  EXPECT_EQ(w.state.ErrorMessage, "data");
}

TEST(Validation, WelcomePageBirthDateAndEmptyCodes) {
  Window w;
  w.Show(kStepWelcome);
  w.SetDate("", "", "");
  EXPECT_FALSE(w.Valid());  // required date left empty
  // A failed date puts the focus on the day list, the last of the three.
  EXPECT_EQ(w.controls.focus, w.controls.Find("page_3_dat_0d"));
  w.SetDate("2009", "1", "1");
  EXPECT_FALSE(w.Valid());
  EXPECT_EQ(w.state.ErrorMessage, "too young");
  EXPECT_TRUE(w.state.AgeLimitFailed);
  // 2026 - 2008 = 18 meets the age rule, so the check moves on to the mail field and the age flag
  // is cleared.
  w.SetDate("2008", "12", "31");
  // On the welcome page the mail code applies to the empty optional field too.
  EXPECT_FALSE(w.Valid());
  EXPECT_FALSE(w.state.AgeLimitFailed);
  EXPECT_EQ(w.state.ErrorMessage, "data");
  w.controls.Named("page_3_txt_5").text = "a@b.c";
  EXPECT_TRUE(w.Valid());
  w.SetDate("1700", "1", "1");
  EXPECT_FALSE(w.Valid());  // before 1753 fails whatever the flag
  w.controls.Named("page_3_dat_0_optional").text = "1";
  w.SetDate("", "", "");
  EXPECT_TRUE(w.Valid());  // an optional date may stay empty
}

TEST(Validation, QuestionnairePages) {
  Window w;
  w.Show(kStepPages, 1);
  EXPECT_FALSE(w.Valid());  // empty optional mail passes here; the group has no box ticked
  EXPECT_EQ(w.state.ErrorMessage, "tick one");
  // The focus goes to the first field of the page, not to the group that failed.
  EXPECT_EQ(w.controls.focus, w.controls.Find("page_1_txt_7"));
  w.controls.Named("page_1_chk_8opt1").value = true;
  EXPECT_TRUE(w.Valid());
  // The stored count is far larger than the two boxes present. The check must still end and find
  // nothing ticked, and with the tag emptied the message falls back to DataErrorText.
  w.controls.Named("page_1_chk_8_optional").text = "999999999999";  // only real boxes count
  w.controls.Named("page_1_chk_8opt1").value = false;
  w.controls.Named("page_1_chk_8_optional").tag = "";
  EXPECT_FALSE(w.Valid());
  EXPECT_EQ(w.state.ErrorMessage, "data");

  w.Show(kStepPages, 2);
  EXPECT_FALSE(w.Valid());
  w.controls.Named("page_2_txt_9").text = "x";
  EXPECT_TRUE(w.Valid());
}

TEST(Validation, RequiredListNeedsAChosenItem) {
  Window w;
  w.Show(kStepPages, 2);
  // Fills the page's other required field, so that the list alone decides the result.
  w.controls.Named("page_2_txt_9").text = "x";
  w.controls.Add(
      {.kind = ControlKind::ListBox, .name = "page_2_lst_4", .container = "frmPages(2)"});
  // For a list "1" does not mean optional as it does for a text field: with nothing selected the
  // page is refused.
  w.controls.Add({.name = "page_2_lst_4_optional", .container = "frmPages(2)", .text = "1"});
  EXPECT_FALSE(w.Valid());
  w.controls.Named("page_2_lst_4").selected_count = 1;
  EXPECT_TRUE(w.Valid());
}

}  // namespace
}  // namespace register_wizard
