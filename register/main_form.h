// The wizard's windows: the main window `MainForm` with its pages, and the two dialogs `dlgError`
// (messages) and `dlgCancel` (the reminder), on the forms runtime.
//
// The methods keep the names the rest of the wizard knows them by. Their bodies live by area:
//   main_form.cpp ........ the design of the three windows, start-up, the control view
//   language_window.cpp .. applying a language element to the window (LoadGlobalSetting)
//   fixed_fields.cpp ..... the user-information fields of that step
//   pictures.cpp ......... the picture step, button faces and hover
//   page_builder.cpp ..... LoadPageSetting and the Render_ methods
//   page_display.cpp ..... Display*, HideAllFrames, SetContainer, RemoveAllObject
//   page_flow.cpp ........ the navigation buttons
//   message_dialog.cpp ... dlgError
//   reminder_dialog.cpp .. dlgCancel and the Startup shortcut
//   send_or_print.cpp .... the OK button of the method page: sending or printing
//
// Window thread only. Ending the program "at once" is Desktop::End: every loop returns and
// nothing more is written.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/forms.h"
#include "platform/http.h"
#include "platform/print.h"
#include "register/controls.h"
#include "register/first_screen.h"
#include "register/forms_controls.h"
#include "register/validation.h"
#include "register/wizard_state.h"

namespace register_wizard {

namespace forms = platform::forms;

// Rows of `ButtonPictures`.
enum class ButtonRow {
  Cancel,
  Next,
  Prev,
  Submit,
  Ok,
  Finish,
  Retry,
  Exit,
  DialogOk,  // cmdQuit of both dialogs
};
inline constexpr int kButtonRows = 9;

struct ButtonFaces {
  forms::PicturePtr normal;  // nullptr: the row holds none (an empty picture when used)
  forms::PicturePtr hover;
};

class MainForm {
 public:
  struct Options {
    std::filesystem::path program_folder;  // where config.xml, nocheck.txt and schedule live
    std::string argument_text;             // the command line without the program's path
    // The printer dialog; the platform's by default. nullptr: cancelled.
    std::function<platform::Result<std::unique_ptr<platform::print::Printer>>()> choose_printer =
        {};
    platform::http::GetOptions http = {};
    std::function<Date()> today = {};  // Today() by default
  };

  MainForm(forms::Desktop& desktop, Options options);
  ~MainForm();

  // The load event: start-up. An error when the settings are incomplete in a way the wizard
  // cannot run with; the program then ends with it.
  platform::Status Load();

  forms::Form& form() { return form_; }
  forms::Form& dlgError() { return *dlg_error_; }
  forms::Form& dlgCancel() { return *dlg_cancel_; }
  WizardState& state() { return state_; }
  forms::Control& Get(std::string_view name, int index = -1);  // a design control; must exist

  // --- Applying the language (language_window.cpp, fixed_fields.cpp, pictures.cpp) ---
  void LoadGlobalSetting();
  void ApplyFixedFields();
  void ApplyPictures();
  void SetFace(forms::Control& button, ButtonRow row, bool hover);
  void RestoreMainFaces();

  // --- Pages (page_builder.cpp) ---
  void LoadPageSetting();
  void Render_Date(const std::string& N, const std::string& src, const std::string& text,
                   const std::optional<std::string>& forecolor,
                   const std::optional<std::string>& backcolor, const std::string& x,
                   const std::string& y, const std::string& patten, const std::string& optional,
                   forms::Control* container);
  void Render_Image(const std::string& N, const std::string& src, const std::string& x,
                    const std::string& y, const std::string& width, const std::string& height,
                    forms::Control* container);
  void Render_Label(const std::string& N, const std::string& src,
                    const std::optional<std::string>& forecolor, const std::string& x,
                    const std::string& y, forms::Control* container);
  void Render_Combo(const std::string& N, const std::string& src,
                    const std::optional<std::string>& forecolor,
                    const std::optional<std::string>& backcolor, const std::string& x,
                    const std::string& y, const std::string& width, const std::string& def,
                    forms::Control* container);
  void Render_RadioBox(const std::string& N, const std::string& src,
                       const std::optional<std::string>& forecolor,
                       const std::optional<std::string>& backcolor, const std::string& x,
                       const std::string& y, const std::string& width, const std::string& def,
                       forms::Control* container);
  void Render_CheckBox(const std::string& N, const std::string& src,
                       const std::optional<std::string>& forecolor,
                       const std::optional<std::string>& backcolor, const std::string& x,
                       const std::string& y, const std::string& width, const std::string& optional,
                       const std::optional<std::string>& error, forms::Control* container);
  void Render_TextBox(const std::string& N, const std::string& src,
                      const std::optional<std::string>& forecolor,
                      const std::optional<std::string>& backcolor, const std::string& x,
                      const std::string& y, const std::string& width, const std::string& height,
                      const std::string& maxlength, const std::string& patten,
                      const std::string& password, const std::string& optional,
                      forms::Control* container);
  void Render_ListBox(const std::string& N, const std::string& src,
                      const std::optional<std::string>& forecolor,
                      const std::optional<std::string>& backcolor, const std::string& x,
                      const std::string& y, const std::string& width, const std::string& height,
                      const std::string& optional, forms::Control* container);

  // --- Showing screens (page_display.cpp) ---
  void DisplayWelcomePage();
  void DisplayPage();
  void DisplayMethodChoosePage();
  void DisplayThanksPrint();
  void DisplayThanksOnline();
  void DisplayErrorOnline();
  void HideAllFrames();
  void SetContainer(forms::Control* frame);  // nullptr: the window itself
  void RemoveAllObject();
  void DisplayWrongData(const std::string& errorMSG, bool bLock);
  void DisplayCancelPage();

  // --- Navigation (page_flow.cpp) ---
  void cmdNext_Click();
  void cmdPrev_Click();
  void cmdSubmit_Click();
  void cmdCancel_Click();
  void cmdExit_Click();
  void cmdRetry_Click();
  void cmdFinish_Click();
  bool isDataValid();

  // --- Method page (send_or_print.cpp) ---
  void cmdOk_Click();
  void PrintRegistration();

  // --- Dialogs (message_dialog.cpp, reminder_dialog.cpp) ---
  bool okOnly = true;       // dlgError: only OK is shown
  bool isCanceled = false;  // dlgError: Cancel (true) or OK (false) ended it
  void ActivateErrorDialog();
  void ActivateCancelDialog();
  void cmdQuitReminder_Click();
  // The moment of the reminder chosen in dlgCancel (now + N days, or tomorrow).
  std::time_t ReminderDate() const;

  // Picture state.
  std::array<ButtonFaces, kButtonRows> ButtonPictures;
  float ButtonGap = 0;
  std::optional<forms::PicturePtr> WelcomeTitlePicture;  // nullopt: never loaded
  std::optional<forms::PicturePtr> PageTitlePicture;

 private:
  void DesignMain();
  void DesignErrorDialog();
  void DesignCancelDialog();
  void ShowFirstScreen();
  void CountryChosen();
  void End();
  forms::PicturePtr Face(ButtonRow row, bool hover);

  forms::Desktop& desktop_;
  Options options_;
  WizardState state_;
  FirstScreen screen_;
  forms::Form form_{"MainForm"};
  std::unique_ptr<forms::Form> dlg_error_;
  std::unique_ptr<forms::Form> dlg_cancel_;
  bool mirroring_ = false;  // the first screen's lists are being filled from `screen_`
  // The answer combo boxes ("page_spe_cmb_Answer" members) by the object name in their tag.
  std::unordered_map<std::string, int> answer_combos_;
};

}  // namespace register_wizard
