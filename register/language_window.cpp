// Applying the chosen language element to the window: the window settings, the labels of the
// method, error and thanks pages, then the fixed fields and the pictures. Every step stands
// alone; one whose value is missing or does not convert leaves its target as it was.
#include "register/main_form.h"
#include "register/picture_store.h"
#include "register/settings_document.h"

namespace register_wizard {

namespace {

void ApplyText(forms::Control& label, const TextElement& element) {
  if (element.Top) label.SetTop(*element.Top);
  if (element.Left) label.SetLeft(*element.Left);
  if (element.Height) label.SetHeight(*element.Height);
  if (element.Width) label.SetWidth(*element.Width);
  if (element.ForeColor) label.fore_color = static_cast<forms::Color>(*element.ForeColor);
  if (element.Caption) label.SetText(*element.Caption);
}

void ApplyOption(forms::Control& option, const OptionElement& element) {
  ApplyText(option, element);
  if (element.BackColor) option.back_color = static_cast<forms::Color>(*element.BackColor);
}

}  // namespace

void MainForm::LoadGlobalSetting() {
  LanguageSettings s = ApplyLanguageSettings(state_);
  if (s.Width) form_.SetOuterWidth(*s.Width);
  if (s.Height) form_.SetOuterHeight(*s.Height);
  if (s.Title) {
    form_.caption = *s.Title;
    dlg_cancel_->caption = *s.Title;
  }
  if (auto back = LoadLanguagePicture(state_, "back")) Get("imgBack").SetPicture(*back);
  if (s.SelectLanguageCaption) Get("lblLanguage").SetText(*s.SelectLanguageCaption);
  ApplyText(Get("lblMethod"), s.lblMethod);
  ApplyText(Get("lblLegal"), s.lblLegal);
  ApplyOption(Get("optOnline"), s.optOnline);
  ApplyOption(Get("optPrint"), s.optPrint);
  ApplyText(Get("lblError", 1), s.lblErrorNotOnline);
  ApplyText(Get("lblError", 2), s.lblErrorRefused);
  ApplyText(Get("lblThanksPrint"), s.lblThanksPrint);
  ApplyText(Get("lblThanksOnline"), s.lblThanksOnline);
  ApplyFixedFields();
  ApplyPictures();
}

}  // namespace register_wizard
