/*
 * Checks how the wizard's answers turn into one GET address and how the server's reply turns into
 * a SubmitState. The lower-level steps come first: escaping, URL encoding and the reply rule are
 * fed plain strings. The request tests then fill a WizardState and fake controls, run the
 * collecting and sending code over them, and compare both the returned address and the request
 * line that a local one-shot server received. State and controls are shared by the calls within a
 * test, so a change made before one call also shapes the next.
 */
#include "register/submission.h"

#include <gtest/gtest.h>

#include "platform/http/tests/one_shot_server.h"
#include "register/tests/fake_controls.h"

namespace register_wizard {
namespace {

using platform::http::testing::OneShotServer;
using platform::http::testing::Reply;
using testing::FakeControls;

// The two functions divide the work. EscapeValue replaces . ? / : = & inside a value but leaves
// spaces and % alone, while EncodeUrl keeps those six marks and encodes the space, the % and other
// bytes. A character that the code page lacks is sent as an encoded question mark, %3F.
TEST(SubmissionEncoding, EscapeThenEncode) {
  EXPECT_EQ(EscapeValue("a.b?c/d:e=f&g h%"), "a%2Eb%3Fc%2Fd%3Ae%3Df%26g h%");
  const std::pair<const char*, const char*> cases[] = {
      {"Az09.?/:=&", "Az09.?/:=&"},
      {" ", "%20"},
      {"%", "%25"},
      {"`", "%60"},
      {"|", "%7C"},
      {"\t", "%09"},
      {"\r\n", "%0D%0A"},
      {"\xC3\xA9", "%E9"},  // é is one byte in the code page
      {"_-~", "%5F%2D%7E"},
      {"\xE4\xB8\xAD", "%3F"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(EncodeUrl(text), expected) << text;
  // The order matters: "a.b" first becomes "a%2Eb", then its % becomes %25, which gives "a%252Eb".
  // A percent sign typed by the user is encoded once, since EscapeValue passes it through.
  EXPECT_EQ(EncodeUrl(EscapeValue("a.b")), "a%252Eb");
  EXPECT_EQ(EncodeUrl(EscapeValue("50%")), "50%25");
}

// Acceptance needs exactly two parts around the separator, the first being a lower-case "ok" with
// nothing before it. An empty reply counts the same as none at all, not as a refusal.
TEST(SubmissionReply, Rule) {
  const std::pair<std::optional<std::string>, std::int16_t> cases[] = {
      {"ok`|`12345", kSubmitAccepted},
      {"OK`|`1", kSubmitRefused},
      {"ok", kSubmitRefused},
      {"error`|`reason", kSubmitRefused},
      {"ok`|`a`|`b", kSubmitRefused},
      {" ok`|`1", kSubmitRefused},
      {"", kSubmitNoReply},
      {std::nullopt, kSubmitNoReply},
  };
  for (const auto& [reply, expected] : cases) EXPECT_EQ(ReplyState(reply), expected);
}

// The worked example: a text answer, a chosen option, two ticked boxes, four visible fields.
struct Example {
  WizardState state;
  FakeControls c;

  // With PageCount 2 the welcome page is numbered 3, which is why its controls are called
  // page_3_... although they stand in frmWelcome.
  Example() {
    state.PageCount = 2;
    state.GameName = "Game 2";
    state.LanguageName = "French";
    c.Add({.kind = ControlKind::ComboBox, .name = "page_spe_cmb_Answer", .index = 0});
    // Every label starts hidden, and a field whose label is hidden is left out of the query. Show
    // therefore has to make the label visible as well as fill the text box.
    for (const char* key : {"FirstName", "LastName", "Address1", "Address2", "City", "State", "Zip",
                            "Country", "Phone", "Email", "Login"}) {
      c.Add({.kind = ControlKind::Label, .name = std::string("lbl") + key, .visible = false});
      c.Add({.name = std::string("txt") + key, .container = "frmPages(0)"});
    }
    Show("FirstName", "Ann");
    Show("Address1", "Main St. 5");
    Show("Country", "France");
    c.Named("txtLastName").text = "hidden, so not sent";
    c.Add({.kind = ControlKind::Label, .name = "page_3_lbl_0", .container = "frmWelcome"});
    c.Add({.kind = ControlKind::ComboBox,
           .name = "page_3_dat_0y",
           .container = "frmWelcome",
           .text = "1980"});
    c.Add({.kind = ControlKind::ComboBox,
           .name = "page_3_dat_0m",
           .container = "frmWelcome",
           .text = "5"});
    c.Add({.kind = ControlKind::ComboBox,
           .name = "page_3_dat_0d",
           .container = "frmWelcome",
           .text = "7"});
    c.Add({.name = "page_3_txt_9", .container = "frmWelcome", .text = "welcome answers stay"});
    c.Add({.name = "page_1_txt_3", .container = "frmPages(1)", .text = "Blue sky"});
    // A companion holds a checking rule for page_1_txt_3 and must not turn up as an answer of its
    // own.
    c.Add({.name = "page_1_txt_3_patten", .container = "frmPages(1)", .text = "a"});
    c.Add({.kind = ControlKind::Frame, .name = "frm_page_1_rad_4", .container = "frmPages(1)"});
    c.Add({.kind = ControlKind::OptionButton,
           .name = "page_1_rad_4opt0",
           .container = "frm_page_1_rad_4",
           .text = "No"});
    c.Add({.kind = ControlKind::OptionButton,
           .name = "page_1_rad_4opt1",
           .container = "frm_page_1_rad_4",
           .text = "Yes, often",
           .value = true});
    c.Add({.kind = ControlKind::CheckBox,
           .name = "page_2_chk_5opt0",
           .container = "frmPages(2)",
           .text = "PC",
           .value = true});
    c.Add({.kind = ControlKind::CheckBox,
           .name = "page_2_chk_5opt1",
           .container = "frmPages(2)",
           .text = "Console",
           .value = true});
  }
  void Show(const char* key, const char* value) {
    c.Named(std::string("lbl") + key).visible = true;
    c.Named(std::string("txt") + key).text = value;
  }
};

constexpr char kExampleQuery[] =
    "?ans=3%60Blue%20sky%7C4%60Yes%2C%20often%7C5%60PC%7C5%60Console&FirstName=Ann&dob=1980/5/7"
    "&Address1=Main%20St%252E%205&Country=France&pname=Game%202&lang=French";

TEST(SubmissionRequest, WorkedExampleReachesTheServerByteForByte) {
  Example e;
  OneShotServer server(Reply("200 OK", "ok`|`12345"));
  e.state.SubmitUrl = server.Url("/register.asp");
  // SubmitOnline returns the full address and also records the outcome in the state it is given,
  // so both are checked. In the address "Main St. 5" has gone through both encoders, but the
  // slashes of the birth date stay as they are.
  std::string address = SubmitOnline(e.state, e.c);
  EXPECT_EQ(address, e.state.SubmitUrl + kExampleQuery);
  EXPECT_EQ(e.state.SubmitState, kSubmitAccepted);
  EXPECT_EQ(server.RequestLine(), std::string("GET /register.asp") + kExampleQuery + " HTTP/1.1");
}

TEST(SubmissionRequest, CollectionRules) {
  Example e;
  auto& c = e.c;
  // The letter after the number is dropped from the id, so 7a and 7b give two separate answers
  // that both carry id 7.
  c.Add({.name = "page_1_txt_7a", .container = "frmPages(1)", .text = "x"});
  c.Add({.name = "page_1_txt_7b", .container = "frmPages(1)", .text = "y"});
  // An id without a number is left out online but kept for printing, which explains the one extra
  // answer expected below.
  c.Add({.name = "page_1_txt_q", .container = "frmPages(1)", .text = "letter id"});
  // The text answer with id 1 also replaces the state's GameName, so collecting has a side effect
  // on the state.
  c.Add({.name = "page_2_txt_1", .container = "frmPages(2)", .text = "My Game"});
  // The shared combo box array has no page in its name; page and id come from the tag, here giving
  // id c1. Element 0 from Example has no tag and yields no answer.
  c.Add({.kind = ControlKind::ComboBox,
         .name = "page_spe_cmb_Answer",
         .text = "Blue",
         .tag = "page_2_cbo_c1",
         .index = 1});
  // A year list without its month and day gives no answer on either road.
  c.Add({.kind = ControlKind::ComboBox,
         .name = "page_2_dat_6y",
         .container = "frmPages(2)",
         .text = "1999"});
  std::vector<Answer> online = CollectAnswers(e.state, c, Road::Online);
  std::vector<std::string> got;
  for (const Answer& a : online) got.push_back(a.id + "=" + a.value);
  EXPECT_EQ(got, (std::vector<std::string>{"3=Blue sky", "4=Yes, often", "5=PC", "5=Console", "7=x",
                                           "7=y", "1=My Game", "c1=Blue"}));
  EXPECT_EQ(e.state.GameName, "My Game");
  EXPECT_EQ(CollectAnswers(e.state, c, Road::Print).size(), online.size() + 1);  // with "q"

  // The birth date: not a date gives an empty value, a hidden label no pair at all.
  c.Named("page_3_dat_0m").text = "Month";
  // "1980/Month/7" is not a date, so the pair stays with an empty value. Address1 follows directly
  // because the last name is hidden.
  EXPECT_NE(FieldText(e.state, c).find("&dob=&Address1"), std::string::npos);
  c.Named("page_3_lbl_0").visible = false;
  EXPECT_EQ(FieldText(e.state, c).find("dob"), std::string::npos);
}

// An address with a scheme other than http ends as no reply. The second call then overwrites that
// state with the refusal.
TEST(SubmissionRequest, NoReplyAndOtherSchemes) {
  Example e;
  e.state.SubmitUrl = "file:///etc/passwd";
  SubmitOnline(e.state, e.c);
  EXPECT_EQ(e.state.SubmitState, kSubmitNoReply);
  OneShotServer refuses(Reply("200 OK", "error`|`no"));
  e.state.SubmitUrl = refuses.Url("/r");
  SubmitOnline(e.state, e.c);
  EXPECT_EQ(e.state.SubmitState, kSubmitRefused);
}

}  // namespace
}  // namespace register_wizard
