/*
 * Brings the wizard from nothing to a loaded language document. Settings are layered, with later
 * layers winning: built-in values, then the default elements of config.xml, then the command-line
 * arguments. The language list is filled after that, since it checks the final language name and
 * may reset it to English, and LoadLanguage comes later still because it searches by that name. A
 * config.xml that cannot be loaded is an ordinary outcome with a message in the state, while
 * incomplete settings travel up as an Error.
 */
#include "register/start_up.h"

#include <array>
#include <cstdio>
#include <system_error>

#include "register/get_command_line.h"
#include "register/region.h"
#include "register/settings_document.h"
#include "register/text_case.h"

namespace register_wizard {

namespace fs = std::filesystem;
namespace xml = platform::xml;
using platform::Error;
using platform::Result;
using platform::Status;

namespace {

// The language list remembers ids by position up to this index only.
constexpr std::size_t kMaxLanguagePosition = 100;

// One of the five default elements: they must exist, their text may be empty.
Result<std::string> DefaultText(const xml::Document& doc, std::string_view path) {
  xml::Node node = doc.SelectOne(path);
  // substr(2) drops the leading "//" for the message, so "//default_url" is reported as
  // "default_url". A path shorter than two characters would throw.
  if (!node) return Error{"config.xml lacks the element " + std::string(path.substr(2))};
  return node.Text();
}

// Only a missing attribute is an error here. An empty value passes, and callers that need text
// must check for it themselves.
Result<std::string> LanguageAttribute(const xml::Node& language, std::string_view name) {
  std::optional<std::string> value = language.Attribute(name);
  if (!value) {
    return Error{"config.xml: a language element lacks the attribute " + std::string(name)};
  }
  return *value;
}

void ApplyArguments(WizardState& state, std::string_view argument_text) {
  std::vector<std::string> args = GetCommandLine(argument_text, 5);
  // Starts at 1, so the entry at index 0 is not read as a setting.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::size_t equals = arg.find('=');
    // An argument counts when it has exactly one "=". "game=Chess" is used, while "game" and
    // "game=a=b" are skipped without a message.
    if (equals == std::string::npos || arg.find('=', equals + 1) != std::string::npos) continue;
    std::string key = arg.substr(0, equals);
    // The value is trimmed but the key is not, and keys match in lower case only. An empty value
    // does overwrite, unlike an empty default element in config.xml; of two arguments with the
    // same key the later one wins.
    std::string value = Trim(std::string_view(arg).substr(equals + 1));
    if (key == "game") state.GameName = value;
    if (key == "url") state.SubmitUrl = value;
    if (key == "language") state.LanguageName = value;
    if (key == "country") state.CountryName = value;
    if (key == "default") state.UseDefault = value;
  }
}

// Fills the language list; the entry whose id matches `LanguageName` (any case) is remembered.
Result<int> FillLanguageList(WizardState& state, ListChoice& list) {
  list = ListChoice{};
  // The blank entry takes position 0, so `counter` equals the position of the entry added last,
  // and a `remembered` of 0 means the blank one.
  list.entries.emplace_back();
  int counter = 0;
  int remembered = 0;
  bool found = false;
  std::vector<xml::Node> languages = state.ConfigDoc.SelectAll("//language");
  for (std::size_t i = 0; i < languages.size(); ++i) {
    Result<std::string> country = LanguageAttribute(languages[i], "country");
    if (!country) return Error{country.error()};
    // Variants of a language for a particular country get no entry of their own.
    if (Trim(*country) != "else") continue;
    ++counter;
    Result<std::string> id_text = LanguageAttribute(languages[i], "id");
    if (!id_text) return Error{id_text.error()};
    std::string id = Trim(*id_text);
    if (id.empty()) return Error{"config.xml: a language element for every country has no id"};
    // The limit applies to the position among all language elements, including those skipped
    // above, and not to the length of the list. An "else" element at index 100 is accepted, one at
    // 101 ends start-up.
    if (i > kMaxLanguagePosition) {
      return Error{"config.xml: more language elements than the wizard can list"};
    }
    list.entries.push_back(Capitalised(id));
    // With the ids english and german and the name "GERMAN", the match comes when `counter` is 2,
    // the position of that entry. If an id occurs twice, the later entry is remembered.
    if (LowerCase(id) == LowerCase(state.LanguageName)) {
      remembered = counter;
      found = true;
    }
  }
  if (!found) state.LanguageName = "English";
  return remembered;
}

}  // namespace

std::string_view ProductionSubmitUrl() {
  return REGISTER_PRODUCTION_SUBMIT_URL;
}

