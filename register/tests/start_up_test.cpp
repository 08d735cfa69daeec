/*
 * Runs StartUp on a temporary folder with different settings files and argument lines. Built-in
 * values give way to the settings file, and those give way to the arguments; the resulting
 * language and country then decide which language element is loaded and what the first screen
 * shows. The outcome has two levels: a Result that can fail, and within a good Result either Ready
 * or NoSettings. The later tests mark the border between a file that counts as absent or damaged
 * and one whose contents are refused.
 */
#include "register/start_up.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace register_wizard {
namespace {

using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Puts together a whole settings file, with a fixed country list between the default values and
// the language elements.
std::string Config(const std::string& defaults, const std::string& languages) {
  return "<settings>" + defaults + "<country src=\"France|Germany|Italy\"/>" + languages +
         "</settings>";
}

// Writes all the default elements even when they are empty, because a file that lacks them is
// refused, as the test for broken settings shows.
std::string Defaults(const std::string& language = "", const std::string& url = "",
                     const std::string& use_default = "") {
  return "<use_default>" + use_default + "</use_default><default_language>" + language +
         "</default_language><default_country/><default_gamename>Game</default_gamename>"
         "<default_url>" +
         url + "</default_url>";
}

// The two French elements let the tests tell a match on the country from the one for every
// country. The odd spelling of ENGLISH and " Else " checks how names are compared and shown.
const char kLanguages[] =
    R"(<language id="ENGLISH" country="else" title="en"/>
       <language id="French" country="France" title="fr-fr"/>
       <language id="French" country="else" title="fr"/>
       <language id="German" country=" Else " title="de"/>)";

struct Run {
  WizardState state;
  FirstScreen screen;
  // Begins as an error, so a Run that never went through StartUp cannot pass for a good one.
  platform::Result<StartUpOutcome> outcome = platform::Error{"not run"};
};

// Each call begins with a fresh state and screen, so runs within a test share nothing but the
// folder and its files.
std::unique_ptr<Run> StartIn(const TempDir& dir, std::string_view args) {
  auto run = std::make_unique<Run>();
  run->outcome = StartUp(run->state, run->screen, dir.path(), args);
  return run;
}

TEST(StartUp, DefaultsThenSettingsThenArgumentsDecide) {
  TempDir dir;
  WriteBytes(dir / "config.xml", Config(Defaults("", "   "), kLanguages));
  struct Case {
    const char* args;
    std::string url;
    std::string game;
  };
  // An empty "/url=" counts as given and clears the address, while a blank default_url in the file
  // does not. A value with a second "=" splits into three parts and is skipped. When a key is
  // repeated, the last one wins.
  const Case cases[] = {
      {"", std::string(ProductionSubmitUrl()), "Game"},  // a blank default_url keeps the built-in
      {"/url=", "", "Game"},
      {"/url=https://a/b=c", std::string(ProductionSubmitUrl()), "Game"},  // three parts: ignored
      {"/Game=X", std::string(ProductionSubmitUrl()), "Game"},             // keys keep their case
      {"/game=  X  ", std::string(ProductionSubmitUrl()), "X"},
      {"/game=A /game=B /url=https://h/r.asp", "https://h/r.asp", "B"},
  };
  for (const Case& c : cases) {
    auto run = StartIn(dir, c.args);
    ASSERT_TRUE(run->outcome.ok()) << c.args;
    EXPECT_EQ(*run->outcome, StartUpOutcome::Ready);
    EXPECT_EQ(run->state.SubmitUrl, c.url) << c.args;
    EXPECT_EQ(run->state.GameName, c.game) << c.args;
    EXPECT_TRUE(run->state.CheckMode);
  }
}

TEST(StartUp, TestModeNeedsAFileNamedNocheck) {
  TempDir dir;
  WriteBytes(dir / "config.xml", Config(Defaults(), kLanguages));
  // A folder of that name must not switch the mode.
  std::filesystem::create_directory(dir / "nocheck.txt");
  EXPECT_TRUE(StartIn(dir, "")->state.CheckMode);
  std::filesystem::remove(dir / "nocheck.txt");
  // The file is empty: its presence is enough, its contents do not matter.
  WriteBytes(dir / "nocheck.txt", "");
  auto run = StartIn(dir, "");
  EXPECT_FALSE(run->state.CheckMode);
  // Test mode also changes the address the registration goes to.
  EXPECT_EQ(run->state.SubmitUrl, TestSubmitUrl());
}

