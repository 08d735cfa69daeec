// The wizard's road on a small config.xml: start-up, region and language, welcome page, the
// user-information and questionnaire pages, then sending or printing; the dialogs on the way.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"
#include "platform/http/tests/one_shot_server.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "register/main_form.h"
#include "register/tests/wizard_config.h"

namespace register_wizard {
namespace {

using forms::Control;
namespace display = platform::display;
using platform::http::testing::OneShotServer;
using platform::http::testing::Reply;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Hands the wizard's print job to a recorder the test keeps after the job is done.
class ForwardingPrinter final : public platform::print::Printer {
 public:
  // Keeps a reference, so the recorder has to outlive this object. The wizard owns and destroys
  // the forwarder, while the recorded pages remain with the test.
  explicit ForwardingPrinter(platform::print::RecordingPrinter& to) : to_(to) {}
  void PrintLine(std::string_view text) override { to_.PrintLine(text); }
  platform::Status EndDoc() override { return to_.EndDoc(); }

 private:
  platform::print::RecordingPrinter& to_;
};

// Runs a real MainForm on a desktop without a screen. Start has to come first, because the other
// helpers reach the window through main_, which is null until then. A failed ASSERT inside a
// helper leaves that helper only; the test body goes on.
class Wizard : public ::testing::Test {
 protected:
  // A wizard in "C:\Program Files\Pelmora\Register" under a fresh fake root.
  void Start(const std::string& url = "http://127.0.0.1:1/register.asp", bool test_mode = false,
             const std::string& welcome_extra = "") {
    // The Windows path is mapped below CASTELLAN_ROOT, which root_env_ has already set, so files
    // written here land in the temporary folder.
    folder_ = platform::paths::ToHostPath("C:\\Program Files\\Pelmora\\Register");
    WriteBytes(folder_ / "config.xml", testing::WizardConfig(url, welcome_extra));
    // The mere presence of nocheck.txt switches test mode on; its content is empty.
    if (test_mode) WriteBytes(folder_ / "nocheck.txt", "");
    MainForm::Options options{.program_folder = folder_, .argument_text = ""};
    options.choose_printer =
        [this]() -> platform::Result<std::unique_ptr<platform::print::Printer>> {
      // A successful result holding a null pointer stands for a printer dialog that the user
      // cancelled, as opposed to an error.
      if (!printer_wanted_) return std::unique_ptr<platform::print::Printer>();
      return std::unique_ptr<platform::print::Printer>(
          std::make_unique<ForwardingPrinter>(printer_));
    };
    // Fixes the date used for age checks: a birth year of 1980 gives 46, and 2015 gives 11, below
    // the limit of 18.
    options.today = [] { return Date{2026, 12, 17}; };
    main_ = std::make_unique<MainForm>(desktop_, std::move(options));
    desktop_.SetMain(main_->form());
    ASSERT_TRUE(main_->Load());
    desktop_.Show(main_->form());
  }

  // An index of -1 asks for a control that is not part of an array. Get returns a reference, while
  // Find returns a pointer that is null when the name is absent, so tests for missing controls use
  // Find.
  Control& Get(std::string_view name, int index = -1) { return main_->Get(name, index); }
  Control* Find(std::string_view name) { return main_->form().Find(name); }
  // Must be called before the click that opens the dialog: the answer waits in the desktop's queue
  // and is carried out while the dialog is up. The name is copied into the task because the view
  // may no longer be valid by then.
  void Answer(std::string_view dialog_button) {
    desktop_.Post(
        [this, name = std::string(dialog_button)] { main_->dlgError().Find(name)->Click(); });
  }
  // Region Ireland (language English), Next: the welcome page.
  void ToWelcome() {
    // Entry 0 of the list is blank, so France is 1, Germany 2 and Ireland 3.
    Get("cmbCountry").SetListIndex(3);
    Get("cmdNext").Click();
    ASSERT_EQ(main_->state().WizardStep, kStepWelcome);
  }
  void BirthDate(const char* year, const char* month, const char* day) {
    // The welcome page is numbered one past the questionnaire pages. With one such page in the
    // settings the prefix is page_2_dat_0.
    std::string base = "page_" + std::to_string(main_->state().PageCount + 1) + "_dat_0";
    Find(base + "y")->SetText(year);
    Find(base + "m")->SetText(month);
    Find(base + "d")->SetText(day);
  }
  // From the region screen to the method page with every page filled in.
  void ToMethodPage() {
    // Fills just what the checks demand: birth date, first name and one platform, plus a colour
    // and an explicit "Yes". Last name and the combo box stay untouched, which shows up later in
    // the query and on paper.
    ToWelcome();
    BirthDate("1980", "5", "7");
    Get("cmdNext").Click();
    Get("txtFirstName").SetText("Ann");
    Get("cmdNext").Click();
    ASSERT_EQ(main_->state().PageIndex, 1);
    Find("page_1_txt_3")->SetText("Blue sky");
    Find("page_1_rad_4opt0")->Click();
    Find("page_1_chk_5opt1")->Click();
    Get("cmdSubmit").Click();
    ASSERT_TRUE(Get("frmMethod").visible());
  }

