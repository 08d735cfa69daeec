// The OK button of the method page: the registration is sent to the registration server, or
// printed, while a note without buttons says that the wizard is busy.
#include <cstdio>

#include "register/main_form.h"
#include "register/printing.h"
#include "register/submission.h"

namespace register_wizard {

void MainForm::cmdOk_Click() {
  const bool online = Get("optOnline").value() != 0;
  if (!online && Get("optPrint").value() == 0) return;
  forms::Control& quit = *dlg_error_->Find("cmdQuit");
  quit.SetVisible(false);
  // The busy note never offers Cancel, whatever the last message left in okOnly: closing it
  // would enable the window while the work still runs.
  okOnly = true;
  DisplayWrongData(state_.ConnectToServerText, false);
  desktop_.Refresh();  // shows the note before the work blocks the window's thread
  Get("cmdOk").SetEnabled(false);
  if (online) {
    FormControls controls(form_);
    std::string address = SubmitOnline(state_, controls, options_.http);
    Get("Text1").SetText(address);
    Get("Text1").SetVisible(!state_.CheckMode);
    if (state_.SubmitState == kSubmitAccepted)
      DisplayThanksOnline();
    else
      DisplayErrorOnline();
  } else {
    PrintRegistration();
  }
  form_.enabled = true;
  quit.SetVisible(true);
  desktop_.Hide(*dlg_error_);
}

void MainForm::PrintRegistration() {
  FormControls controls(form_);
  std::vector<PrintedQuestion> printout = CollectPrintout(state_, controls);
  auto printer = options_.choose_printer();
  if (!printer) std::fprintf(stderr, "register: %s\n", printer.error().c_str());
  if (printer && *printer) {
    if (auto printed = PrintForm(**printer, state_.GameName, printout); !printed)
      std::fprintf(stderr, "register: %s\n", printed.error().c_str());
    DisplayThanksPrint();
  }
  Get("cmdOk").SetEnabled(true);
}

}  // namespace register_wizard
