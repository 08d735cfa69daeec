// The navigation buttons: the wizard's steps and pages, the checks before moving on, the age
// prompt, and the end of the program.
#include <cstdio>

#include "register/main_form.h"
#include "register/region.h"
#include "register/start_up.h"

namespace register_wizard {

bool MainForm::isDataValid() {
  FormControls controls(form_);
  // The namespace must be written out: inside the class the plain name finds this member, which
  // takes no arguments.
  return register_wizard::isDataValid(state_, controls, options_.today());
}

void MainForm::cmdNext_Click() {
  Get("imgWelcomeTitle").SetVisible(true);
  switch (state_.WizardStep) {
    case kStepRegion: {
      if (Get("cmbCountry").text().empty()) {
        DisplayWrongData(state_.ErrorRegionText, true);
        return;
      }
      if (Get("cmbLanguage").text().empty()) {
        DisplayWrongData(state_.ErrorLanguageText, true);
        return;
      }
      // Not undone if loading fails, because the program ends in that case.
      state_.WizardStep = kStepWelcome;
      // Set before loading, as both LoadLanguage and the picture lookup work from the state's
      // language.
      state_.LanguageName = Get("cmbLanguage").text();
      if (auto loaded = LoadLanguage(state_); !loaded) {
        std::fprintf(stderr, "register: %s\n", loaded.error().c_str());
        End();
        return;
      }
      LoadGlobalSetting();
      // Needs PageCount and the page texts in `state_`, and must precede LoadAgeLimit, which is
      // handed the form's controls.
      LoadPageSetting();
      FormControls controls(form_);
      LoadAgeLimit(state_, controls);
      DisplayWelcomePage();
      return;
    }
    case kStepWelcome: {
      bool go_on = isDataValid();
      if (!go_on) {
        // The age prompt is told by the check itself, not by comparing message texts, which
        // another message may equal.
        const bool age_prompt = state_.AgeLimitFailed && state_.AgeOption == "1";
        okOnly = !age_prompt;
        // Assumes a cancel beforehand, so the wizard goes on past the age prompt only if
        // `isCanceled` is cleared while the dialog is open.
        isCanceled = true;
        DisplayWrongData("", true);
        if (desktop_.ended() || !age_prompt || isCanceled) return;
      }
      state_.WizardStep = kStepPages;
      Get("cmdPrev").SetVisible(true);
      state_.PageIndex = 0;
      if (state_.PageCount == 0) {
        // Without questionnaire pages the user-information page is the last one.
        Get("cmdNext").SetVisible(false);
        Get("cmdSubmit").SetVisible(true);
      }
      DisplayPage();
      return;
    }
    default: {
      if (!isDataValid()) {
        DisplayWrongData("", true);
        return;
      }
      // With PageCount 2, the move from page 0 to 1 keeps Next, and the move to 2 swaps it for
      // Submit. As Next is then hidden, the index does not pass PageCount.
      ++state_.PageIndex;
      Get("cmdPrev").SetVisible(true);
      if (state_.PageIndex < state_.PageCount) {
        Get("cmdSubmit").SetVisible(false);
      } else {
        Get("cmdNext").SetVisible(false);
        Get("cmdSubmit").SetVisible(true);
      }
      DisplayPage();
    }
  }
}

void MainForm::cmdPrev_Click() {
  if (state_.WizardStep == kStepPages) {
    if (state_.PageIndex > 0) {
      --state_.PageIndex;
      Get("cmdNext").SetVisible(true);
      Get("cmdSubmit").SetVisible(false);
      DisplayPage();
    } else {
      // Resets the buttons itself, which matters when page 0 was also the last page and showed
      // Submit.
      DisplayWelcomePage();
      state_.WizardStep = kStepWelcome;
    }
  } else if (state_.WizardStep == kStepWelcome) {
    Get("imgWelcomeTitle").SetVisible(false);
    Get("cmdPrev").SetVisible(false);
    HideAllFrames();
    // The shared controls leave the page frame before the built controls are removed. Prev is
    // already hidden, so the layout puts Next in its third slot.
    SetContainer(nullptr);
    RemoveAllObject();
    state_.WizardStep = kStepRegion;
  }
}

void MainForm::cmdSubmit_Click() {
  if (!isDataValid()) {
    DisplayWrongData("", true);
    return;
  }
  Get("cmdSubmit").SetVisible(false);
  if (state_.OnlineOnly) {
    // Stands in for the user's choice, since the method page is skipped and cmdOk_Click is called
    // directly.
    Get("optOnline").SetValue(1);
    cmdOk_Click();
  } else {
    DisplayMethodChoosePage();
  }
}

void MainForm::cmdCancel_Click() {
  // In check mode the user is asked first; otherwise the program ends at once.
  if (state_.CheckMode)
    DisplayCancelPage();
  else
    End();
}

void MainForm::cmdExit_Click() {
  if (state_.OnlineOnly) {
    state_.PageIndex = state_.PageCount;
    // cmdSubmit_Click hid this button, so it must be shown again before DisplayPage lays out the
    // last page.
    Get("cmdSubmit").SetVisible(true);
    DisplayPage();
  } else {
    DisplayMethodChoosePage();
  }
}

void MainForm::cmdRetry_Click() {
  // Blocks further clicks on the error page while the submission is repeated; DisplayErrorOnline
  // lifts this.
  Get("frmError").SetEnabled(false);
  cmdOk_Click();
}

void MainForm::cmdFinish_Click() {
  End();
}

}  // namespace register_wizard
