// The settings document (config.xml): value conventions shared by the whole wizard, the label
// and option forms, and the first part of applying a language element (window settings,
// message texts, page texts, and the labels of the method, error and thanks pages).
//
// Applying a language element never reports a problem: every step stands alone, and a step
// whose element or attribute is missing, or whose value does not convert, is dropped so its
// target keeps the value it had. Here a dropped step is an empty optional; the window code
// applies only what is present.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xml.h"
#include "register/wizard_state.h"

namespace register_wizard {

// --- Value conventions -------------------------------------------------------------------------

// Removes leading and trailing spaces (only spaces: tabs and line breaks stay).
std::string Trim(std::string_view text);

// A position or size in twips: a decimal number, rounded to the nearest whole number with halves
// to the even neighbour, that fits a 16-bit signed integer. Blanks around it and a sign are
// allowed. nullopt for anything else ("9000.5" -> 9000, "9001.5" -> 9002, "40000" -> nullopt).
std::optional<std::int16_t> ToTwips(std::string_view text);

// A colour: the text read as a hexadecimal number of 1 to 8 digits into a signed 32-bit value
// ("FF" -> red, "FFFFFF" -> white, "80000005" -> a system colour). nullopt when empty or not
// hexadecimal.
std::optional<std::int32_t> ToColour(std::string_view text);

// True exactly for "1".
bool ToFlag(std::string_view text);

// Every "`" becomes a carriage return and a line feed.
std::string LineBreaks(std::string_view text);

// The caption of the legal text: line breaks, "{{" and "}}" to double quotes, "||" to "&&"
// (which a label shows as one "&"), in this order.
std::string LegalCaption(std::string_view src);

// The colour an element takes from `attribute`: the default when the element or the attribute
// is missing, the value when it converts, nullopt (keep the colour) when it does not.
std::optional<std::int32_t> ColourOrDefault(platform::xml::Node element, std::string_view attribute,
                                            std::int32_t fallback);

// --- Label and option forms --------------------------------------------------------------------

// One label as config.xml describes it. Every field is one step; nullopt keeps the control's
// value. Positions are relative to the frame that holds the control.
struct TextElement {
  std::optional<std::int16_t> Top;        // "y"
  std::optional<std::int16_t> Left;       // "x"
  std::optional<std::int16_t> Height;     // "height"
  std::optional<std::int16_t> Width;      // "width"
  std::optional<std::int32_t> ForeColor;  // "forecolor", or the default when missing
  std::optional<std::string> Caption;     // "src"
};

// An option button: a text element whose caption keeps its "`" and that has a back colour too.
struct OptionElement : TextElement {
  std::optional<std::int32_t> BackColor;  // "backcolor", or the default when missing
};

// The first element of `path` in `doc` as a label; the caption with line breaks converted.
TextElement ReadTextElement(const platform::xml::Document& doc, std::string_view path,
                            std::int32_t default_fore);
OptionElement ReadOptionElement(const platform::xml::Document& doc, std::string_view path,
                                std::int32_t default_fore, std::int32_t default_back);

// --- Applying a language element (first part) ---------------------------------------------------

// What the window applies to its controls. Steps that write shared variables have already been
// applied to the state when this is returned.
struct LanguageSettings {
  std::optional<std::int16_t> Width;   // outer width of the main window
  std::optional<std::int16_t> Height;  // outer height of the main window
  std::optional<std::string> Title;    // caption of the main window and the reminder dialog
  std::optional<std::string> SelectLanguageCaption;  // lblLanguage, as written

  TextElement lblMethod;          // "//methodpage/text"
  TextElement lblLegal;           // "//methodpage/legal", caption by LegalCaption
  OptionElement optOnline;        // "//methodpage/online"
  OptionElement optPrint;         // "//methodpage/print"
  TextElement lblErrorNotOnline;  // lblError(1), "//errorpage/text_not_online"
  TextElement lblErrorRefused;    // lblError(2), "//errorpage/text_error"
  TextElement lblThanksPrint;     // "//thanksfax"
  TextElement lblThanksOnline;    // "//thanksonline"
};

// Reads `state.LanguageDoc` and updates DefaultForeColor, DefaultBackColor, ErrorLanguageText,
// ErrorRegionText, OnlineOnly, ConnectToServerText, PageCount, PageText, WelcomeText and
// DataErrorText, each only where the document supplies it. Pages after the twentieth are not
// counted: there are only twenty questionnaire frames.
LanguageSettings ApplyLanguageSettings(WizardState& state);

}  // namespace register_wizard
