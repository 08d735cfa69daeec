/*
 * Fills the first screen's country list, applies the choice of a country and looks up the age rule
 * that goes with it. LoadCountry builds the list and may pass a default to ChooseCountry, which
 * sets the language, the country field and CountryName together. ChooseCountry searches the
 * language list as it stands, so that list has to be filled beforehand. LoadAgeLimit works later
 * from the text of the country control rather than from the list.
 */
#include "register/region.h"

#include <string>

#include "register/settings_document.h"
#include "register/text_case.h"

namespace register_wizard {

namespace xml = platform::xml;

namespace {

constexpr char kOther[] = "Other";

struct CountryLanguage {
  std::string_view country;
  std::string_view language;
};

// The language a country picks on the first screen; exact texts. Every other entry, "Other"
// included, picks "English"; the blank entry picks the blank language entry.
constexpr CountryLanguage kCountryLanguages[] = {
    {"France", "French"},        {"France (European Territory)", "French"},
    {"French Guyana", "French"}, {"French Southern Territories", "French"},
    {"Italy", "Italian"},        {"Spain", "Spanish"},
    {"Argentina", "Spanish"},    {"Venezuela", "Spanish"},
    {"Bolivia", "Spanish"},      {"Colombia", "Spanish"},
    {"Costa Rica", "Spanish"},   {"Cuba", "Spanish"},
    {"Ecuador", "Spanish"},      {"El Salvador", "Spanish"},
    {"Guatemala", "Spanish"},    {"Nicaragua", "Spanish"},
    {"Paraguay", "Spanish"},     {"Mexico", "Spanish"},
    {"Puerto Rico", "Spanish"},  {"Uruguay", "Spanish"},
    {"Germany", "German"},       {"Austria", "German"},
    {"Netherlands", "Dutch"},    {"Netherlands Antilles", "Dutch"},
};

// Compares whole texts with case and blanks counting, so a country spelled differently in
// config.xml falls through to "English".
std::string_view LanguageOf(std::string_view country) {
  for (const CountryLanguage& row : kCountryLanguages) {
    if (row.country == country) return row.language;
  }
  return "English";
}

}  // namespace

// No selection, or an index past the end, reads as an empty text.
std::string ListChoice::Text() const {
  if (selected < 0 || selected >= static_cast<int>(entries.size())) return {};
  return entries[static_cast<std::size_t>(selected)];
}

// Takes the first equal entry. Without a match the selection stays, which ChooseCountry relies on.
bool ListChoice::Select(std::string_view text) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == text) {
      selected = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

void LoadCountry(WizardState& state, FirstScreen& screen) {
  ListChoice& list = screen.cmbCountry;
  list = ListChoice{};
  // The blank entry takes index 0, so the first country from config.xml is at index 1.
  list.entries.emplace_back();
  std::string wanted = LowerCase(Trim(state.CountryName));
  int remembered = -1;
  std::string src = state.ConfigDoc.SelectOne("//country").Attribute("src").value_or("");
  // Splitting an empty src would add a second blank entry, so it is skipped.
  if (!src.empty()) {
    std::size_t start = 0;
    while (true) {
      std::size_t bar = src.find('|', start);
      std::string piece = src.substr(start, bar == std::string::npos ? bar : bar - start);
      // The size before the push is the index this piece is about to get. With "Italy|Spain" and "
      // spain " remembered, Spain gets index 2.
      if (LowerCase(Trim(piece)) == wanted) remembered = static_cast<int>(list.entries.size());
      list.entries.push_back(std::move(piece));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  list.entries.emplace_back(kOther);
  // Index 1 always exists: it is the first country, or "Other" when config.xml lists none.
  if (state.UseDefault == "1") ChooseCountry(state, screen, remembered >= 0 ? remembered : 1);
}

void ChooseCountry(WizardState& state, FirstScreen& screen, int index) {
  if (index < 0 || index >= static_cast<int>(screen.cmbCountry.entries.size())) return;
  screen.cmbCountry.selected = index;
  std::string country = screen.cmbCountry.Text();
  // Enabled anew on each choice, so that leaving Germany unlocks the language list again.
  screen.cmbLanguage.enabled = true;
  if (index == 0) {
    screen.cmbLanguage.selected = screen.cmbLanguage.entries.empty() ? -1 : 0;
  } else {
    // A language that config.xml does not offer leaves the language choice as it was.
    screen.cmbLanguage.Select(LanguageOf(country));
    if (country == "Germany") screen.cmbLanguage.enabled = false;
  }
  screen.txtCountry = country;
  state.CountryName = country;
  // The buyer can type a country only after picking "Other"; until then the field holds that word.
  screen.txtCountryEnabled = country == kOther;
}

void LoadAgeLimit(WizardState& state, Controls& controls) {
  xml::Node age = state.ConfigDoc.SelectOne("//age");
  std::string country;
  if (std::optional<std::size_t> field = controls.Find("txtCountry")) {
    country = controls.Text(*field);
  }
  xml::Node rule;
  for (const xml::Node& object : age.SelectAll("object")) {
    // An object without a country attribute never matches, not even when the country text is
    // empty. The first match wins.
    if (object.Attribute("country") == country) {
      rule = object;
      break;
    }
  }
  if (!rule) rule = age.SelectOne("else");
  // The spelling "patten" is part of the control's name and must stay. With a PageCount of 5 this
  // is "page_6_dat_0_patten".
  std::string companion = "page_" + std::to_string(state.PageCount + 1) + "_dat_0_patten";
  if (std::optional<std::size_t> target = controls.Find(companion)) {
    controls.SetText(*target, rule.Attribute("age").value_or(""));
  }
  state.AgePrompt = rule.Attribute("prompt").value_or("");
  state.AgeOption = rule.Attribute("option").value_or("");
}

void CityOrStateChanged(Controls& controls, std::string_view combo_name) {
  // Lower case is used only to recognise the list; the lookup below uses the name as given.
  std::string lower = LowerCase(combo_name);
  std::string_view field = lower == "cmbcity" ? "txtCity" : lower == "cmbstate" ? "txtState" : "";
  if (field.empty()) return;
  std::optional<std::size_t> from = controls.Find(combo_name);
  std::optional<std::size_t> to = controls.Find(field);
  if (from && to) controls.SetText(*to, controls.Text(*from));
}

}  // namespace register_wizard