  TempDir root_;
  // Members are initialised in the order they are declared, so this has to stay below root_, whose
  // path it reads.
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
  std::filesystem::path folder_;
  forms::Desktop desktop_;
  // Declared after desktop_, to which the form is attached, so that it is destroyed first.
  std::unique_ptr<MainForm> main_;
  bool printer_wanted_ = true;
  platform::print::RecordingPrinter printer_;
};

TEST_F(Wizard, StartsOnTheRegionScreenWithButtonsInTheirSlots) {
  Start();
  // The settings name three countries; the form adds the blank entry in front and "Other" at the
  // end.
  EXPECT_EQ(Get("cmbCountry").items(),
            (std::vector<std::string>{"", "France", "Germany", "Ireland", "Other"}));
  EXPECT_EQ(Get("cmbLanguage").items(), (std::vector<std::string>{"", "English"}));
  EXPECT_EQ(main_->form().caption, "Product Registration");
  EXPECT_EQ(Get("lblLanguage").text(), "Choose your region and language");
  // 137-pixel faces: 2055 twips; three slots and four gaps over the outer width.
  const float W = 9855, c = 2055, G = (W - 3 * c) / 4;
  EXPECT_EQ(Get("cmdNext").width(), c);
  // (9855 - 3 * 2055) / 4 = 922.5. Cancel therefore starts at 922.5 and Next, in the third slot,
  // at 3 * 922.5 + 2 * 2055 = 6877.5.
  EXPECT_FLOAT_EQ(main_->ButtonGap, G);
  EXPECT_FLOAT_EQ(Get("cmdCancel").left(), G);
  EXPECT_FLOAT_EQ(Get("cmdNext").left(), 3 * G + 2 * c);
  EXPECT_FLOAT_EQ(Get("cmdNext").top(), 7275 - 1000);
  EXPECT_FALSE(Get("cmdPrev").visible());
  EXPECT_EQ(Get("imgBack").width(), 9855);

  // Hover: a face changes on a move over the button and back on a move over the background.
  auto normal = Get("cmdNext").picture();
  Get("cmdNext").on_mouse_move();
  EXPECT_NE(Get("cmdNext").picture(), normal);
  Get("imgBack").on_mouse_move();
  EXPECT_EQ(Get("cmdNext").picture(), normal);
}

// The program folder has no config.xml. Load still succeeds after showing its message, and leaves
// the language list empty.
TEST_F(Wizard, WithoutSettingsItSaysSoAndStaysOnTheFirstScreen) {
  MainForm::Options options{.program_folder = root_.path(), .argument_text = ""};
  MainForm main(desktop_, std::move(options));
  desktop_.SetMain(main.form());
  bool shown = false;
  // Queued before Load because the message box opens during it. Capturing locals by reference
  // works since the task runs before Load returns.
  desktop_.Post([&] {
    shown = main.dlgError().visible();
    EXPECT_FALSE(main.dlgError().Find("cmdCancel")->visible()) << "OK only";
    main.dlgError().Find("cmdQuit")->Click();
  });
  ASSERT_TRUE(main.Load());
  EXPECT_TRUE(shown);
  EXPECT_FALSE(main.dlgError().Find("lblError")->text().empty()) << "never an empty message";
  EXPECT_TRUE(main.Get("cmbLanguage").items().empty());
  EXPECT_EQ(main.state().WizardStep, kStepRegion);
}

// Region and language are both missing at first, so the message shows which check comes first.
TEST_F(Wizard, FirstScreenAsksForRegionBeforeLanguage) {
  Start();
  Answer("cmdQuit");
  Get("cmdNext").Click();
  EXPECT_EQ(main_->dlgError().Find("lblError")->text(), "Please choose a region");
  EXPECT_TRUE(main_->form().enabled) << "OK enables the window again";
  EXPECT_TRUE(Get("imgWelcomeTitle").visible()) << "Next shows the title before it checks";
  Get("cmbCountry").SetListIndex(2);  // Germany picks German, which this file lacks
  EXPECT_EQ(main_->state().CountryName, "Germany");
  // An answer serves one dialog, so a second one is queued for the second message.
  Answer("cmdQuit");
  Get("cmdNext").Click();
  EXPECT_EQ(main_->dlgError().Find("lblError")->text(), "Please choose a language");
  EXPECT_EQ(main_->state().WizardStep, kStepRegion);
}

TEST_F(Wizard, BuildsPagesWithTheirNamesAndCompanions) {
  Start();
  ToWelcome();
  EXPECT_TRUE(Get("frmWelcome").visible());
  EXPECT_TRUE(Get("cmdPrev").visible());
  // Date row: lists at x, x+1200, x+2400; separators 1100 after each of the first two.
  EXPECT_EQ(Find("page_2_dat_0y")->left(), 3000);
  EXPECT_EQ(Find("page_2_dat_0m")->left(), 4200);
  EXPECT_EQ(Find("page_2_dat_0d")->left(), 5400);
  EXPECT_EQ(Find("page_2_dat_0lbly")->left(), 4100);
  EXPECT_EQ(Find("page_2_dat_0y")->items().size(), 101u);
  // The date object in the settings has an empty patten, so this text can only come from the age
  // rules.
  EXPECT_EQ(Find("page_2_dat_0_patten")->text(), "18") << "the age rule of Ireland (else)";
  // Option group: a frame around its options, which stand relative to it.
  Control* group = Find("frm_page_1_rad_4");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->left(), 3000);
  EXPECT_EQ(group->top(), 1800);
  EXPECT_EQ(group->height(), 600);
  EXPECT_EQ(group->width(), 1500);
  // Positions in the settings are relative to the page, but the options stand inside the frame:
  // 2100 - 1800 = 300.
  EXPECT_EQ(Find("page_1_rad_4opt1")->top(), 300);
  EXPECT_EQ(Find("page_1_rad_4opt0")->value(), 1);
  // The settings say optional="0", and the companion stores the number of boxes, two here. The
  // error attribute goes into its tag.
  EXPECT_EQ(Find("page_1_chk_5_optional")->text(), "2");
  EXPECT_EQ(Find("page_1_chk_5_optional")->tag, "Pick a platform");
  // Element 0 is the model that remains on the form; element 1 was made for this question. As they
  // share one name, the tag tells which question an element belongs to. The default "-" becomes
  // the first entry.
  auto combos = main_->form().Members("page_spe_cmb_Answer");
  ASSERT_EQ(combos.size(), 2u);
  EXPECT_EQ(combos[1]->tag, "page_1_cbo_6");
  EXPECT_EQ(combos[1]->items(), (std::vector<std::string>{"-", "Shop", "Online", "Gift"}));
  EXPECT_EQ(Find("page_1_btn_7"), nullptr);
  // Fixed fields: companions named after their fields, trimmed.
  EXPECT_EQ(Find("txtFirstname_patten")->text(), "a");
  EXPECT_EQ(Find("txtFirstName_optional")->text(), "0");
  EXPECT_EQ(Find("txtAddress1_patten"), nullptr) << "a hidden field gets no companions";
  EXPECT_FALSE(Get("lblAddress1").visible());
  EXPECT_EQ(Get("txtCountry").text(), "Ireland");

