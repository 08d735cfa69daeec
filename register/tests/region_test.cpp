/*
 * Exercises the region screen and the rules that hang on the chosen country. LoadCountry fills the
 * country list from the settings and may pre-select an entry, ChooseCountry then keeps the
 * language list, the country field and the state in step, and LoadAgeLimit copies the limit for
 * the country into a hidden companion field. Most tests start from a small fixture that loads
 * settings and fills the lists in the order the code needs.
 */
#include "register/region.h"

#include <gtest/gtest.h>

#include "register/tests/fake_controls.h"

namespace register_wizard {
namespace {

using testing::FakeControl;
using testing::FakeControls;

// A region screen as it stands after loading. The settings fragment gets a root element here, so a
// test passes just the elements it is about, or an empty string for none.
struct Region {
  WizardState state;
  FirstScreen screen;

  explicit Region(const std::string& settings, std::string country = "", std::string use = "") {
    // A fatal ASSERT cannot be used in a constructor, so a parse failure is recorded and the
    // set-up goes on.
    EXPECT_TRUE(state.ConfigDoc.LoadText("<s>" + settings + "</s>").ok());
    state.CountryName = std::move(country);
    state.UseDefault = std::move(use);
    // The languages must be in place before LoadCountry, because a pre-selected country also
    // selects its language from this list.
    screen.cmbLanguage.entries = {"", "English", "French", "German", "Spanish"};
    LoadCountry(state, screen);
  }
  // Compares exactly, blanks and case included. A missing country gives -1, which is also the
  // value for "nothing selected".
  int Index(std::string_view country) const {
    for (std::size_t i = 0; i < screen.cmbCountry.entries.size(); ++i) {
      if (screen.cmbCountry.entries[i] == country) return static_cast<int>(i);
    }
    return -1;
  }
};

// The list opens with a blank entry and closes with "Other", and an empty or missing source adds
// nothing between them. Without the default flag nothing is selected, which is -1 and not the
// blank entry 0.
TEST(RegionList, EntriesAndPreselection) {
  EXPECT_EQ(Region(R"(<country src="A|B"/>)").screen.cmbCountry.entries,
            (std::vector<std::string>{"", "A", "B", "Other"}));
  EXPECT_EQ(Region(R"(<country src=""/>)").screen.cmbCountry.entries,
            (std::vector<std::string>{"", "Other"}));
  EXPECT_EQ(Region("").screen.cmbCountry.entries, (std::vector<std::string>{"", "Other"}));
  EXPECT_EQ(Region(R"(<country src="A|B"/>)", "", "").screen.cmbCountry.selected, -1);

  // Blanks around the wanted country and its letter case are ignored: " gerMANY " finds "Germany",
  // and the state takes over the spelling of the list. Germany also fixes the language, so that
  // list is disabled.
  Region germany(R"(<country src="France|Germany"/>)", " gerMANY ", "1");
  EXPECT_EQ(germany.screen.cmbCountry.Text(), "Germany");
  EXPECT_EQ(germany.screen.cmbLanguage.Text(), "German");
  EXPECT_FALSE(germany.screen.cmbLanguage.enabled);
  EXPECT_EQ(germany.state.CountryName, "Germany");
  EXPECT_EQ(germany.screen.txtCountry, "Germany");
  EXPECT_FALSE(germany.screen.txtCountryEnabled);

  // An unknown country falls back to entry 1, the first one after the blank.
  Region nothing(R"(<country src="Spain|Italy"/>)", "Peru", "1");
  EXPECT_EQ(nothing.screen.cmbCountry.Text(), "Spain");
  EXPECT_EQ(nothing.screen.cmbLanguage.Text(), "Spanish");
  // The entries are "", "Italy", "x", "italy " and "Other", so both index 1 and index 3 match.
  Region twice(R"(<country src="Italy|x|italy "/>)", "ITALY", "1");
  EXPECT_EQ(twice.screen.cmbCountry.selected, 3);  // the later match
  // With no countries listed, entry 1 is "Other".
  EXPECT_EQ(Region(R"(<country src=""/>)", "", "1").screen.cmbCountry.Text(), "Other");
}

TEST(RegionList, ChoosingACountryPicksItsLanguage) {
  Region r(R"(<country src="Germany|Austria| France|Other2"/>)");
  ChooseCountry(r.state, r.screen, r.Index("Germany"));
  EXPECT_FALSE(r.screen.cmbLanguage.enabled);
  // Austria suggests German but leaves the list open, unlike Germany just before. The order also
  // shows that a disabled language list is enabled again.
  ChooseCountry(r.state, r.screen, r.Index("Austria"));
  EXPECT_EQ(r.screen.cmbLanguage.Text(), "German");
  EXPECT_TRUE(r.screen.cmbLanguage.enabled);
  ChooseCountry(r.state, r.screen, r.Index(" France"));  // blanks keep it from the table
  EXPECT_EQ(r.screen.cmbLanguage.Text(), "English");
  ChooseCountry(r.state, r.screen, r.Index("Other"));
  EXPECT_EQ(r.screen.txtCountry, "Other");
  EXPECT_TRUE(r.screen.txtCountryEnabled);
  // The blank entry clears both the language and the stored country.
  ChooseCountry(r.state, r.screen, 0);
  EXPECT_EQ(r.screen.cmbLanguage.selected, 0);
  EXPECT_EQ(r.state.CountryName, "");
  ChooseCountry(r.state, r.screen, 99);  // not an entry: nothing changes
  EXPECT_EQ(r.screen.cmbCountry.selected, 0);
}

// The match is exact here, unlike the pre-selection: "france" and "France " both get the rule of
// the else element. An exact match with an empty age still wins, so Italy has no limit rather than
// 13.
TEST(AgeLimit, ExactCountryElseTheRuleForTheRest) {
  const char settings[] = R"(<age>
      <object country="France" age="18" prompt="too young fr" option="1"/>
      <object country="Italy" age="" prompt="it" option="0"/>
      <else age="13" prompt="too young" option="0"/></age>)";
  struct Case {
    const char* country;
    const char* age;
    const char* prompt;
    const char* option;
  };
  const Case cases[] = {
      {"France", "18", "too young fr", "1"},
      {"france", "13", "too young", "0"},
      {"France ", "13", "too young", "0"},
      {"Italy", "", "it", "0"},
  };
  for (const Case& c : cases) {
    Region r(settings);
    // The companion field is on the page after the last questionnaire page: with two pages its
    // name starts with page_3.
    r.state.PageCount = 2;
    FakeControls controls;
    controls.Add({.name = "txtCountry", .text = c.country});
    // The old text proves that the field is overwritten, even when the new limit is empty.
    controls.Add({.name = "page_3_dat_0_patten", .text = "old"});
    LoadAgeLimit(r.state, controls);
    EXPECT_EQ(controls.Named("page_3_dat_0_patten").text, c.age) << c.country;
    EXPECT_EQ(r.state.AgePrompt, c.prompt);
    EXPECT_EQ(r.state.AgeOption, c.option);
  }
  Region none("");  // no rules and no companion: no limit, nothing breaks
  FakeControls empty;
  // A prompt left from an earlier country must be cleared when no rule applies.
  none.state.AgePrompt = "x";
  LoadAgeLimit(none.state, empty);
  EXPECT_EQ(none.state.AgePrompt, "");
}

TEST(AgeLimit, CityAndStateListsFillTheirFields) {
  FakeControls controls;
  controls.Add({.kind = ControlKind::ComboBox, .name = "cmbCity", .text = "Lyon"});
  controls.Add({.name = "txtCity"});
  // The text of the list is copied to the text field that shares the rest of its name, cmbCity to
  // txtCity.
  CityOrStateChanged(controls, "cmbCity");
  EXPECT_EQ(controls.Named("txtCity").text, "Lyon");
  CityOrStateChanged(controls, "cmbState");  // no such controls: nothing happens
}

}  // namespace
}  // namespace register_wizard
