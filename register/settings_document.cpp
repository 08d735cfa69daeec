/*
 * Turns the text found in an XML document into sizes, colours, flags and captions, and uses those
 * conversions to apply the language document held in the wizard state. A value that does not
 * convert becomes an empty optional, which the element readers hand on unchanged, so one bad
 * attribute does not disturb its neighbours. ApplyLanguageSettings drives the rest: shared values
 * go straight into the state, control values go into the returned struct. It has to settle the
 * default colours before it reads labels and options, because the readers receive them as
 * fallbacks.
 */
#include "register/settings_document.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace register_wizard {

namespace xml = platform::xml;

// Text made up of spaces gives an empty string. Otherwise both searches succeed and last is not
// before first: for "  a b " first is 2 and last is 4, so 3 characters are copied and the inner
// space stays.
std::string Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::int16_t> ToTwips(std::string_view text) {
  // `digits` is a view into this string, so `number` has to live until parsing is done.
  std::string number = Trim(text);
  std::string_view digits = number;
  bool negative = false;
  // The sign is taken off by hand because from_chars refuses a leading "+". "-12.5" leaves "12.5"
  // to parse, and the negated value rounds to -12, the even neighbour. A space after the sign is
  // refused by the character check below.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Only digits and one decimal point: no exponent, no "inf" or "nan", no second sign.
  if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed);
  // The end check catches text that parses in part: "1.2.3" passes the character check, but
  // parsing stops at the second point.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Round before the range check, so 32767.5 (which rounds to 32768) does not convert.
  double rounded = std::nearbyint(negative ? -value : value);
  // Compared as doubles, because casting a double that does not fit the 16-bit type is undefined
  // behaviour. -32768.5 still converts, since it rounds to -32768. Halves go to even only under
  // the default floating-point rounding mode, which nearbyint follows.
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(rounded);
}

std::optional<std::int32_t> ToColour(std::string_view text) {
  // Eight hexadecimal digits fill 32 bits exactly, so the length limit rules out overflow. The
  // text is not trimmed, and neither a sign nor a "0x" prefix is accepted.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Values with the top bit set turn negative: "80000005" becomes -2147483643.
  return static_cast<std::int32_t>(value);
}

bool ToFlag(std::string_view text) {
  return text == "1";
}

namespace {

// Works in one pass from left to right and does not search the inserted text again, so "|||" with
// "||" to "&&" gives "&&|". `from` must not be empty: `start` would stop advancing and the loop
// would not end.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t hit = text.find(from); hit != std::string_view::npos;
       hit = text.find(from, start)) {
    out.append(text.substr(start, hit - start));
    out.append(to);
    start = hit + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::optional<std::int16_t> TwipsAttribute(xml::Node element, std::string_view name) {
  std::optional<std::string> text = element.Attribute(name);
  if (!text) return std::nullopt;
  return ToTwips(*text);
}

// An element that exists yields a value even when its text is empty, so callers then overwrite
// their target; nullopt is kept for a missing element.
std::optional<std::string> ElementText(const xml::Document& doc, std::string_view path) {
  xml::Node node = doc.SelectOne(path);
  if (!node) return std::nullopt;
  return node.Text();
}

}  // namespace

std::string LineBreaks(std::string_view text) {
  return ReplaceAll(text, "`", "\r\n");
}

// Each replacement runs over the result of the one before. "{{A}} || B" ends as "A" in double
// quotes followed by " && B"; a single brace or bar stays as it is.
std::string LegalCaption(std::string_view src) {
  std::string caption = LineBreaks(src);
  caption = ReplaceAll(caption, "{{", "\"");
  caption = ReplaceAll(caption, "}}", "\"");
  return ReplaceAll(caption, "||", "&&");
}

std::optional<std::int32_t> ColourOrDefault(xml::Node element, std::string_view attribute,
                                            std::int32_t fallback) {
  std::optional<std::string> text = element.Attribute(attribute);
  // The fallback covers absence alone. A value such as "red" is present but not hexadecimal, so
  // the result is nullopt and not the fallback.
  if (!text) return fallback;
  return ToColour(*text);
}

TextElement ReadTextElement(const xml::Document& doc, std::string_view path,
                            std::int32_t default_fore) {
  xml::Node element = doc.SelectOne(path);
  TextElement label;
  label.Top = TwipsAttribute(element, "y");
  label.Left = TwipsAttribute(element, "x");
  label.Height = TwipsAttribute(element, "height");
  label.Width = TwipsAttribute(element, "width");
  label.ForeColor = ColourOrDefault(element, "forecolor", default_fore);
  if (std::optional<std::string> src = element.Attribute("src")) label.Caption = LineBreaks(*src);
  return label;
}

