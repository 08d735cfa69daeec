/*
 * Turns the filled-in controls into one request address, sends it and reduces the reply to a
 * submit state. SubmitOnline calls RequestAddress, which joins the collected answers, the visible
 * fields, the product name and the language. Escaping has two layers: EscapeValue protects the
 * characters that structure the query inside single values, then EncodeUrl encodes the whole
 * query. Collecting answers can change GameName in the state, so it has to happen before the
 * product name is added.
 */
#include "register/submission.h"

#include "platform/codepage.h"
#include "register/settings_document.h"
#include "register/text_case.h"
#include "register/validation.h"

namespace register_wizard {

namespace {

// Shared by both layers: EscapeValue escapes exactly these characters and EncodeUrl leaves exactly
// these unescaped besides letters and digits. A change here affects both.
constexpr std::string_view kKept = ".?/:=&";
constexpr char kHex[] = "0123456789ABCDEF";

// The byte must be unsigned: a negative char would index outside kHex. "&" is 0x26, so the two
// halves pick "2" and "6".
void AppendPercent(std::string& out, unsigned char byte) {
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Keeps empty parts, so the result has one part more than there are separators: "a__b" gives "a",
// "" and "b", and empty text gives one empty part. CollectAnswers relies on this when it counts
// name parts.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t hit = text.find(separator, start);
    parts.emplace_back(text.substr(start, hit == std::string_view::npos ? hit : hit - start));
    if (hit == std::string_view::npos) return parts;
    start = hit + 1;
  }
}

std::string TextOf(const Controls& controls, std::string_view name) {
  std::optional<std::size_t> control = controls.Find(name);
  return control ? controls.Text(*control) : std::string();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The question id of a collected control; nullopt when the control gives no answer.
std::optional<std::string> QuestionId(const Controls& controls, std::size_t control,
                                      const std::string& id_part) {
  switch (controls.Kind(control)) {
    case ControlKind::TextBox: {
      std::string id = id_part;
      // Drops at most one trailing character that is not a digit: "12a" becomes "12", but "12ab"
      // becomes "12a".
      if (!id.empty() && !IsDigit(id.back())) id.pop_back();
      return id;
    }
    case ControlKind::ComboBox: {
      if (controls.ArrayIndex(control) == 0) return std::nullopt;  // the hidden template
      // A date's lists carry no combo-object name in their tag and give no answer.
      std::vector<std::string> tag = Split(controls.Tag(control), '_');
      if (tag.size() < 4) return std::nullopt;
      return tag[3];
    }
    case ControlKind::OptionButton:
    case ControlKind::CheckBox:
      if (!controls.Value(control)) return std::nullopt;
      // Cuts the option's own suffix, so "7opt2" answers question "7". Without "opt" in it, find
      // returns npos and the whole part is the id.
      return id_part.substr(0, id_part.find("opt"));
    default:
      return std::nullopt;
  }
}

// The label decides whether the field is sent, the field control supplies the text, and the key
// names it in the query.
struct FixedField {
  std::string_view key;
  std::string_view label;
  std::string_view field;
};

constexpr FixedField kFieldsBeforeBirthDate[] = {
    {"FirstName", "lblFirstName", "txtFirstName"},
    {"LastName", "lblLastName", "txtLastName"},
};
constexpr FixedField kFieldsAfterBirthDate[] = {
    {"Address1", "lblAddress1", "txtAddress1"},
    {"Address2", "lblAddress2", "txtAddress2"},
    {"City", "lblCity", "txtCity"},
    {"State", "lblState", "txtState"},
    {"Zip", "lblZip", "txtZip"},
    {"Country", "lblCountry", "txtCountry"},
    {"Phone", "lblPhone", "txtPhone"},
    {"Email", "lblEmail", "txtEmail"},
    {"Login", "lblLogin", "txtLogin"},
};

void AppendFields(std::string& out, const Controls& controls, const auto& fields) {
  for (const FixedField& f : fields) {
    std::optional<std::size_t> label = controls.Find(f.label);
    // A visible label with an empty or missing field control still sends its key, with nothing
    // after the "=".
    if (!label || !controls.OwnVisible(*label)) continue;
    out += "&" + std::string(f.key) + "=" + EscapeValue(TextOf(controls, f.field));
  }
}

}  // namespace

// Bytes of characters outside ASCII pass through unchanged here; EncodeUrl deals with them later.
std::string EscapeValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (kKept.find(c) != std::string_view::npos) {
      AppendPercent(out, static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

// Also encodes the "%" that EscapeValue wrote. The value "a&b" arrives as "a%26b" and leaves as
// "a%2526b", so decoding the address once gives back "a%26b", not a separator.
std::string EncodeUrl(std::string_view text) {
  std::string out;
  platform::codepage::CodePage ansi = platform::codepage::Ansi();
  for (char32_t c : CodePoints(text)) {
    bool plain = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    // The check for c < 0x80 must come before the cast. Cut down to one byte, U+013F would look
    // like "?" (0x3F) and be kept as that.
    if (plain || (c < 0x80 && kKept.find(static_cast<char>(c)) != std::string_view::npos)) {
      out += static_cast<char>(c);
      continue;
    }
    for (char byte : ansi.FromUtf8(Utf8Of(c))) AppendPercent(out, static_cast<unsigned char>(byte));
  }
  return out;
}

std::vector<Answer> CollectAnswers(WizardState& state, const Controls& controls, Road road) {
  std::vector<Answer> answers;
  std::size_t count = controls.Count();
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::string> parts = Split(controls.Name(i), '_');
    // Questionnaire controls are recognised by a name of exactly four parts between underscores;
    // the fourth carries the id.
    if (parts.size() != 4) continue;
    std::string container = controls.Container(i);
    if (container == "frmWelcome" || container == "frmPages(0)") continue;
    const std::string& id_part = parts[3];
    ControlKind kind = controls.Kind(i);
    // Combo boxes are exempt from the digit test because their id comes from the tag, not from the
    // name.
    if (road == Road::Online && kind != ControlKind::ComboBox &&
        (id_part.empty() || !IsDigit(id_part.front()))) {
      continue;
    }
    std::optional<std::string> id = QuestionId(controls, i, id_part);
    if (!id) continue;
    std::string value = controls.Text(i);
    // Compares the raw name part, so a box named with "1a" does not set GameName although its
    // answer id is also "1". This happens on both roads, and with several matches the last one
    // wins.
    if (kind == ControlKind::TextBox && id_part == "1") state.GameName = value;
    answers.push_back({std::move(*id), std::move(value)});
  }
  return answers;
}

std::string FieldText(const WizardState& state, const Controls& controls) {
  std::string out;
  AppendFields(out, controls, kFieldsBeforeBirthDate);
  // The birth date controls are numbered one past the last questionnaire page: with a PageCount of
  // 3 the label is "page_4_lbl_0" and the year list "page_4_dat_0y".
  std::string welcome = "page_" + std::to_string(state.PageCount + 1);
  std::optional<std::size_t> label = controls.Find(welcome + "_lbl_0");
  if (label && controls.OwnVisible(*label)) {
    std::string base = welcome + "_dat_0";
    std::string date = Trim(TextOf(controls, base + "y") + "/" + TextOf(controls, base + "m") +
                            "/" + TextOf(controls, base + "d"));
    // The key is written even when the date does not parse, so the query then carries an empty
    // "dob". Year 1990, month 5 and day 2 give "1990/5/2".
    out += "&dob=";
    if (ParseDate(date)) out += date;  // written as the lists show it, not escaped
  }
  AppendFields(out, controls, kFieldsAfterBirthDate);
  return out;
}

std::string RequestAddress(WizardState& state, const Controls& controls) {
  std::string answers;
  for (const Answer& answer : CollectAnswers(state, controls, Road::Online)) {
    // Every answer starts with "|", and the first bar is cut off below. Answers 1 = Chess and 4 =
    // yes become "1`Chess|4`yes". The test for empty text is needed because substr(1) on an empty
    // string throws.
    answers += "|" + answer.id + "`" + answer.value;
  }
  std::string query = "?ans=" + EscapeValue(answers.empty() ? "" : answers.substr(1));
  query += FieldText(state, controls);
  query += "&pname=" + EscapeValue(state.GameName) + "&lang=" + EscapeValue(state.LanguageName);
  // Only the query is encoded; SubmitUrl goes in front exactly as configured.
  return state.SubmitUrl + EncodeUrl(query);
}

std::int16_t ReplyState(const std::optional<std::string>& reply) {
  if (!reply || reply->empty()) return kSubmitNoReply;
  std::vector<std::string> parts;
  std::size_t start = 0;
  constexpr std::string_view kSeparator = "`|`";
  while (true) {
    std::size_t hit = reply->find(kSeparator, start);
    parts.push_back(reply->substr(start, hit == std::string::npos ? hit : hit - start));
    if (hit == std::string::npos) break;
    start = hit + kSeparator.size();
  }
  // "ok`|`123" has two parts and is accepted, and so is "ok`|`" with an empty second part. A bare
  // "ok" has one part and counts as refused, as does a reply with three.
  return parts.size() == 2 && parts[0] == "ok" ? kSubmitAccepted : kSubmitRefused;
}

std::string SubmitOnline(WizardState& state, const Controls& controls,
                         const platform::http::GetOptions& options) {
  // Set before any work, so an accepted state left from start-up or an earlier attempt cannot
  // stand while the request is running.
  state.SubmitState = kSubmitNoReply;
  std::string address = RequestAddress(state, controls);
  platform::Result<std::string> reply = platform::http::Get(address, options);
  // A failed request becomes nullopt, so it ends in the same state as an empty reply, and its
  // error text is dropped.
  state.SubmitState = ReplyState(reply ? std::optional<std::string>(*reply) : std::nullopt);
  return address;
}

}  // namespace register_wizard