  // Back to the region screen: everything built for the language goes.
  Get("cmdPrev").Click();
  EXPECT_EQ(main_->state().WizardStep, kStepRegion);
  // Run-time controls must be gone before another language is built, or names would occur twice.
  // The first combo box is the one exception.
  for (Control* c : main_->form().controls())
    EXPECT_TRUE(!c->run_time() || (c->name() == "page_spe_cmb_Answer" && c->index() == 0))
        << c->name();
  EXPECT_EQ(main_->form().Members("page_spe_cmb_Answer").size(), 1u);
  // Cancel has to stand on the form itself again and not in a page frame.
  EXPECT_EQ(Get("cmdCancel").container(), nullptr);
  ToWelcome();
  EXPECT_NE(Find("page_1_txt_3"), nullptr) << "built again";
}

// The same failed date is answered in two ways: Cancel stays on the welcome page, OK goes on to
// page 0 although the buyer is 2026 - 2015 = 11.
TEST_F(Wizard, AgePromptLetsTheBuyerGoOnOnlyWithOk) {
  Start();
  ToWelcome();
  BirthDate("2015", "1", "1");
  desktop_.Post([this] {
    EXPECT_TRUE(main_->dlgError().Find("cmdCancel")->visible()) << "the age prompt has two buttons";
    main_->dlgError().Find("cmdCancel")->Click();
  });
  Get("cmdNext").Click();
  EXPECT_EQ(main_->dlgError().Find("lblError")->text(), "You must be 18");
  EXPECT_EQ(main_->state().WizardStep, kStepWelcome);
  Answer("cmdQuit");
  Get("cmdNext").Click();
  EXPECT_EQ(main_->state().WizardStep, kStepPages);
  EXPECT_EQ(main_->state().PageIndex, 0);
  EXPECT_TRUE(Get("frmPages", 0).visible());
}

TEST_F(Wizard, FailedChecksKeepThePage) {
  Start();
  ToWelcome();
  BirthDate("1980", "5", "7");
  Get("cmdNext").Click();
  ASSERT_TRUE(Get("txtFirstName").SetFocus());
  desktop_.Key(platform::display::Key::kTab);
  EXPECT_TRUE(Get("txtLastName").HasFocus()) << "Tab follows the fields' order";
  Answer("cmdQuit");
  Get("cmdNext").Click();  // first name required
  EXPECT_EQ(main_->dlgError().Find("lblError")->text(), "Please check your entries");
  EXPECT_EQ(main_->state().PageIndex, 0);
  Get("txtFirstName").SetText("Ann");
  Get("cmdNext").Click();
  // This is the last questionnaire page, so Submit takes the place of Next.
  EXPECT_EQ(main_->state().PageIndex, 1);
  EXPECT_FALSE(Get("cmdNext").visible());
  EXPECT_TRUE(Get("cmdSubmit").visible());
  Answer("cmdQuit");
  Get("cmdSubmit").Click();  // no platform ticked
  EXPECT_EQ(main_->dlgError().Find("lblError")->text(), "Pick a platform");
  // Prev never checks, and shows Next again.
  Get("cmdPrev").Click();
  EXPECT_EQ(main_->state().PageIndex, 0);
  EXPECT_TRUE(Get("cmdNext").visible());
  EXPECT_FALSE(Get("cmdSubmit").visible());
  // Going back hides a page and does not rebuild it, so typed text must survive.
  EXPECT_EQ(Get("txtFirstName").text(), "Ann");
}

TEST_F(Wizard, SendsOnlineAndShowsTheThanksPage) {
  // The server has to exist before Start, since its address is written into the settings.
  OneShotServer server(Reply("200 OK", "ok`|`12345"));
  Start(server.Url("/register.asp"));
  ToMethodPage();
  EXPECT_FALSE(Get("cmdPrev").Shown());
  // No method is chosen beforehand: online is the choice the page opens with.
  Get("cmdOk").Click();
  EXPECT_EQ(main_->state().SubmitState, kSubmitAccepted);
  EXPECT_TRUE(Get("frmThanksOnline").visible());
  EXPECT_TRUE(Get("cmdFinish").Shown());
  EXPECT_FALSE(Get("Text1").visible()) << "the address shows in test mode only";
  EXPECT_FALSE(main_->dlgError().visible());
  EXPECT_TRUE(main_->form().enabled);
  // A visible but empty field is sent as a bare pair, as with LastName, while hidden fields are
  // missing. The untouched combo box shows "-" and is sent as id 6 with an empty value. The birth
  // date follows the names and precedes the country.
  EXPECT_EQ(server.RequestLine(),
            "GET /register.asp?ans=3%60Blue%20sky%7C4%60Yes%7C5%60Console%7C6%60&FirstName=Ann"
            "&LastName=&dob=1980/5/7&Country=Ireland&pname=Castellan&lang=English HTTP/1.1");
  Get("cmdFinish").Click();
  EXPECT_TRUE(desktop_.ended());
}

TEST_F(Wizard, NoReplyShowsTheErrorPageAndRetryTriesAgain) {
  // The test counts on nothing answering at this local port, so the attempt ends without a reply.
  Start("http://127.0.0.1:1/register.asp", /*test_mode=*/true);
  ToMethodPage();
  Get("cmdOk").Click();
  EXPECT_EQ(main_->state().SubmitState, kSubmitNoReply);
  EXPECT_TRUE(Get("frmError").visible());
  // Element 1 of the label array carries the text for no connection; element 2, for a refusal,
  // must stay hidden.
  EXPECT_TRUE(Get("lblError", 1).visible());
  EXPECT_FALSE(Get("lblError", 2).visible());
  EXPECT_TRUE(Get("Text1").visible()) << "test mode shows the address";
  // Exit takes the middle slot: one button width and one gap to the right of Cancel.
  EXPECT_FLOAT_EQ(Get("cmdExit").left(), Get("cmdCancel").left() + 2055 + main_->ButtonGap);
  Get("cmdRetry").Click();
  // The retry fails as well, and the page must be usable again afterwards, or the user would be
  // stuck on it.
  EXPECT_TRUE(Get("frmError").enabled());
  // Exit leaves the error page for the method page, where OK has to be enabled again for another
  // attempt.
  Get("cmdExit").Click();
  EXPECT_TRUE(Get("frmMethod").visible());
  EXPECT_TRUE(Get("cmdOk").enabled());
  Get("cmdCancel").Click();  // test mode: ends at once, no reminder
  EXPECT_TRUE(desktop_.ended());
  EXPECT_FALSE(main_->dlgCancel().visible());
}

TEST_F(Wizard, PrintsTheRegistrationForm) {
  Start();
  ToMethodPage();
  Get("optPrint").Click();
  // The first OK gets no printer. It must print nothing and leave the page ready for the second
  // OK, which is why exactly one document is expected below.
  printer_wanted_ = false;
  Get("cmdOk").Click();
  EXPECT_TRUE(Get("frmMethod").visible()) << "a cancelled printer dialog stays on the method page";
  EXPECT_TRUE(Get("cmdOk").enabled());
  printer_wanted_ = true;
  Get("cmdOk").Click();
  ASSERT_EQ(printer_.documents().size(), 1u);
  // Numbers run on across fixed fields and questions and are not the ids from the settings. The
  // empty last name keeps its number and gets a blank line instead of an answer. The birth date
  // comes after the names, although it was asked on the welcome page. The combo box has no label
  // in the settings and does not appear.
  EXPECT_EQ(printer_.documents()[0], (std::vector<std::string>{"Product Registration",
                                                               "",
                                                               "Castellan",
                                                               "",
                                                               "",
                                                               "1.\tFirst name",
                                                               "",
                                                               "\tAnn",
                                                               "",
                                                               "2.\tLast name",
                                                               "",
                                                               "",
                                                               "",
                                                               "3.\tDate of birth",
                                                               "",
                                                               "\t1980/5/7",
                                                               "",
                                                               "4.\tCountry",
                                                               "",
                                                               "\tIreland",
                                                               "",
                                                               "5.\tFavourite colour?",
                                                               "",
                                                               "\tBlue sky",
                                                               "",
                                                               "6.\tDo you play online?",
                                                               "",
                                                               "\tYes",
                                                               "",
                                                               "7.\tPlatforms",
                                                               "",
                                                               "\t Console",
                                                               ""}));
  // An unticked first box leaves its blank before the merged answer, as the form always did.
  EXPECT_TRUE(Get("frmThanksPrint").visible());
}

TEST_F(Wizard, ReminderWritesTheStartupShortcut) {
  Start();
  // Stays in force until the test ends, because the reminder date is worked out from this clock
  // when the dialog is closed, and not from options.today.
  platform::clock::FakeWallTime now(1766000000);  // a fixed moment
  Get("cmbCountry").SetListIndex(3);
  desktop_.Post([this] {
    forms::Form& d = main_->dlgCancel();
    EXPECT_EQ(d.Find("txtDays")->text(), "3");
    EXPECT_EQ(d.Find("optTomorrow")->value(), 1);
    // Tab walks the choices in the dialog's own order, not the order they were made in; the
    // labels take no focus.
    std::vector<std::string> focused;
    // The dialog has four stops, so the fifth Tab shows that the focus wraps round to the first.
    for (int i = 0; i < 5; ++i) {
      desktop_.Key(platform::display::Key::kTab);
      focused.push_back(d.focus() ? d.focus()->name() : "");
    }
    EXPECT_EQ(focused, (std::vector<std::string>{"optLater", "optCancel", "txtDays", "optTomorrow",
                                                 "optLater"}));
    d.Find("cmdCancel")->Click();
  });
  Get("cmdCancel").Click();
  EXPECT_FALSE(desktop_.ended()) << "Cancel goes back to the wizard";
  desktop_.Post([this] {
    forms::Form& d = main_->dlgCancel();
    d.Find("optLater")->Click();
    // The shortcut is expected two days ahead, so the half day does not count.
    d.Find("txtDays")->SetText("2.5");
    main_->state().GameName = "Castellan /url=http://elsewhere\n";  // as typed into the form
    d.Find("cmdQuit")->Click();
  });
  Get("cmdCancel").Click();
  EXPECT_TRUE(desktop_.ended());
  auto startup = platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::Startup);
  ASSERT_TRUE(startup);
  // The shortcut is read back from the fake Startup folder, so the check covers the file as
  // written and not merely the values handed over.
  auto shortcut = platform::shell::ReadShortcut(
      platform::paths::ToHostPath(platform::paths::JoinWindows(*startup, "Pelmora register.lnk")));
  ASSERT_TRUE(shortcut) << shortcut.error();
  EXPECT_EQ(shortcut->description, "Pelmora Register");
  EXPECT_EQ(shortcut->target, "C:\\Program Files\\Pelmora\\Register\\schedule.exe");
  EXPECT_EQ(shortcut->working_folder, "C:\\Program Files\\Pelmora\\Register");
  EXPECT_EQ(shortcut->window_style, 1);
  std::time_t in_two_days = 1766000000 + 2 * 86400;
  std::tm local{};
  // The expected date uses local time, so the result does not depend on the time zone of the
  // machine. Months count from 0 and years from 1900, hence the corrections; there are no leading
  // zeros.
  localtime_r(&in_two_days, &local);
  std::string date = std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" +
                     std::to_string(local.tm_year + 1900);
  // The date must come first among the arguments, straight after a slash. The added 1 makes room
  // for that slash.
  EXPECT_EQ(shortcut->arguments.substr(0, date.size() + 1), "/" + date) << shortcut->arguments;
  EXPECT_NE(shortcut->arguments.find(
                " /game=Castellan/url=http://elsewhere /language=English /country=Ireland /url="),
            std::string::npos)
      << "a typed value cannot add a key of its own";
}

TEST_F(Wizard, FirstScreenLooksAsDesigned) {
  Start();
  display::Framebuffer frame = desktop_.Render();
  // 9855 / 15 = 657 and 7275 / 15 = 485 pixels.
  EXPECT_EQ(frame.width(), 657);
  EXPECT_EQ(frame.height(), 485);
  // The middle of Next shows its face (a solid button colour), not the background.
  forms::Desktop::Rect next = desktop_.ScreenRect(Get("cmdNext"));
  EXPECT_EQ(next.width, 137);
  // Three pixels in from the corner is a spot on the button's face, while five pixels to its left
  // lies in the gap, which is about 61 pixels wide.
  display::Pixel face = frame.Get(next.x + 3, next.y + 3);
  EXPECT_NE(face, frame.Get(next.x - 5, next.y + 3));
  EXPECT_LT(display::Red(face), display::Blue(face)) << "the English faces are blue";
}

}  // namespace
}  // namespace register_wizard
