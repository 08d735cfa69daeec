/*
 * Turns the filled-in window into a numbered list of questions and answers and sends it to a
 * printer. CollectPrintout first takes the fixed fields, then walks the controls once, reading
 * each question's id from the control's name or tag. Answers spread over several controls gather
 * in one text that MergeGroups folds into a single answer per id after the walk. PrintForm writes
 * the result, wrapped by WrapText. CollectPrintout can change the GameName in the state, so it has
 * to run before that name is handed to PrintForm.
 */
#include "register/printing.h"

#include <map>

#include "register/settings_document.h"
#include "register/text_case.h"
#include "register/validation.h"

namespace register_wizard {

namespace {

constexpr std::string_view kPair = "'='";  // joins an id and a value in the group text

// Keeps empty pieces and returns at least one: "a__b" split at "_" gives "a", "" and "b", and an
// empty text gives one empty piece.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + separator.size();
  }
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string TextOf(const Controls& controls, std::string_view name) {
  auto i = controls.Find(name);
  return i ? controls.Text(*i) : std::string();
}

// One fixed field: the key joins question and answer, and the other two name the controls they are
// read from. A null label marks the birth date, which is put together from three controls instead.
struct Field {
  const char* key;
  const char* label;
  const char* input;
};

constexpr Field kFields[] = {
    {"FirstName", "lblFirstName", "txtFirstName"},
    {"LastName", "lblLastName", "txtLastName"},
    {"birthday", nullptr, nullptr},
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

// Merges the group entries ("|id'='value" ...) into one answer per id: "a, b".
void MergeGroups(const std::string& group_text, std::map<std::string, std::string>& answers) {
  // The text starts with a bar, which substr(1) drops. An empty text must leave first, since
  // substr(1) on it would throw.
  if (group_text.empty()) return;
  std::vector<std::string> entries = Split(std::string_view(group_text).substr(1), "|");
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty()) continue;
    size_t at = entries[i].find(kPair);
    if (at == std::string::npos) continue;  // not an entry of ours: a value held a "|"
    std::string id = entries[i].substr(0, at);
    std::string value = entries[i].substr(at + kPair.size());
    // Folds later entries of the same id into this one and clears them, so the outer loop passes
    // over them. "|7'='a|7'=' |7'='b" becomes "a, b" for id 7, the blank entry adding nothing.
    for (size_t j = i + 1; j < entries.size(); ++j) {
      if (entries[j].empty() || entries[j].rfind(id + std::string(kPair), 0) != 0) continue;
      std::string more = entries[j].substr(id.size() + kPair.size());
      if (!Trim(more).empty()) value += ", " + more;
      entries[j].clear();
    }
    value = Trim(value);
    // A blank first entry leaves its joining comma in front: " " and then "b" make " , b", trimmed
    // to ", b", and the comma goes.
    if (!value.empty() && value.front() == ',') value.erase(0, 1);
    answers[id] = value;
  }
}

}  // namespace

