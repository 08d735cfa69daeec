// dlgCancel: put the registration off (remind in N days, tomorrow, or not at all), or go back to
// the wizard. A reminder is the Startup shortcut "Pelmora register.lnk" to the reminder starter.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "register/main_form.h"
#include "register/picture_store.h"
#include "register/reminder.h"
#include "register/settings_document.h"

namespace register_wizard {

namespace xml = platform::xml;
using forms::Control;
using forms::Kind;

// Builds the dialog with its fallback layout and connects its events. It has to run before
// ActivateCancelDialog, ReminderDate or cmdQuitReminder_Click, which all use dlg_cancel_ without a
// test. The handlers hold plain pointers to the two picture buttons, so those controls must live
// as long as the handlers can run.
void MainForm::DesignCancelDialog() {
  dlg_cancel_ = std::make_unique<forms::Form>("dlgCancel");
  forms::Form& d = *dlg_cancel_;
  d.caption.clear();
  d.SetClientSize(6030, 4035);
  auto make = [&](Kind kind, const char* name, float l, float t, float w, float h) {
    Control* c = d.Create(kind, name);
    c->SetLeft(l);
    c->SetTop(t);
    c->SetWidth(w);
    c->SetHeight(h);
    return c;
  };
  Control* text = make(Kind::Label, "lblCancel", 3720, 1200, 480, 195);
  text->transparent = true;
  text->SetAutoSize(true);
  make(Kind::OptionButton, "optLater", 240, 840, 1335, 375);
  make(Kind::TextBox, "txtDays", 1800, 480, 375, 285);
  Control* later = make(Kind::Label, "lblLater", 3000, 480, 75, 195);
  later->transparent = true;
  later->SetAutoSize(true);
  // Tomorrow is the starting choice, in line with ReminderDate, which counts one day unless
  // optLater is chosen.
  make(Kind::OptionButton, "optTomorrow", 0, 0, 1335, 495)->SetValue(1);
  make(Kind::OptionButton, "optCancel", 120, 1680, 1335, 495);
  Control* quit = make(Kind::Image, "cmdQuit", 4320, 2640, 1095, 255);
  Control* cancel = make(Kind::Image, "cmdCancel", 2520, 2640, 1215, 255);
  d.SetTabOrder({"optLater", "optCancel", "txtDays", "lblLater", "lblCancel", "optTomorrow"});
  d.EndDesign();

  quit->on_click = [this] { cmdQuitReminder_Click(); };
  cancel->on_click = [this] { desktop_.Hide(*dlg_cancel_); };
  // A move over a button shows its hover face; a move over the dialog's own surface puts both
  // normal faces back.
  quit->on_mouse_move = [this, quit] { SetFace(*quit, ButtonRow::DialogOk, true); };
  cancel->on_mouse_move = [this, cancel] { SetFace(*cancel, ButtonRow::Cancel, true); };
  d.on_mouse_move = [this, quit, cancel] {
    SetFace(*cancel, ButtonRow::Cancel, false);
    SetFace(*quit, ButtonRow::DialogOk, false);
  };
  d.on_activate = [this] { ActivateCancelDialog(); };
  // The close box unloads the dialog: the next showing starts from the design, "tomorrow".
  d.on_unload = [this] {
    form_.enabled = true;
    dlg_cancel_->Find("optTomorrow")->SetValue(1);
  };
}

namespace {

// Calls the setter only when the attribute is there and converts to a length, so a missing or
// unreadable value leaves the control's present measure.
void Twips(xml::Node element, const char* attribute, auto&& set) {
  if (auto text = element.Attribute(attribute))
    if (auto value = ToTwips(*text)) set(static_cast<float>(*value));
}

// Writes the colour only when ColourOrDefault yields one; otherwise the control keeps the colour
// it has.
void Colour(xml::Node element, const char* attribute, std::int32_t fallback, forms::Color& to) {
  if (auto colour = ColourOrDefault(element, attribute, fallback))
    to = static_cast<forms::Color>(*colour);
}

// The four measures are independent: an element that gives only "x" moves the control sideways and
// leaves its size and top alone.
void Box(xml::Node element, Control& c) {
  Twips(element, "y", [&](float v) { c.SetTop(v); });
  Twips(element, "x", [&](float v) { c.SetLeft(v); });
  Twips(element, "height", [&](float v) { c.SetHeight(v); });
  Twips(element, "width", [&](float v) { c.SetWidth(v); });
}

// Fills the two faces of a row separately, so a language with no "srcover" keeps the hover picture
// loaded before.
void LoadRow(const WizardState& state, const char* path, ButtonFaces& faces) {
  xml::Node element = state.LanguageDoc.SelectOne(path);
  if (auto src = element.Attribute("src"))
    if (auto picture = LoadLanguagePicture(state, *src)) faces.normal = *picture;
  if (auto over = element.Attribute("srcover"))
    if (auto picture = LoadLanguagePicture(state, *over)) faces.hover = *picture;
}

}  // namespace

// Missing elements, attributes or pictures leave what the dialog showed before: the dialog must
// never stop the buyer from leaving.
void MainForm::ActivateCancelDialog() {
  // Dresses the dialog from the language document, falling back on the state's default colours.
  // The order matters: optLater is placed before the controls that line up with it, and the faces
  // are set before the buttons are measured.
  forms::Form& d = *dlg_cancel_;
  const xml::Document& doc = state_.LanguageDoc;
  const std::int32_t fore = state_.DefaultForeColor, back = state_.DefaultBackColor;
  d.back_color = static_cast<forms::Color>(back);

  Control& text = *d.Find("lblCancel");
  xml::Node text_element = doc.SelectOne("//cancelpage/text");
  Box(text_element, text);
  Colour(text_element, "forecolor", fore, text.fore_color);
  if (auto src = text_element.Attribute("src")) text.SetText(LineBreaks(*src));

  Control &later = *d.Find("optLater"), &days = *d.Find("txtDays"),
          &later_label = *d.Find("lblLater");
  xml::Node later_element = doc.SelectOne("//cancelpage/later");
  if (auto src1 = later_element.Attribute("src1")) later.SetText(*src1);
  for (Control* c : {&later, &later_label, &days})
    Colour(later_element, "forecolor", fore, c->fore_color);
  for (Control* c : {&later, &days, &later_label})
    Colour(later_element, "backcolor", back, c->back_color);
  // The day box and the label after it are placed from this option's final box. With the design's
  // left 240 and width 1335, the day box starts at 240 + 1335 + 200 = 1775, and with its width of
  // 375 the label starts at 2350.
  Box(later_element, later);
  days.SetTop(later.top());
  days.SetLeft(later.left() + later.width() + 200);
  days.SetHeight(later.height());
  // When the language gives a number of days, each activation writes it over whatever the box
  // held.
  if (auto n = later_element.Attribute("days")) days.SetText(*n);
  later_label.SetTop(later.top() + 50);
  later_label.SetLeft(days.left() + days.width() + 200);
  if (auto src2 = later_element.Attribute("src2")) later_label.SetText(*src2);

  for (auto [path, name] : {std::pair{"//cancelpage/cancel", "optCancel"},
                            std::pair{"//cancelpage/tomorrow", "optTomorrow"}}) {
    Control& option = *d.Find(name);
    xml::Node element = doc.SelectOne(path);
    if (auto src = element.Attribute("src")) option.SetText(*src);
    Box(element, option);
    Colour(element, "forecolor", fore, option.fore_color);
    Colour(element, "backcolor", back, option.back_color);
  }

  Control &quit = *d.Find("cmdQuit"), &cancel = *d.Find("cmdCancel");
  // The OK button takes its pictures from the "//quit" element but keeps them in the DialogOk row,
  // apart from the main window's Ok row.
  LoadRow(state_, "//quit", ButtonPictures[static_cast<int>(ButtonRow::DialogOk)]);
  SetFace(quit, ButtonRow::DialogOk, false);
  const float W = d.outer_width(), H = d.outer_height();
  const float q = quit.width(), qh = quit.height();
  // Three equal gaps around two buttons, taking the width of cmdQuit for both. With W 6090 and q
  // 1095 the gap is (6090 - 2190) / 3 = 1300, so cmdCancel starts at 1300 and cmdQuit at 6090 -
  // 1095 - 1300 = 3695.
  const float gap = (W - 2 * q) / 3;
  quit.SetLeft((W - q) - gap);
  quit.SetTop(H - qh - 500);
  // This row also serves the main window's cmdCancel, so a picture loaded here is the one that
  // button gets at its next SetFace.
  LoadRow(state_, "//cancel", ButtonPictures[static_cast<int>(ButtonRow::Cancel)]);
  SetFace(cancel, ButtonRow::Cancel, false);
  cancel.SetLeft(gap);
  cancel.SetTop(quit.top());
}

// Counts the chosen number of days on from the present moment. One day is the fallback for the
// tomorrow option and for a day text that is no usable number.
std::time_t MainForm::ReminderDate() const {
  const forms::Form& d = *dlg_cancel_;
  int days = 1;
  if (d.Find("optLater")->value()) {
    // A number as the C locale reads it, rounded half to even; one outside the 16-bit range
    // counts as no number (tomorrow).
    std::string text = Trim(d.Find("txtDays")->text());
    char* end = nullptr;
    double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    // The whole text must be a number: "3 days" stops before the end and counts as tomorrow. The
    // finite test turns away "inf" and "nan", which strtod accepts.
    if (!text.empty() && end && *end == '\0' && std::isfinite(value)) {
      double rounded = std::nearbyint(value);
      // The range is tested before the cast, because converting a double that an int cannot hold
      // is undefined. "2.5" gives 2, "3.5" gives 4, and "40000" stays at one day.
      if (rounded >= -32768 && rounded <= 32767) days = static_cast<int>(rounded);
    }
  }
  std::time_t now = platform::clock::WallTime();
  std::tm local{};
  localtime_r(&now, &local);
  // The day may run past the end of the month, since mktime carries it over: January 30 plus 3 is
  // day 33, which becomes February 2.
  local.tm_mday += days;  // calendar days: the time of day stays across a change of daylight time
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Ends the wizard on each path, with or without a reminder. A failure to write the shortcut is
// only reported on stderr, so it cannot keep the buyer from leaving.
void MainForm::cmdQuitReminder_Click() {
  forms::Form& d = *dlg_cancel_;
  if (d.Find("optCancel")->value()) {
    End();
    return;
  }
  std::string arguments = ReminderArguments(state_, ReminderDate());
  auto startup = platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::Startup);
  // The shortcut stores Windows paths, so the program folder is converted before anything is
  // joined to it.
  auto folder = platform::paths::ToWindowsPath(state_.ProgramFolder);
  if (!startup || !folder) {
    std::fprintf(stderr, "register: the reminder cannot be written: %s\n",
                 startup ? "the program is not under the fake root" : startup.error().c_str());
    End();
    return;
  }
  platform::shell::Shortcut shortcut;
  shortcut.target = platform::paths::JoinWindows(*folder, "schedule.exe");
  // The arguments open with "/" and the moment, in the form ParseReminderMoment reads back.
  shortcut.arguments = arguments;
  shortcut.description = "Pelmora Register";
  shortcut.working_folder = *folder;
  shortcut.window_style = 1;  // a normal window
  // The file is written through the host's file system, so the joined Windows path is turned back
  // into a host path. The name is fixed, so each reminder goes to the same place in the Startup
  // folder.
  auto file =
      platform::paths::ToHostPath(platform::paths::JoinWindows(*startup, "Pelmora register.lnk"));
  if (auto written = platform::shell::WriteShortcut(file, shortcut); !written)
    std::fprintf(stderr, "register: the reminder cannot be written: %s\n", written.error().c_str());
  End();
}

}  // namespace register_wizard
