// dlgError, the wizard's one message window: a text, OK, and Cancel when the caller asks for it.
#include "register/main_form.h"
#include "register/picture_store.h"

namespace register_wizard {

namespace xml = platform::xml;
using forms::Control;
using forms::Kind;

// Builds the dialog once and wires its buttons. Both give input back to the main window and hide
// the dialog without destroying it; the answer is left in isCanceled for the caller to read.
void MainForm::DesignErrorDialog() {
  dlg_error_ = std::make_unique<forms::Form>("dlgError");
  forms::Form& d = *dlg_error_;
  d.caption = "Attention";
  d.SetClientSize(4875, 1800);
  Control* label = d.Create(Kind::Label, "lblError");
  label->transparent = true;
  label->SetAutoSize(true);
  label->SetLeft(1320);
  label->SetTop(120);
  Control* quit = d.Create(Kind::Image, "cmdQuit");
  quit->SetLeft(3000);
  quit->SetTop(1200);
  quit->SetWidth(1095);
  quit->SetHeight(255);
  Control* cancel = d.Create(Kind::Image, "cmdCancel");
  cancel->SetLeft(1200);
  cancel->SetTop(1200);
  cancel->SetWidth(1215);
  cancel->SetHeight(255);
  d.EndDesign();

  quit->on_click = [this] {
    // Puts back the default, so the next message shows OK alone unless its caller clears the flag
    // first.
    okOnly = true;
    isCanceled = false;
    form_.enabled = true;
    desktop_.Hide(*dlg_error_);
  };
  cancel->on_click = [this] {
    isCanceled = true;
    form_.enabled = true;
    desktop_.Hide(*dlg_error_);
  };
  quit->on_mouse_move = [this, quit] { SetFace(*quit, ButtonRow::DialogOk, true); };
  cancel->on_mouse_move = [this, cancel] { SetFace(*cancel, ButtonRow::Cancel, true); };
  // Runs when the pointer is over the dialog's own surface, and so off both buttons.
  d.on_mouse_move = [this, quit, cancel] {
    SetFace(*cancel, ButtonRow::Cancel, false);
    SetFace(*quit, ButtonRow::DialogOk, false);
  };
  d.on_activate = [this] { ActivateErrorDialog(); };
  // The close box unloads the dialog; the next use starts from its design again, where OK is
  // visible. The flags are the caller's and stay.
  d.on_unload = [this, quit] {
    // Without this the main window would stay disabled after the close box, with no dialog left to
    // enable it.
    form_.enabled = true;
    quit->SetVisible(true);
  };
}

namespace {

// The two faces load independently. A missing attribute or a picture that does not load keeps the
// face already in the row.
void LoadRow(const WizardState& state, const char* path, ButtonFaces& faces) {
  xml::Node element = state.LanguageDoc.SelectOne(path);
  if (auto src = element.Attribute("src"))
    if (auto picture = LoadLanguagePicture(state, *src)) faces.normal = *picture;
  if (auto over = element.Attribute("srcover"))
    if (auto picture = LoadLanguagePicture(state, *over)) faces.hover = *picture;
}

}  // namespace

// Colours, pictures and layout are set again at every activation, so the dialog follows the
// current language and the current value of okOnly.
void MainForm::ActivateErrorDialog() {
  forms::Form& d = *dlg_error_;
  d.back_color = static_cast<forms::Color>(state_.DefaultBackColor);
  d.Find("lblError")->fore_color = static_cast<forms::Color>(state_.DefaultForeColor);
  Control& quit = *d.Find("cmdQuit");
  Control& cancel = *d.Find("cmdCancel");
  LoadRow(state_, "//ok", ButtonPictures[static_cast<int>(ButtonRow::DialogOk)]);
  SetFace(quit, ButtonRow::DialogOk, false);
  LoadRow(state_, "//cancel", ButtonPictures[static_cast<int>(ButtonRow::Cancel)]);
  SetFace(cancel, ButtonRow::Cancel, false);
  const float W = d.outer_width(), H = d.outer_height();
  // Read after SetFace, so the layout uses the size the button has with its picture on.
  const float w = quit.width(), h = quit.height();
  float gap;
  // The gap is the free width shared out evenly, with w standing for both buttons. With W 5000 and
  // w 1000, OK alone gets a gap of 2000 and sits centred at 2000; with both shown the gap is 1000,
  // placing Cancel at 1000 and OK at 3000.
  if (okOnly) {
    gap = (W - w) / 2;
    cancel.SetVisible(false);
  } else {
    gap = (W - 2 * w) / 3;
    cancel.SetVisible(true);
  }
  quit.SetLeft(W - w - gap);
  quit.SetTop(H - h - 500);
  cancel.SetLeft(gap);
  cancel.SetTop(quit.top());
}

}  // namespace register_wizard
