// The picture step of applying a language: the title pictures, the faces of the navigation
// buttons and their places; and the hover faces.
#include "register/main_form.h"
#include "register/picture_store.h"
#include "register/settings_document.h"

namespace register_wizard {

namespace xml = platform::xml;

// Hands out the picture one button row shows, normal or hover. A null slot is filled with the
// empty picture in ButtonPictures itself, so the result is never left at the slot's null.
forms::PicturePtr MainForm::Face(ButtonRow row, bool hover) {
  ButtonFaces& faces = ButtonPictures[static_cast<int>(row)];
  forms::PicturePtr& face = hover ? faces.hover : faces.normal;
  if (!face) face = forms::EmptyPicture();
  return face;
}

void MainForm::SetFace(forms::Control& button, ButtonRow row, bool hover) {
  button.SetPicture(Face(row, hover));
}

// Puts the normal faces back on the eight buttons, undoing hover faces. The pictures come from
// ButtonPictures, so a language applied earlier stays in effect.
void MainForm::RestoreMainFaces() {
  const std::pair<const char*, ButtonRow> order[] = {
      {"cmdCancel", ButtonRow::Cancel}, {"cmdNext", ButtonRow::Next},
      {"cmdPrev", ButtonRow::Prev},     {"cmdSubmit", ButtonRow::Submit},
      {"cmdOk", ButtonRow::Ok},         {"cmdFinish", ButtonRow::Finish},
      {"cmdRetry", ButtonRow::Retry},   {"cmdExit", ButtonRow::Exit}};
  for (auto [name, row] : order) SetFace(Get(name), row, false);
}

namespace {

// Loads one face of a row from the attribute; a missing attribute or store entry keeps it.
void LoadFace(const WizardState& state, xml::Node element, const char* attribute,
              forms::PicturePtr& face) {
  auto name = element.Attribute(attribute);
  if (!name) return;
  if (auto picture = LoadLanguagePicture(state, *name)) face = *picture;
}

}  // namespace

void MainForm::ApplyPictures() {
  xml::Node title = state_.LanguageDoc.SelectOne("//welcomepic");
  // The loaded pictures stay in members, so a language that lacks one keeps the picture of the
  // language before it.
  if (auto src = title.Attribute("src"))
    if (auto picture = LoadLanguagePicture(state_, *src)) WelcomeTitlePicture = *picture;
  if (auto src2 = title.Attribute("src2"))
    if (auto picture = LoadLanguagePicture(state_, *src2)) PageTitlePicture = *picture;
  forms::Control& welcome_title = Get("imgWelcomeTitle");
  // Two levels are tested: no value at all leaves the control as it is, while a value holding a
  // null picture shows the empty one.
  if (WelcomeTitlePicture)
    welcome_title.SetPicture(*WelcomeTitlePicture ? *WelcomeTitlePicture : forms::EmptyPicture());
  if (auto x = title.Attribute("x"))
    if (auto v = ToTwips(*x)) welcome_title.SetLeft(*v);
  if (auto y = title.Attribute("y"))
    if (auto v = ToTwips(*y)) welcome_title.SetTop(*v);

  const std::tuple<const char*, ButtonRow, const char*> buttons[] = {
      {"//cancel", ButtonRow::Cancel, "cmdCancel"}, {"//prev", ButtonRow::Prev, "cmdPrev"},
      {"//next", ButtonRow::Next, "cmdNext"},       {"//ok", ButtonRow::Ok, "cmdOk"},
      {"//submit", ButtonRow::Submit, "cmdSubmit"}, {"//finish", ButtonRow::Finish, "cmdFinish"},
      {"//retry", ButtonRow::Retry, "cmdRetry"},    {"//exit", ButtonRow::Exit, "cmdExit"}};
  for (auto [path, row, button] : buttons) {
    xml::Node element = state_.LanguageDoc.SelectOne(path);
    // A reference, because LoadFace must write into the shared table before SetFace reads the same
    // row from it.
    ButtonFaces& faces = ButtonPictures[static_cast<int>(row)];
    LoadFace(state_, element, "src", faces.normal);
    LoadFace(state_, element, "srcover", faces.hover);
    SetFace(Get(button), row, false);
  }

  // Three slots the width of Cancel with four equal gaps; Cancel left, the rest right.
  const float W = form_.outer_width(), H = form_.outer_height();
  const float c = Get("cmdCancel").width();
  // With W 9000 and c 1200 the gap is (9000 - 3600) / 4 = 1350, which puts Cancel at 1350 and the
  // right slot at 9000 - 1350 - 1200 = 6450.
  ButtonGap = (W - 3 * c) / 4;
  for (const char* name : {"cmdCancel", "cmdSubmit", "cmdPrev", "cmdNext", "cmdFinish"})
    Get(name).SetTop(H - 1000);
  // These three share the right slot here, so showing two of them side by side needs one of them
  // moved.
  for (const char* name : {"cmdSubmit", "cmdNext", "cmdPrev"}) Get(name).SetLeft(W - ButtonGap - c);
  Get("cmdCancel").SetLeft(ButtonGap);
  Get("cmdFinish").SetLeft(W - ButtonGap - c);
}

}  // namespace register_wizard
