/*
 * Runs validation and answer collection through FormControls on a real platform form instead of a
 * plain list. The test builds two page frames with fields in them, expects the check to fail while
 * the first name is empty, fills it in, and then collects the answers from the same controls.
 */
#include "register/forms_controls.h"

#include <gtest/gtest.h>

#include "register/submission.h"
#include "register/validation.h"

namespace register_wizard {
namespace {

namespace forms = platform::forms;

TEST(FormControls, ChecksAndCollectsOnARealForm) {
  forms::Form form("MainForm");
  forms::Control* page0 = form.Create(forms::Kind::Frame, "frmPages", nullptr, 0);
  forms::Control* page1 = form.Create(forms::Kind::Frame, "frmPages", nullptr, 1);
  forms::Control* first = form.Create(forms::Kind::TextBox, "txtFirstName", page0);
  // The companion's name differs from txtFirstName in letter case, and with "0" in it the form is
  // rejected while the first name is empty.
  form.Create(forms::Kind::TextBox, "txtFirstname_optional", page0)->SetText("0");
  form.Create(forms::Kind::ComboBox, "page_spe_cmb_Answer", nullptr, 0);
  // The page_1 controls are created after the design has ended, so fields added at run time are
  // covered too.
  form.EndDesign();
  forms::Control* answer = form.Create(forms::Kind::TextBox, "page_1_txt_3", page1);
  answer->SetText("Blue sky");
  forms::Control* box = form.Create(forms::Kind::CheckBox, "page_1_chk_5opt0", page1);
  box->SetText("PC");
  box->SetValue(1);

  WizardState state;
  state.DataErrorText = "data";
  state.WizardStep = kStepPages;
  FormControls controls(form);
  EXPECT_EQ(controls.Container(*controls.Find("TXTFIRSTNAME")), "frmPages(0)");
  EXPECT_FALSE(isDataValid(state, controls, Date{2026, 1, 1}));
  first->SetText("Ann");
  EXPECT_TRUE(isDataValid(state, controls, Date{2026, 1, 1}));

  std::vector<Answer> answers = CollectAnswers(state, controls, Road::Online);
  // The id is the number after the kind in the name: page_1_txt_3 gives 3, page_1_chk_5opt0 gives
  // 5. A ticked box answers with its caption.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].id + "`" + answers[0].value, "3`Blue sky");
  EXPECT_EQ(answers[1].id + "`" + answers[1].value, "5`PC");
}

}  // namespace
}  // namespace register_wizard