std::vector<PrintedQuestion> CollectPrintout(WizardState& state, const Controls& controls) {
  std::vector<std::string> keys;
  std::map<std::string, std::string> questions, answers;
  std::string group_text;

  // The welcome page is numbered after the last page: with a PageCount of 5 its birth-date label
  // is "page_6_lbl_0".
  const std::string welcome = "page_" + std::to_string(state.PageCount + 1);
  for (const Field& field : kFields) {
    if (!field.label) {
      auto label = controls.Find(welcome + "_lbl_0");
      if (!label || !controls.OwnVisible(*label)) continue;
      keys.push_back("birthday");
      questions["birthday"] = controls.Text(*label);
      const std::string base = welcome + "_dat_0";
      std::string date = Trim(TextOf(controls, base + "y") + "/" + TextOf(controls, base + "m") +
                              "/" + TextOf(controls, base + "d"));
      answers["birthday"] = ParseDate(date) ? date : "N/A";
      continue;
    }
    auto label = controls.Find(field.label);
    if (!label || !controls.OwnVisible(*label)) continue;
    keys.push_back(field.key);
    questions[field.key] = controls.Text(*label);
    answers[field.key] = TextOf(controls, field.input);
  }

  for (std::size_t i = 0; i < controls.Count(); ++i) {
    std::vector<std::string> parts = Split(controls.Name(i), "_");
    // Only names of four parts belong to the questionnaire; in "page_2_lbl_7" the last part, 7, is
    // the question's id.
    if (parts.size() != 4) continue;
    std::string container = controls.Container(i);
    if (container == "frmWelcome" || container == "frmPages(0)") continue;
    const std::string& id = parts[3];
    const std::string text = controls.Text(i);
    switch (controls.Kind(i)) {
      case ControlKind::Label:
        if (!id.empty() && id.front() <= '9' && IsDigit(id.back())) {
          keys.push_back(id);
          questions[id] = text;
        }
        break;
      case ControlKind::TextBox:
        if (id == "1") state.GameName = text;
        // An id ending in a digit is a whole answer. Otherwise the last character tells apart
        // several boxes of one question: "12b" adds its text to group 12.
        if (!id.empty() && IsDigit(id.back()))
          answers[id] = text;
        else if (!id.empty())
          group_text += "|" + id.substr(0, id.size() - 1) + std::string(kPair) + text;
        break;
      case ControlKind::ComboBox: {
        if (controls.ArrayIndex(i) == 0) break;
        // A list's id is taken from its tag, not its name, and again is the fourth part.
        std::vector<std::string> tag = Split(controls.Tag(i), "_");
        if (tag.size() >= 4) answers[tag[3]] = text;  // date lists carry no question name
        break;
      }
      case ControlKind::OptionButton:
        // Only the chosen option writes an answer; "5opt2" is cut to question 5.
        if (controls.Value(i)) answers[id.substr(0, id.find("opt"))] = text;
        break;
      case ControlKind::CheckBox:
        // An unticked box still adds a blank entry, so a group with no ticks gets an empty answer
        // from MergeGroups.
        group_text += "|" + id.substr(0, id.find("opt")) + std::string(kPair) +
                      (controls.Value(i) ? text : std::string(" "));
        break;
      default:
        break;
    }
  }
  MergeGroups(group_text, answers);

  std::vector<PrintedQuestion> printout;
  // A key without an answer gets an empty string here, because operator[] on the map creates one.
  for (const std::string& key : keys) printout.push_back({questions[key], answers[key]});
  return printout;
}

std::string WrapText(std::string_view text) {
  std::u32string rest = CodePoints(text);
  // Counts code points, not bytes, so a multi-byte character is never cut. 250 of them give two
  // full lines and a rest of 10; exactly 240 give two lines, and the line feed after the second is
  // dropped at the end.
  const size_t cuts = rest.size() / 120;
  std::string out;
  size_t at = 0;
  for (size_t n = 0; n < cuts; ++n, at += 120) {
    for (size_t i = at; i < at + 120; ++i) out += Utf8Of(rest[i]);
    out += '\n';
  }
  for (size_t i = at; i < rest.size(); ++i) out += Utf8Of(rest[i]);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

platform::Status PrintForm(platform::print::Printer& printer, const std::string& game,
                           const std::vector<PrintedQuestion>& questions) {
  for (std::string_view line : {std::string_view("Product Registration"), std::string_view()})
    printer.PrintLine(line);
  printer.PrintLine(game);
  printer.PrintLine("");
  printer.PrintLine("");
  int n = 0;
  for (const PrintedQuestion& q : questions) {
    printer.PrintLine(WrapText(std::to_string(++n) + ".\t" + q.question));
    printer.PrintLine("");
    std::string block;
    if (!q.answer.empty())  // an empty answer has no pieces
      for (const std::string& piece : Split(q.answer, "'|'")) block += "\t" + piece + "\r\n";
    printer.PrintLine(WrapText(block));
    printer.PrintLine("");
  }
  return printer.EndDoc();
}

}  // namespace register_wizard
