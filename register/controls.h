// The wizard's view of the main window's controls, as the checks, the age rule and the
// submission walk them. The window code implements it over the forms runtime; tests use a fake.
//
// Controls are numbered 0..Count()-1 in the window's collection order: design-time controls
// first, then the controls built at run time in the order of their creation. Every call with a
// number out of range, or on a kind that lacks the property, answers "nothing" (empty text,
// false, 0) and changes nothing. Window thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace register_wizard {

enum class ControlKind {
  TextBox,
  ComboBox,
  OptionButton,
  CheckBox,
  ListBox,
  Label,
  Frame,
  Image,
  Other,  // buttons, pictures of the window and the like
};

class Controls {
 public:
  virtual ~Controls() = default;

  virtual std::size_t Count() const = 0;
  // The control's number by name, without regard to case; nullopt when there is none. For a
  // control-array member the name alone finds its lowest member.
  virtual std::optional<std::size_t> Find(std::string_view name) const = 0;

  virtual ControlKind Kind(std::size_t control) const = 0;
  virtual std::string Name(std::size_t control) const = 0;               // as created
  virtual std::optional<int> ArrayIndex(std::size_t control) const = 0;  // members of arrays
  // The immediate container: its name, with an array member's index in brackets
  // ("frmPages(0)", "frmWelcome", "frm_page_3_rad_4"); empty for the main window itself.
  virtual std::string Container(std::size_t control) const = 0;

  // Text box and combo box: the text; label, option button, check box: the caption.
  virtual std::string Text(std::size_t control) const = 0;
  virtual std::string Tag(std::size_t control) const = 0;
  // Check box: ticked (any value but unticked); option button: chosen.
  virtual bool Value(std::size_t control) const = 0;
  // List box: the number of chosen items.
  virtual std::size_t SelectedCount(std::size_t control) const = 0;
  // The control's own Visible setting, not whether its frame is showing.
  virtual bool OwnVisible(std::size_t control) const = 0;

  virtual void SetText(std::size_t control, std::string_view text) = 0;
  // Asks for the input focus; a control that cannot take it ignores the request.
  virtual void SetFocus(std::size_t control) = 0;
};

}  // namespace register_wizard
