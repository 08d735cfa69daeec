// Showing one screen at a time: every page is a frame the size of the window; the background,
// the title picture and the navigation buttons move into the frame shown.
#include <string>

#include "register/main_form.h"
#include "register/settings_document.h"

namespace register_wizard {

using forms::Control;

// Frames with "frm_page" in their name are the option groups from Render_RadioBox. They stay
// visible inside their hidden page; if they were hidden too, showing the page again would not
// bring its options back.
void MainForm::HideAllFrames() {
  for (Control* c : form_.controls())
    if (c->kind() == forms::Kind::Frame && c->name().find("frm_page") == std::string::npos)
      c->SetVisible(false);
}

// Moves the shared background and buttons into `frame`, or out of any frame for nullptr, and then
// places the buttons. The layout reads which buttons are visible, so callers must set that first.
void MainForm::SetContainer(Control* frame) {
  Control& back = Get("imgBack");
  back.SetContainer(frame);
  back.SendToBack();
  for (const char* name : {"cmdPrev", "cmdNext", "cmdSubmit", "cmdCancel"}) {
    Get(name).SetContainer(frame);
    Get(name).BringToFront();
  }
  Control &cancel = Get("cmdCancel"), &prev = Get("cmdPrev"), &next = Get("cmdNext"),
          &submit = Get("cmdSubmit");
  const float G = ButtonGap, w = cancel.width();
  // With gap 100 and width 1000 the three slots start at 100, 1200 and 2300. Next keeps the third
  // slot when Prev is hidden, and Submit takes it when Next is hidden. If all are visible, nothing
  // moves.
  if (!prev.visible()) {
    cancel.SetLeft(G);
    next.SetLeft(3 * G + 2 * w);
  } else if (!next.visible()) {
    cancel.SetLeft(G);
    prev.SetLeft(cancel.left() + w + G);
    submit.SetLeft(prev.left() + w + G);
  } else if (!submit.visible()) {
    cancel.SetLeft(G);
    prev.SetLeft(cancel.left() + w + G);
    next.SetLeft(prev.left() + w + G);
  }
}

namespace {

// Run at each showing, so the frame follows the window's present size.
void SizeToWindow(Control& frame, const forms::Form& form) {
  frame.SetTop(0);
  frame.SetHeight(form.outer_height());
  frame.SetLeft(0);
  frame.SetWidth(form.outer_width());
}

void BackInto(Control& back, Control& frame) {
  back.SetContainer(&frame);
  // The background has to lie behind everything else in its new frame, or it would cover the
  // page's controls.
  back.SendToBack();
  back.SetTop(0);
  back.SetLeft(0);
}

}  // namespace

namespace {

// Must come after BackInto where both are used, so that the title ends up above the background. A
// picture that failed to decode is treated like one never loaded.
void TitleInto(Control& title, Control& frame, const std::optional<forms::PicturePtr>& picture) {
  // A title never loaded shows nothing.
  title.SetPicture(picture && *picture ? *picture : forms::EmptyPicture());
  title.SetContainer(&frame);
  title.BringToFront();
}

}  // namespace

void MainForm::DisplayWelcomePage() {
  HideAllFrames();
  Control& frame = Get("frmWelcome");
  SizeToWindow(frame, form_);
  Get("cmdPrev").SetVisible(true);
  // With one questionnaire page the welcome page still leads to the user-information page
  // with Next, as with every other count.
  Get("cmdNext").SetVisible(true);
  Get("cmdSubmit").SetVisible(false);
  // Comes after the three visibility calls above, because the button places depend on them.
  SetContainer(&frame);
  BackInto(Get("imgBack"), frame);
  TitleInto(Get("imgWelcomeTitle"), frame, WelcomeTitlePicture);
  frame.SetVisible(true);
}

// Shows page PageIndex, from 0 to PageCount. It leaves button visibility alone, so the click
// handlers must set Prev, Next and Submit before calling it.
void MainForm::DisplayPage() {
  HideAllFrames();
  Control& frame = Get("frmPages", state_.PageIndex);
  SetContainer(&frame);
  BackInto(Get("imgBack"), frame);
  TitleInto(Get("imgWelcomeTitle"), frame, PageTitlePicture);
  frame.SetVisible(true);
}

void MainForm::DisplayMethodChoosePage() {
  HideAllFrames();
  Control& ok = Get("cmdOk");
  ok.SetVisible(true);
  ok.SetEnabled(true);
  Control& frame = Get("frmMethod");
  SizeToWindow(frame, form_);
  BackInto(Get("imgBack"), frame);
  TitleInto(Get("imgWelcomeTitle"), frame, PageTitlePicture);
  // Reads the frame's size, so it must follow SizeToWindow. A frame 9000 wide and a button 1500
  // wide give a left of 7200.
  ok.SetLeft(frame.width() - ok.width() - 300);
  ok.SetTop(frame.height() - ok.height() - 700);
  frame.SetVisible(true);
  // Only Cancel is brought along; the other navigation buttons stay in the hidden page frame and
  // so are not seen here.
  Get("cmdCancel").SetContainer(&frame);
  Get("cmdCancel").BringToFront();
}

namespace {

// Shared by both thank-you pages. Finish is raised after the title so that the title cannot cover
// it, and the frame is shown last, once it is filled.
void ShowThanks(MainForm& main, Control& frame, forms::Form& form) {
  main.HideAllFrames();
  SizeToWindow(frame, form);
  BackInto(main.Get("imgBack"), frame);
  Control& finish = main.Get("cmdFinish");
  finish.SetLeft(frame.width() - finish.width() - 300);
  finish.SetTop(frame.height() - finish.height() - 700);
  finish.SetContainer(&frame);
  Control& title = main.Get("imgWelcomeTitle");
  title.SetPicture(main.PageTitlePicture && *main.PageTitlePicture ? *main.PageTitlePicture
                                                                   : forms::EmptyPicture());
  title.SetContainer(&frame);
  title.BringToFront();
  finish.BringToFront();
  frame.SetVisible(true);
}

}  // namespace

void MainForm::DisplayThanksPrint() {
  ShowThanks(*this, Get("frmThanksPrint"), form_);
}

void MainForm::DisplayThanksOnline() {
  ShowThanks(*this, Get("frmThanksOnline"), form_);
}

void MainForm::DisplayErrorOnline() {
  Control& frame = Get("frmError");
  // cmdRetry_Click disables this frame, so it has to be enabled again each time the error is
  // shown.
  frame.SetEnabled(true);
  HideAllFrames();
  frame.SetVisible(true);
  SizeToWindow(frame, form_);
  BackInto(Get("imgBack"), frame);
  TitleInto(Get("imgWelcomeTitle"), frame, PageTitlePicture);
  // State 2 (no reply) shows the first text, state 1 (refused) the second.
  const bool refused = state_.SubmitState == kSubmitRefused;
  Get("lblError", 1).SetVisible(!refused);
  Get("lblError", 2).SetVisible(refused);
  Control &cancel = Get("cmdCancel"), &exit = Get("cmdExit"), &retry = Get("cmdRetry");
  cancel.SetContainer(&frame);
  cancel.BringToFront();
  // Exit and Retry are lined up from Cancel, which keeps its place. With Cancel at 100, widths of
  // 1000 and a gap of 100, Exit goes to 1200 and Retry to 2300.
  exit.SetTop(cancel.top());
  exit.SetLeft(cancel.left() + cancel.width() + ButtonGap);
  exit.BringToFront();
  retry.SetTop(exit.top());
  retry.SetLeft(exit.left() + exit.width() + ButtonGap);
  retry.BringToFront();
}

// Clears what LoadPageSetting built, so that another language starts with fresh pages. Names are
// gathered first because removing controls while walking the form's list would disturb the walk.
void MainForm::RemoveAllObject() {
  std::vector<std::string> names;
  for (Control* c : form_.controls())
    if (c->run_time() && c->index() < 0) names.push_back(c->name());
  for (const auto& name : names) {
    // Looked up again by name, since an earlier removal may have taken this control with it. One
    // that the form refuses to remove is hidden instead.
    Control* c = form_.Find(name);
    if (c && !form_.Remove(c)) c->SetVisible(false);
  }
  for (Control* member : form_.Members("page_spe_cmb_Answer"))
    if (member->index() > 0) form_.Remove(member);
  // The indexes now point to removed members, so the map must be emptied with them.
  answer_combos_.clear();
}

// An empty `errorMSG` means the text in `state_.ErrorMessage`, which is how the handlers report a
// failed isDataValid. `okOnly` and `isCanceled` are to be set before the call where they matter.
void MainForm::DisplayWrongData(const std::string& errorMSG, bool bLock) {
  std::string message = errorMSG.empty() ? state_.ErrorMessage : errorMSG;
  forms::Form& dialog = *dlg_error_;
  Control* label = dialog.Find("lblError");
  label->SetAutoSize(true);
  label->SetText(LineBreaks(message));
  // The label sizes itself, so its width is right only after the text is set. A dialog 4000 wide
  // with a label of 3000 gives a left of 500.
  label->SetLeft((dialog.outer_width() - label->width()) / 2);
  dialog.top = (form_.outer_height() - dialog.outer_height()) / 2 + form_.top;
  dialog.left = (form_.outer_width() - dialog.outer_width()) / 2 + form_.left;
  // The main form is disabled in the non-modal case too, and this method does not enable it again.
  form_.enabled = false;
  if (bLock)
    desktop_.ShowModal(dialog);
  else
    desktop_.Show(dialog);
}

void MainForm::DisplayCancelPage() {
  forms::Form& dialog = *dlg_cancel_;
  dialog.top = (form_.outer_height() - dialog.outer_height()) / 2 + form_.top;
  dialog.left = (form_.outer_width() - dialog.outer_width()) / 2 + form_.left;
  desktop_.ShowModal(dialog);
}

}  // namespace register_wizard