OptionElement ReadOptionElement(const xml::Document& doc, std::string_view path,
                                std::int32_t default_fore, std::int32_t default_back) {
  xml::Node element = doc.SelectOne(path);
  OptionElement option;
  // Assigning through the base reference fills the inherited fields and leaves BackColor alone.
  // Caption must be set after this, because the label reader has already converted its "`".
  static_cast<TextElement&>(option) = ReadTextElement(doc, path, default_fore);
  option.Caption = element.Attribute("src");  // shown as written
  option.BackColor = ColourOrDefault(element, "backcolor", default_back);
  return option;
}

LanguageSettings ApplyLanguageSettings(WizardState& state) {
  const xml::Document& doc = state.LanguageDoc;
  LanguageSettings out;

  // 1. Window settings from the language element itself; the colours come before any element
  //    below takes them as its fallback.
  xml::Node root = doc.Root();
  out.Width = TwipsAttribute(root, "width");
  out.Height = TwipsAttribute(root, "height");
  out.Title = root.Attribute("title");
  if (std::optional<std::string> fore = root.Attribute("forecolor")) {
    // Text that does not convert leaves the current default, which may come from a language
    // applied earlier.
    if (std::optional<std::int32_t> colour = ToColour(*fore)) state.DefaultForeColor = *colour;
  }
  if (std::optional<std::string> back = root.Attribute("backcolor")) {
    if (std::optional<std::int32_t> colour = ToColour(*back)) state.DefaultBackColor = *colour;
  }

  // 2. Message texts.
  out.SelectLanguageCaption = ElementText(doc, "//selectlanguage");
  if (auto text = ElementText(doc, "//errorlanguage")) state.ErrorLanguageText = *text;
  if (auto text = ElementText(doc, "//errorregion")) state.ErrorRegionText = *text;
  // Once the element exists, any text other than "1" switches the flag off; a missing element
  // leaves it alone.
  if (auto text = ElementText(doc, "//onlineonly")) state.OnlineOnly = ToFlag(*text);
  if (auto text = ElementText(doc, "//connecttoserver")) state.ConnectToServerText = *text;

  // 3. Page texts, rebuilt on every run. Entries above the new count keep their old texts.
  std::vector<xml::Node> pages = doc.SelectAll("//page");
  std::size_t count = std::min<std::size_t>(pages.size(), kMaxPages);
  state.PageCount = static_cast<std::int16_t>(count);
  // Slot 0 belongs to the user information, so page i goes to slot i + 1. The cap on `count` also
  // bounds this index: PageText needs kMaxPages + 1 slots.
  for (std::size_t i = 0; i < count; ++i) state.PageText[i + 1] = pages[i].Xml();
  auto page_of = [&doc](std::string_view path) {
    // The objects are wrapped in one page element so that they have a single root. With no match
    // the result is "<page></page>", which still replaces the old text.
    std::string text = "<page>";
    for (const xml::Node& object : doc.SelectAll(path)) text += object.Xml();
    return text + "</page>";
  };
  state.PageText[0] = page_of("//userinfo/object");
  state.WelcomeText = page_of("//welcome/object");

  // 4. Labels and options of the method, error and thanks pages.
  std::int32_t fore = state.DefaultForeColor;
  std::int32_t back = state.DefaultBackColor;
  out.lblMethod = ReadTextElement(doc, "//methodpage/text", fore);
  out.lblLegal = ReadTextElement(doc, "//methodpage/legal", fore);
  // ReadTextElement has already stored a caption with just the line breaks converted. This starts
  // again from the raw attribute and overwrites it; without "src" the caption stays empty.
  if (auto src = doc.SelectOne("//methodpage/legal").Attribute("src")) {
    out.lblLegal.Caption = LegalCaption(*src);
  }
  out.optOnline = ReadOptionElement(doc, "//methodpage/online", fore, back);
  out.optPrint = ReadOptionElement(doc, "//methodpage/print", fore, back);
  out.lblErrorNotOnline = ReadTextElement(doc, "//errorpage/text_not_online", fore);
  out.lblErrorRefused = ReadTextElement(doc, "//errorpage/text_error", fore);
  out.lblThanksPrint = ReadTextElement(doc, "//thanksfax", fore);
  out.lblThanksOnline = ReadTextElement(doc, "//thanksonline", fore);

  // 5.
  if (auto text = ElementText(doc, "//dataerror")) state.DataErrorText = *text;
  return out;
}

}  // namespace register_wizard