// Follows a requested language through both choices: which names the list offers, and which
// language element is loaded.
TEST(StartUp, LanguageListAndLanguageChoice) {
  TempDir dir;
  WriteBytes(dir / "config.xml", Config(Defaults(), kLanguages));
  // Neither name is written as in the file, yet both match. The element for France is preferred to
  // the French one for every country.
  auto run = StartIn(dir, "/language=french /country=france");
  ASSERT_TRUE(run->outcome.ok());
  // "Else" with a capital is not listed, but a language for every country is found by it.
  EXPECT_EQ(run->screen.cmbLanguage.entries, (std::vector<std::string>{"", "English", "French"}));
  EXPECT_EQ(run->state.LanguageDoc.Root().Attribute("title"), "fr-fr");
  EXPECT_EQ(run->screen.cmbLanguage.selected, -1);  // no pre-selection without /default=1

  // Belgium has no French element of its own, so the one for every country is used.
  run = StartIn(dir, "/language=French /country=Belgium");
  EXPECT_EQ(run->state.LanguageDoc.Root().Attribute("title"), "fr");
  run = StartIn(dir, "/language=german");
  EXPECT_EQ(run->state.LanguageName, "English");  // not in the list, so back to English
  EXPECT_EQ(run->state.LanguageDoc.Root().Attribute("title"), "en");

  // The fallback to English does not reach the list: Latin was asked for and is not there, so the
  // blank entry is selected even though English is loaded.
  run = StartIn(dir, "/language=Latin /default=1");
  EXPECT_EQ(run->state.LanguageName, "English");
  EXPECT_EQ(run->screen.cmbLanguage.selected, 0);      // the blank entry
  EXPECT_EQ(run->screen.cmbCountry.Text(), "France");  // the first country
  EXPECT_EQ(run->screen.txtCountry, "France");

  run = StartIn(dir, "/language=french /default=1");
  EXPECT_EQ(run->screen.cmbLanguage.Text(), "French");
}

// The only element is for a single country, and neither English nor that country was asked for.
// The first element is then loaded, and the state takes its name.
TEST(StartUp, NoMatchLoadsTheFirstLanguageElement) {
  TempDir dir;
  WriteBytes(dir / "config.xml",
             Config(Defaults(), R"(<language id="Dutch" country="Netherlands" title="nl"/>)"));
  auto run = StartIn(dir, "");
  ASSERT_TRUE(run->outcome.ok());
  EXPECT_EQ(run->state.LanguageName, "Dutch");
  EXPECT_EQ(run->state.LanguageDoc.Root().Attribute("title"), "nl");
}

TEST(StartUp, MissingOrBrokenSettings) {
  TempDir dir;
  // The folder is still empty. A missing file is a normal outcome with a message for the user, not
  // a failed Result, and no language or list has been set by then.
  auto run = StartIn(dir, "");
  ASSERT_TRUE(run->outcome.ok());
  EXPECT_EQ(*run->outcome, StartUpOutcome::NoSettings);
  EXPECT_FALSE(run->state.ErrorMessage.empty());
  EXPECT_TRUE(run->state.LanguageName.empty());
  EXPECT_TRUE(run->screen.cmbLanguage.entries.empty());

  std::string many;
  // Uses up 101 positions, so an English element put after them lies beyond the part of the file
  // that is searched.
  for (int i = 0; i < 101; ++i) many += "<language id=\"x\" country=\"Spain\"/>";
  // In order: most default values missing, a language without an id, one without a country, one
  // with a blank id, and English too far down the file. Each of these makes the Result fail.
  const std::string broken[] = {
      "<settings><use_default/></settings>",
      Config(Defaults(), R"(<language country="else"/>)"),
      Config(Defaults(), R"(<language id="English"/>)"),
      Config(Defaults(), R"(<language id="  " country="else"/>)"),
      Config(Defaults(), many + R"(<language id="English" country="else"/>)"),
  };
  for (const std::string& config : broken) {
    WriteBytes(dir / "config.xml", config);
    EXPECT_FALSE(StartIn(dir, "")->outcome.ok()) << config;
  }
  // many.size() / 101 is the length of one element, so this keeps exactly 100 of them. English
  // then stands at position 100 counted from 0.
  WriteBytes(dir / "config.xml",
             Config(Defaults(), many.substr(0, many.size() / 101 * 100) +
                                    R"(<language id="English" country="else"/>)"));
  EXPECT_TRUE(StartIn(dir, "")->outcome.ok());  // position 100 is the last one listed
}

// A settings file nested far too deep is a damaged one: the same message, no crash.
TEST(StartUp, DeepSettingsAreDamagedSettings) {
  TempDir dir;
  // Plain text that is not XML supplies the message to compare with, so the test does not repeat
  // its wording.
  WriteBytes(dir / "config.xml", "damaged");
  auto broken = StartIn(dir, "");
  ASSERT_TRUE(broken->outcome.ok());
  ASSERT_EQ(*broken->outcome, StartUpOutcome::NoSettings);

  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<x>";
  for (int i = 0; i < 100000; ++i) deep += "</x>";
  // Apart from the nesting, the file is a usable one with an English element, so the depth alone
  // decides the outcome.
  WriteBytes(dir / "config.xml",
             Config(Defaults(), "<language id=\"English\" country=\"else\"><errorregion>" + deep +
                                    "</errorregion></language>"));
  auto run = StartIn(dir, "");
  ASSERT_TRUE(run->outcome.ok());
  EXPECT_EQ(*run->outcome, StartUpOutcome::NoSettings);
  // Both kinds of damage must look the same to the user.
  EXPECT_EQ(run->state.ErrorMessage, broken->state.ErrorMessage);
}

}  // namespace
}  // namespace register_wizard
