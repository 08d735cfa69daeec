/*
 * Covers the way from settings text to typed values and on to the wizard's texts, colours and page
 * contents. The small converters come first; they report unusable text as an empty optional.
 * ApplyLanguageSettings builds on such values: it returns the settings for the window and its
 * controls and writes shared ones, such as default colours and error texts, to the WizardState, so
 * what the state held before can show through.
 */
#include "register/settings_document.h"

#include <gtest/gtest.h>

namespace register_wizard {
namespace {

// Halves go to the even neighbour: 9000.5 becomes 9000 and 9001.5 becomes 9002. 32767.5 would
// round to 32768, which no longer fits, so it has no value. Blanks around the number are accepted,
// but units, exponents and the words for infinity are not.
TEST(SettingsValues, TwipsRoundHalfToEvenWithinSixteenBits) {
  const std::pair<const char*, std::optional<std::int16_t>> cases[] = {
      {"9000.5", 9000},
      {"9001.5", 9002},
      {" 120 ", 120},
      {"-15", -15},
      {"+7", 7},
      {"32767", 32767},
      {"-32768", -32768},
      {"32767.5", std::nullopt},
      {"40000", std::nullopt},
      {"", std::nullopt},
      {"12px", std::nullopt},
      {"1e3", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"--1", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ToTwips(text), expected) << text;
}

// Up to eight digits are taken as a 32-bit pattern, so FFFFFFFF comes out as -1 and must not be
// mistaken for a failure. Unlike twips, colours allow neither blanks nor a sign.
TEST(SettingsValues, ColoursAreHexadecimalBgr) {
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"FF", 0xFF},
      {"ffffff", 0xFFFFFF},
      {"0", 0},
      {"80000005", static_cast<std::int32_t>(0x80000005)},
      {"FFFFFFFF", -1},
      {"", std::nullopt},
      {"G0", std::nullopt},
      {"123456789", std::nullopt},
      {" FF", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ToColour(text), expected) << text;
}

TEST(SettingsValues, FlagsLineBreaksAndTheLegalText) {
  EXPECT_TRUE(ToFlag("1"));
  // The comparison is exact; even a blank before the 1 makes the flag false.
  for (const char* text : {"true", "0", "", " 1"}) EXPECT_FALSE(ToFlag(text)) << text;
  // Each grave accent becomes one CR LF pair, so two in a row leave an empty line.
  EXPECT_EQ(LineBreaks("a`b``"), "a\r\nb\r\n\r\n");
  // The legal text has extra marks: double braces turn into quotation marks and "||" into "&&",
  // which a Windows caption shows as a single ampersand.
  EXPECT_EQ(LegalCaption("press {{OK}}||go on`x"), "press \"OK\"&&go on\r\nx");
  // Trim takes off blanks alone. The final tab stops it, so the blank before the tab stays.
  EXPECT_EQ(Trim("  a b \t "), "a b \t");
}

// A state whose language element is already loaded, which is what ApplyLanguageSettings reads
// from.
WizardState StateWith(const std::string& language_xml) {
  WizardState state;
  EXPECT_TRUE(state.LanguageDoc.LoadText(language_xml).ok());
  return state;
}

// One element mixes good, bad and absent values to tell three outcomes apart: a good value is
// applied, a bad one gives no value, and an absent colour falls back to the default held in the
// state.
TEST(LanguageSettings, AppliesWhatTheElementSuppliesAndKeepsTheRest) {
  WizardState state = StateWith(R"(<language id="English" country="else" width="9001.5"
      height="40000" title="Register" backcolor="FF00">
    <selectlanguage>Choose`now</selectlanguage>
    <onlineonly>1</onlineonly>
    <dataerror>Bad data</dataerror>
    <methodpage>
      <text x="10" y="20" width="9000.5" src="a`b" forecolor="zz"/>
      <legal src="press {{OK}}||go on"/>
      <online src="On`line" backcolor="12"/>
    </methodpage>
    <thanksfax src="t"/>
  </language>)");
  // Set beforehand so that the test can see which earlier values survive: the element has neither
  // a forecolor nor an error text for the region.
  state.DefaultForeColor = 0x123;
  state.ErrorRegionText = "kept";
  LanguageSettings s = ApplyLanguageSettings(state);
  EXPECT_EQ(s.Width, 9002);
  EXPECT_FALSE(s.Height.has_value());  // out of range: the window keeps its height
  EXPECT_EQ(s.Title, "Register");
  EXPECT_EQ(s.SelectLanguageCaption, "Choose`now");  // no line-break conversion here
  EXPECT_EQ(state.DefaultForeColor, 0x123);          // no forecolor: the previous value stays
  EXPECT_EQ(state.DefaultBackColor, 0xFF00);
  EXPECT_TRUE(state.OnlineOnly);
  EXPECT_EQ(state.DataErrorText, "Bad data");
  EXPECT_EQ(state.ErrorRegionText, "kept");

  EXPECT_EQ(s.lblMethod.Left, 10);
  EXPECT_EQ(s.lblMethod.Top, 20);
  EXPECT_EQ(s.lblMethod.Width, 9000);
  EXPECT_FALSE(s.lblMethod.Height.has_value());
  EXPECT_FALSE(s.lblMethod.ForeColor.has_value());  // present but bad: keeps its colour
  EXPECT_EQ(s.lblMethod.Caption, "a\r\nb");
  EXPECT_EQ(s.lblLegal.Caption, "press \"OK\"&&go on");
  EXPECT_EQ(s.optOnline.Caption, "On`line");  // options keep the grave accent
  EXPECT_EQ(s.optOnline.BackColor, 0x12);
  EXPECT_EQ(s.optOnline.ForeColor, 0x123);
  // A missing element keeps place and caption and takes the default colour.
  EXPECT_FALSE(s.lblErrorRefused.Caption.has_value());
  EXPECT_FALSE(s.lblErrorRefused.Left.has_value());
  EXPECT_EQ(s.lblErrorRefused.ForeColor, 0x123);
  EXPECT_EQ(s.optPrint.BackColor, 0xFF00);
  EXPECT_EQ(s.lblThanksPrint.Caption, "t");
}

TEST(LanguageSettings, OnlineOnlyIsClearedByAnyOtherText) {
  for (const char* text : {"true", "0", ""}) {
    WizardState state = StateWith(std::string("<l><onlineonly>") + text + "</onlineonly></l>");
    // Starts as true, so a flag that was merely left alone would fail the test.
    state.OnlineOnly = true;
    ApplyLanguageSettings(state);
    EXPECT_FALSE(state.OnlineOnly) << text;
  }
}

TEST(LanguageSettings, PageTexts) {
  std::string xml = "<l><userinfo><country/></userinfo><welcome><object id=\"0\"/></welcome>";
  // Makes 21 pages, one more than can be shown, to reach the upper bound.
  for (int i = 1; i <= 21; ++i) xml += "<page n=\"" + std::to_string(i) + "\"><object/></page>";
  xml += "</l>";
  WizardState state = StateWith(xml);
  ApplyLanguageSettings(state);
  // Only twenty questionnaire frames exist; a 21st page is not counted.
  EXPECT_EQ(state.PageCount, 20);
  // A page is kept as its own XML text, and its index is its number, counted from 1.
  EXPECT_EQ(state.PageText[1], R"(<page n="1"><object/></page>)");
  EXPECT_EQ(state.PageText[20], R"(<page n="20"><object/></page>)");
  EXPECT_EQ(state.PageText[0], "<page></page>");
  // The contents of the welcome element are wrapped in a page element, so they have the same form
  // as the other pages.
  EXPECT_EQ(state.WelcomeText, R"(<page><object id="0"/></page>)");

  WizardState empty;  // no language element at all: only the page texts are set
  // A count left from an earlier language must go back to 0.
  empty.PageCount = 3;
  ApplyLanguageSettings(empty);
  EXPECT_EQ(empty.PageCount, 0);
  EXPECT_EQ(empty.PageText[0], "<page></page>");
  EXPECT_EQ(empty.WelcomeText, "<page></page>");
}

}  // namespace
}  // namespace register_wizard
