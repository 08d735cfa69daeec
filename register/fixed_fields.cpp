// The user-information fields of the language element: each shown or hidden, placed, coloured,
// limited, and given its hidden companions that carry the field's check code and required flag.
#include <string>

#include "register/main_form.h"
#include "register/settings_document.h"

namespace register_wizard {

namespace xml = platform::xml;
using forms::Control;

namespace {

// One row ties an element of the language document to the form controls that show it. The pointers
// that may be null steer ApplyFixedFields: a null combo means the field is always a plain text
// box, and a null companion means no hidden boxes are made for it.
struct Field {
  const char* element;  // under //userinfo/
  const char* label;
  const char* input;
  const char* combo;      // city and state only
  const char* companion;  // companion name stem; nullptr for the country
};

// The companion stem is spelled apart from the input's name and can differ in case: the input
// txtFirstName goes with txtFirstname_patten and txtFirstname_optional.
constexpr Field kFields[] = {
    {"firstname", "lblFirstName", "txtFirstName", nullptr, "txtFirstname"},
    {"lastname", "lblLastName", "txtLastName", nullptr, "txtLastname"},
    {"address1", "lblAddress1", "txtAddress1", nullptr, "txtAddress1"},
    {"address2", "lblAddress2", "txtAddress2", nullptr, "txtAddress2"},
    {"zip", "lblZip", "txtZip", nullptr, "txtZip"},
    {"phone", "lblPhone", "txtPhone", nullptr, "txtPhone"},
    {"login", "lblLogin", "txtLogin", nullptr, "txtLogin"},
    {"email", "lblEmail", "txtEmail", nullptr, "txtEmail"},
    {"city", "lblCity", "txtCity", "cmbCity", "txtCity"},
    {"state", "lblState", "txtState", "cmbState", "txtState"},
    {"country", "lblCountry", "txtCountry", nullptr, nullptr},
};

// Calls the setter only when the attribute is present and converts; otherwise the control keeps
// the value it already has.
void SetTwips(xml::Node element, const char* attribute, auto&& set) {
  if (auto text = element.Attribute(attribute))
    if (auto value = ToTwips(*text)) set(static_cast<float>(*value));
}

// The fallback is handed to ColourOrDefault; if that yields nothing, the control's colour stays as
// it was.
void SetColour(xml::Node element, const char* attribute, std::int32_t fallback, forms::Color& to) {
  if (auto colour = ColourOrDefault(element, attribute, fallback))
    to = static_cast<forms::Color>(*colour);
}

}  // namespace

// Runs each row of kFields to one of four ends: hidden, text box, combo box, or label alone. It
// can run again on the same form, because companions are looked up by name before they are created
// and the combo lists are cleared before they are filled.
void MainForm::ApplyFixedFields() {
  const std::int32_t fore = state_.DefaultForeColor, back = state_.DefaultBackColor;
  Control* frame = form_.Find("frmPages", 0);

  // A hidden companion text box with the trimmed attribute, made or used again.
  auto companion = [&](xml::Node element, const std::string& name, const char* attribute) {
    Control* box = form_.Find(name);
    if (!box) box = form_.Create(forms::Kind::TextBox, name, frame);
    if (!box) return;
    box->SetVisible(false);
    // Without the attribute the box keeps its present text, which matters when the box is used
    // again.
    if (auto value = element.Attribute(attribute)) box->SetText(Trim(*value));
    box->SetContainer(frame);
  };
  auto place_label = [&](xml::Node element, Control& label) {
    if (auto src = element.Attribute("src")) label.SetText(*src);
    SetTwips(element, "y1", [&](float v) { label.SetTop(v); });
    SetTwips(element, "x1", [&](float v) { label.SetLeft(v); });
    SetTwips(element, "height1", [&](float v) { label.SetHeight(v); });
    SetTwips(element, "width1", [&](float v) { label.SetWidth(v); });
    SetColour(element, "forecolor", fore, label.fore_color);
  };
  auto place_input = [&](xml::Node element, Control& input, bool with_limit) {
    SetTwips(element, "y2", [&](float v) { input.SetTop(v); });
    SetTwips(element, "x2", [&](float v) { input.SetLeft(v); });
    SetTwips(element, "height2", [&](float v) { input.SetHeight(v); });
    SetTwips(element, "width2", [&](float v) { input.SetWidth(v); });
    SetColour(element, "forecolor", fore, input.fore_color);
    SetColour(element, "backcolor", back, input.back_color);
    if (with_limit)
      SetTwips(element, "maxlength", [&](float v) { input.SetMaxLength(static_cast<int>(v)); });
  };

  for (const Field& field : kFields) {
    xml::Node element = state_.LanguageDoc.SelectOne(std::string("//userinfo/") + field.element);
    Control& label = Get(field.label);
    Control& input = Get(field.input);
    Control* combo = field.combo ? &Get(field.combo) : nullptr;
    // A test whose value cannot be read counts as met.
    auto visible = element.Attribute("visible");
    // Only the exact text "1" shows a field, so "0", "true" and an empty value all hide it. A
    // hidden field leaves the loop here, before its companions are touched.
    if (visible && *visible != "1") {
      label.SetVisible(false);
      input.SetVisible(false);
      if (combo) combo->SetVisible(false);
      continue;
    }
    place_label(element, label);
    label.SetVisible(true);
    if (!field.companion) {  // the country: no companions, no limit, its text kept
      place_input(element, input, false);
      input.SetVisible(true);
      continue;
    }
    auto type = element.Attribute("type");
    const std::string stem = field.companion;
    // The type attribute counts only for rows with a combo; a missing type means a text box.
    if (!combo || !type || *type == "text") {
      place_input(element, input, true);
      companion(element, stem + "_patten", "patten");
      companion(element, stem + "_optional", "optional");
      input.SetVisible(true);
      if (combo) combo->SetVisible(false);
    } else if (*type == "combo") {
      SetTwips(element, "y2", [&](float v) { combo->SetTop(v); });
      SetTwips(element, "x2", [&](float v) { combo->SetLeft(v); });
      SetTwips(element, "width2", [&](float v) { combo->SetWidth(v); });
      SetColour(element, "forecolor", fore, combo->fore_color);
      SetColour(element, "backcolor", back, combo->back_color);
      combo->ClearItems();
      // Entries are separated by bars, and empty ones are kept: "A|B||C" is cut at 1, 3 and 4 and
      // gives "A", "B", "" and "C". An empty value is skipped, as the loop would otherwise add one
      // blank entry.
      if (auto value = element.Attribute("value"); value && !value->empty()) {
        size_t start = 0;
        while (true) {
          size_t bar = value->find('|', start);
          combo->AddItem(
              value->substr(start, bar == std::string::npos ? std::string::npos : bar - start));
          if (bar == std::string::npos) break;
          start = bar + 1;
        }
      }
      // Comes after the filling, since the default has to be among the entries to be chosen. The
      // hidden input receives the same text.
      if (auto def = element.Attribute("default")) {
        combo->SetText(*def);  // a list that lacks the item keeps its choice
        input.SetText(*def);
      }
      // This companion is named after the combo, for example cmbCity_optional, and a combo gets no
      // _patten box.
      companion(element, std::string(field.combo) + "_optional", "optional");
      combo->SetVisible(true);
      input.SetVisible(false);
    } else {
      // Reached by city and state with any other type; the match is exact, so "Combo" lands here
      // too.
      input.SetVisible(false);
      combo->SetVisible(false);
    }
  }
}

}  // namespace register_wizard
