// The design of the wizard's three windows, start-up, the first screen's lists and the control
// view over the main window.
#include "register/main_form.h"

#include <cstdio>

#include "register/region.h"
#include "register/start_up.h"
#include "register/text_case.h"

namespace register_wizard {

using forms::Control;
using forms::Kind;

// ---------------------------------------------------------------------------------------------
// Design
// ---------------------------------------------------------------------------------------------

namespace {

// One row of the table DesignMain walks. The label is placed at top and the input 30 twips higher.
struct FixedField {
  Kind kind;
  const char* label;  // nullptr for the combo boxes, which share the label of their text box
  const char* input;
  float top;
};

// The user-information fields as designed, before config.xml places them, in their focus order
// (Tab goes through the inputs in the order of their making).
constexpr FixedField kFixedFields[] = {
    {Kind::TextBox, "lblFirstName", "txtFirstName", 1200},
    {Kind::TextBox, "lblLastName", "txtLastName", 1560},
    {Kind::TextBox, "lblAddress1", "txtAddress1", 1920},
    {Kind::TextBox, "lblAddress2", "txtAddress2", 2280},
    {Kind::TextBox, "lblCity", "txtCity", 2640},
    {Kind::ComboBox, nullptr, "cmbCity", 2640},
    {Kind::TextBox, "lblState", "txtState", 3000},
    {Kind::ComboBox, nullptr, "cmbState", 3000},
    {Kind::TextBox, "lblZip", "txtZip", 3360},
    {Kind::TextBox, "lblPhone", "txtPhone", 3720},
    {Kind::TextBox, "lblEmail", "txtEmail", 4080},
    {Kind::TextBox, "lblLogin", "txtLogin", 4440},
    {Kind::TextBox, "lblCountry", "txtCountry", 4800},
};

// Creates a control and places it relative to its container, or to the window when that is
// nullptr. The default index of -1 makes a single control; 0 and up make a member of a control
// array.
Control* Make(forms::Form& form, Kind kind, std::string_view name, Control* in, float left,
              float top, float width, float height, int index = -1) {
  Control* c = form.Create(kind, name, in, index);
  c->SetLeft(left);
  c->SetTop(top);
  c->SetWidth(width);
  c->SetHeight(height);
  return c;
}

// Frames fill the whole client area and start hidden, so they lie on top of one another and only a
// frame that is explicitly shown covers the first screen.
Control* MakeFrame(forms::Form& form, std::string_view name, int index = -1) {
  Control* frame = Make(form, Kind::Frame, name, nullptr, 0, 0, 9765, 6885, index);
  frame->border = false;
  frame->SetVisible(false);
  return frame;
}

Control* MakeLabel(forms::Form& form, std::string_view name, Control* in, float left, float top,
                   float width, float height, int index = -1) {
  Control* label = Make(form, Kind::Label, name, in, left, top, width, height, index);
  label->transparent = true;
  return label;
}

}  // namespace

// Empty options get their platform defaults here, so the rest of the class can call them without a
// test. The handlers set by the design steps capture this, so the object has to stay at its
// address. Both dialogs exist once the constructor is done, which LoadGlobalSetting relies on when
// it writes the reminder's caption.
MainForm::MainForm(forms::Desktop& desktop, Options options)
    : desktop_(desktop), options_(std::move(options)) {
  if (!options_.today) options_.today = [] { return Today(); };
  if (!options_.choose_printer)
    options_.choose_printer = [] { return platform::print::ChoosePrinter(); };
  DesignMain();
  DesignErrorDialog();
  DesignCancelDialog();
}

MainForm::~MainForm() = default;

// A missing name ends the program, so this is for controls sure to exist. Array members need their
// index: "lblError" is reached with 1 or 2.
forms::Control& MainForm::Get(std::string_view name, int index) {
  Control* c = form_.Find(name, index);
  if (!c) {
    std::fprintf(stderr, "register: no control %.*s\n", static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return *c;
}

void MainForm::DesignMain() {
  forms::Form& f = form_;
  f.caption = "Pelmora Product Register";
  f.SetClientSize(9765, 6885);
  f.back_color = forms::kSystemWindow;
  Control* back = Make(f, Kind::Image, "imgBack", nullptr, 0, 0, 9765, 6885);
  back->stretch = true;
  // The zero width and height are placeholders, as automatic sizing fits the label to its text.
  Control* language = MakeLabel(f, "lblLanguage", nullptr, 840, 2400, 0, 0);
  language->SetAutoSize(true);
  language->SetText("Please choose your region and language");
  Make(f, Kind::ComboBox, "cmbCountry", nullptr, 4560, 2370, 2655, 315)->list_only = true;
  Make(f, Kind::ComboBox, "cmbLanguage", nullptr, 4560, 2880, 2655, 315)->list_only = true;
  Make(f, Kind::Image, "imgWelcomeTitle", nullptr, 0, 0, 0, 0)->SetVisible(false);
  for (const char* name : {"cmdCancel", "cmdPrev", "cmdNext", "cmdSubmit"})
    Make(f, Kind::Image, name, nullptr, 0, 0, 2055, 345);
  Get("cmdPrev").SetVisible(false);
  Get("cmdSubmit").SetVisible(false);

  // The upper bound is included, so there are kMaxPages + 1 frames. Frame 0 takes the fixed
  // user-information fields below.
  for (int i = 0; i <= kMaxPages; ++i) MakeFrame(f, "frmPages", i);
  MakeFrame(f, "frmWelcome");
  Control* method = MakeFrame(f, "frmMethod");
  Control* error = MakeFrame(f, "frmError");
  Control* thanks_print = MakeFrame(f, "frmThanksPrint");
  Control* thanks_online = MakeFrame(f, "frmThanksOnline");

  Control* info = f.Find("frmPages", 0);
  // A combo box shares its row with the text box before it: txtCity and cmbCity both land at left
  // 3000, top 2610 (2640 - 30). Both start hidden, which keeps them from covering each other. The
  // one input visible from the start is txtCountry, though its label is hidden like the others.
  for (const FixedField& field : kFixedFields) {
    if (field.label) MakeLabel(f, field.label, info, 600, field.top, 2200, 255)->SetVisible(false);
    Control* input = Make(f, field.kind, field.input, info, 3000, field.top - 30, 3000,
                          field.kind == Kind::ComboBox ? 315 : 285);
    input->SetVisible(std::string_view(field.input) == "txtCountry");
  }
  Control* city = f.Find("cmbCity");
  Control* state = f.Find("cmbState");
  state->list_only = true;

  Control* online = Make(f, Kind::OptionButton, "optOnline", method, 1200, 3000, 4000, 300);
  online->SetValue(1);
  Make(f, Kind::OptionButton, "optPrint", method, 1200, 3400, 4000, 300);
  MakeLabel(f, "lblMethod", method, 1200, 1200, 7000, 900);
  MakeLabel(f, "lblLegal", method, 1200, 4000, 7000, 900);
  Make(f, Kind::Image, "cmdOk", method, 7000, 5500, 2055, 345);

  // Two labels share one spot on the error frame. LoadGlobalSetting gives member 1 the text for
  // not being online and member 2 the text for a refusal.
  MakeLabel(f, "lblError", error, 1200, 1800, 7000, 1500, 1);
  MakeLabel(f, "lblError", error, 1200, 1800, 7000, 1500, 2);
  Make(f, Kind::Image, "cmdExit", error, 0, 0, 2055, 345);
  Make(f, Kind::Image, "cmdRetry", error, 0, 0, 2055, 345);

  MakeLabel(f, "lblThanksPrint", thanks_print, 1200, 1800, 7000, 1500);
  Make(f, Kind::Image, "cmdFinish", thanks_print, 0, 0, 2055, 345);
  MakeLabel(f, "lblThanksOnline", thanks_online, 1200, 1800, 7000, 1500);
  Make(f, Kind::TextBox, "Text1", thanks_online, 600, 3600, 8400, 285)->SetVisible(false);

  // Member 0 sets up the control array for the answer combo boxes and stays hidden; answer_combos_
  // finds members of this array by the object name in their tag.
  Control* answer = Make(f, Kind::ComboBox, "page_spe_cmb_Answer", nullptr, 0, 0, 2000, 315, 0);
  answer->list_only = true;
  answer->SetVisible(false);
  f.EndDesign();

  // Events.
  Get("cmdNext").on_click = [this] { cmdNext_Click(); };
  Get("cmdPrev").on_click = [this] { cmdPrev_Click(); };
  Get("cmdSubmit").on_click = [this] { cmdSubmit_Click(); };
  Get("cmdCancel").on_click = [this] { cmdCancel_Click(); };
  Get("cmdExit").on_click = [this] { cmdExit_Click(); };
  Get("cmdRetry").on_click = [this] { cmdRetry_Click(); };
  Get("cmdFinish").on_click = [this] { cmdFinish_Click(); };
  Get("cmdOk").on_click = [this] { cmdOk_Click(); };
  const std::pair<const char*, ButtonRow> hover[] = {
      {"cmdCancel", ButtonRow::Cancel}, {"cmdExit", ButtonRow::Exit},
      {"cmdFinish", ButtonRow::Finish}, {"cmdNext", ButtonRow::Next},
      {"cmdOk", ButtonRow::Ok},         {"cmdPrev", ButtonRow::Prev},
      {"cmdRetry", ButtonRow::Retry},   {"cmdSubmit", ButtonRow::Submit}};
  // The handlers run long after this loop has ended, so they hold the button's pointer and its row
  // by value rather than by reference.
  for (auto [name, row] : hover) {
    Control* button = &Get(name);
    button->on_mouse_move = [this, button, row = row] { SetFace(*button, row, true); };
  }
  // Movement over the background means the pointer has left the buttons, so their hover faces are
  // taken back here.
  back->on_mouse_move = [this] { RestoreMainFaces(); };
  Get("cmbCountry").on_click = [this] { CountryChosen(); };
  // The selection goes into screen_ only when it comes from the user; while the lists are being
  // filled, screen_ is the source and must not be overwritten.
  Get("cmbLanguage").on_click = [this] {
    if (!mirroring_) screen_.cmbLanguage.selected = Get("cmbLanguage").list_index();
  };
  city->on_change = [this] {
    // The view is made anew for each change, since a kept one would still number the controls as
    // they were when it was made.
    FormControls controls(form_);
    CityOrStateChanged(controls, "cmbCity");
  };
  state->on_change = [this] {
    FormControls controls(form_);
    CityOrStateChanged(controls, "cmbState");
  };
}

// Copies the first screen's lists into the window.
void MainForm::ShowFirstScreen() {
  // Filling the lists can raise their click events. With the flag set, CountryChosen returns at
  // once instead of choosing again and calling back into this method.
  mirroring_ = true;
  auto fill = [](Control& combo, const ListChoice& choice) {
    // An unchanged list is left alone. A changed one is filled before the selection is set,
    // because the index counts within the new entries.
    if (combo.items() != choice.entries) {
      combo.ClearItems();
      for (const auto& entry : choice.entries) combo.AddItem(entry);
    }
    if (combo.list_index() != choice.selected) combo.SetListIndex(choice.selected);
    combo.SetEnabled(choice.enabled);
  };
  fill(Get("cmbCountry"), screen_.cmbCountry);
  fill(Get("cmbLanguage"), screen_.cmbLanguage);
  Get("txtCountry").SetText(screen_.txtCountry);
  Get("txtCountry").SetEnabled(screen_.txtCountryEnabled);
  mirroring_ = false;
}

// The choice is applied to screen_ first and the whole first screen is then copied back, so
// whatever ChooseCountry changes in the lists or the country field shows up in the window.
void MainForm::CountryChosen() {
  if (mirroring_) return;
  ChooseCountry(state_, screen_, Get("cmbCountry").list_index());
  ShowFirstScreen();
}

void MainForm::End() {
  desktop_.End();
}

// Start-up ends in one of three ways: an error goes back to the caller, missing settings leave a
// message on show, and otherwise the language is applied to the window.
platform::Status MainForm::Load() {
  okOnly = true;
  auto outcome = StartUp(state_, screen_, options_.program_folder, options_.argument_text);
  if (!outcome) return platform::Error{outcome.error()};
  ShowFirstScreen();
  if (*outcome == StartUpOutcome::NoSettings) {
    std::fprintf(stderr, "register: %s\n", state_.ErrorMessage.c_str());
    // This path returns Ok so that the caller goes on to run the desktop, where the message can be
    // seen; an error would end the program before that.
    DisplayWrongData("", true);
    return platform::Ok();
  }
  // Has to come before the background is sized below, as it may change the window's outer width
  // and height, which the picture takes over.
  LoadGlobalSetting();
  SetContainer(nullptr);
  Control& back = Get("imgBack");
  back.SetLeft(0);
  back.SetTop(0);
  back.SetWidth(form_.outer_width());
  back.SetHeight(form_.outer_height());
  back.SetVisible(true);
  Get("lblLanguage").fore_color = static_cast<forms::Color>(state_.DefaultForeColor);
  return platform::Ok();
}

}  // namespace register_wizard