std::string_view TestSubmitUrl() {
  return REGISTER_TEST_SUBMIT_URL;
}

Result<StartUpOutcome> StartUp(WizardState& state, FirstScreen& screen,
                               const fs::path& program_folder, std::string_view argument_text) {
  state.ProgramFolder = program_folder.string();
  std::error_code error;
  // The error_code overload does not throw; if the file cannot be examined it returns false, which
  // leaves check mode on.
  state.CheckMode = !fs::is_regular_file(program_folder / "nocheck.txt", error);
  state.SubmitState = kSubmitAccepted;
  state.WizardStep = kStepRegion;

  Status loaded = state.ConfigDoc.LoadFile(program_folder / "config.xml");
  if (!loaded) {
    std::fprintf(stderr, "register: %s\n", loaded.error().c_str());
    // Shown to the buyer in place of an empty message box.
    state.ErrorMessage = "The settings file config.xml is missing or damaged.";
    return StartUpOutcome::NoSettings;
  }

  // Set before the defaults are read, so an empty default_language element leaves English in
  // place.
  state.LanguageName = "English";
  Result<std::string> use_default = DefaultText(state.ConfigDoc, "//use_default");
  if (!use_default) return Error{use_default.error()};
  state.UseDefault = *use_default;
  state.SubmitUrl = std::string(state.CheckMode ? ProductionSubmitUrl() : TestSubmitUrl());
  // Each element must exist, but empty text keeps what its target already holds. An empty
  // default_url therefore leaves the built-in address chosen just above.
  const std::pair<std::string_view, std::string*> defaults[] = {
      {"//default_language", &state.LanguageName},
      {"//default_country", &state.CountryName},
      {"//default_gamename", &state.GameName},
      {"//default_url", &state.SubmitUrl},
  };
  for (const auto& [path, target] : defaults) {
    Result<std::string> text = DefaultText(state.ConfigDoc, path);
    if (!text) return Error{text.error()};
    std::string value = Trim(*text);
    if (!value.empty()) *target = value;
  }

  ApplyArguments(state, argument_text);

  Result<int> remembered = FillLanguageList(state, screen.cmbLanguage);
  if (!remembered) return Error{remembered.error()};

  LoadCountry(state, screen);
  // The test is for exactly "1", and the text from config.xml was stored untrimmed. Otherwise the
  // list keeps its initial selection.
  if (state.UseDefault == "1") screen.cmbLanguage.selected = *remembered;

  Status language = LoadLanguage(state);
  if (!language) return Error{language.error()};
  screen.txtCountry = screen.cmbCountry.Text();
  return StartUpOutcome::Ready;
}

Status LoadLanguage(WizardState& state) {
  std::vector<xml::Node> languages = state.ConfigDoc.SelectAll("//language");
  std::string wanted_id = LowerCase(Trim(state.LanguageName));
  // Has three outcomes: an error, a pointer to the match, or a null pointer when nothing matches.
  // The pointer refers into `languages`, which must stay unchanged while it is in use. Elements
  // after the match are not examined, so a missing attribute there goes unnoticed.
  auto find = [&](const std::string& wanted_country) -> Result<const xml::Node*> {
    for (const xml::Node& language : languages) {
      Result<std::string> id = LanguageAttribute(language, "id");
      if (!id) return Error{id.error()};
      Result<std::string> country = LanguageAttribute(language, "country");
      if (!country) return Error{country.error()};
      if (LowerCase(Trim(*id)) == wanted_id && LowerCase(Trim(*country)) == wanted_country) {
        return &language;
      }
    }
    return static_cast<const xml::Node*>(nullptr);
  };
  // Two full passes, so a match on the country beats "else" whatever their order in the document.
  // For German and Austria, a german element for austria is taken even if the german "else"
  // element stands before it.
  for (const std::string& country : {LowerCase(Trim(state.CountryName)), std::string("else")}) {
    Result<const xml::Node*> match = find(country);
    if (!match) return Error{match.error()};
    if (*match) return state.LanguageDoc.LoadText((*match)->Xml());
  }
  if (languages.empty()) return platform::Ok();  // the language document keeps its content
  // Neither pass matched, so the first element is used whatever its country. LanguageName has to
  // follow it, because the submission later sends that name.
  Result<std::string> id = LanguageAttribute(languages.front(), "id");
  if (!id) return Error{id.error()};
  state.LanguageName = *id;
  return state.LanguageDoc.LoadText(languages.front().Xml());
}

}  // namespace register_wizard
