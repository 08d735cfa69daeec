/*
 * Lets callers work with a form's controls through plain numbers: the constructor numbers them in
 * collection order, a name lookup yields such a number, and the accessors turn it back into the
 * live control. A number past the end of the snapshot becomes a null pointer, which each accessor
 * answers with a neutral result (Other, an empty text, false, zero or no action), so callers need
 * no range check of their own. A number belongs to the view that gave it and may mean another
 * control in a later view.
 */
#include "register/forms_controls.h"

namespace register_wizard {

namespace forms = platform::forms;

FormControls::FormControls(forms::Form& form) : form_(form), controls_(form.controls()) {
  // The reverse of controls_, so a control found by name gets its number without a search of the
  // vector.
  for (std::size_t i = 0; i < controls_.size(); ++i) numbers_[controls_[i]] = i;
}

forms::Control* FormControls::At(std::size_t control) const {
  return control < controls_.size() ? controls_[control] : nullptr;
}

// FirstMember is asked only when the plain name finds nothing. A name unknown to both, or a
// control added after the snapshot, is not in numbers_ and gives nullopt.
std::optional<std::size_t> FormControls::Find(std::string_view name) const {
  forms::Control* found = form_.Find(name);
  if (!found) found = form_.FirstMember(name);
  auto number = numbers_.find(found);
  if (number == numbers_.end()) return std::nullopt;
  return number->second;
}

ControlKind FormControls::Kind(std::size_t control) const {
  forms::Control* c = At(control);
  if (!c) return ControlKind::Other;
  switch (c->kind()) {
    case forms::Kind::Frame:
      return ControlKind::Frame;
    case forms::Kind::Label:
      return ControlKind::Label;
    case forms::Kind::TextBox:
      return ControlKind::TextBox;
    case forms::Kind::ComboBox:
      return ControlKind::ComboBox;
    case forms::Kind::CheckBox:
      return ControlKind::CheckBox;
    case forms::Kind::OptionButton:
      return ControlKind::OptionButton;
    case forms::Kind::Image:
      return ControlKind::Image;
    case forms::Kind::ListBox:
      return ControlKind::ListBox;
  }
  return ControlKind::Other;
}

std::string FormControls::Name(std::size_t control) const {
  forms::Control* c = At(control);
  return c ? c->name() : std::string();
}

std::optional<int> FormControls::ArrayIndex(std::size_t control) const {
  forms::Control* c = At(control);
  // A negative index marks a control that is not a member of a control array; 0 is a real member.
  if (!c || c->index() < 0) return std::nullopt;
  return c->index();
}

// A holder frmPages with index 2 gives "frmPages(2)", and one with a negative index gives its bare
// name. A control without a container gives an empty text.
std::string FormControls::Container(std::size_t control) const {
  forms::Control* c = At(control);
  if (!c || !c->container()) return {};
  const forms::Control& holder = *c->container();
  if (holder.index() < 0) return holder.name();
  return holder.name() + "(" + std::to_string(holder.index()) + ")";
}

std::string FormControls::Text(std::size_t control) const {
  forms::Control* c = At(control);
  return c ? c->text() : std::string();
}

std::string FormControls::Tag(std::size_t control) const {
  forms::Control* c = At(control);
  return c ? c->tag : std::string();
}

bool FormControls::Value(std::size_t control) const {
  forms::Control* c = At(control);
  return c && c->value() != 0;
}

std::size_t FormControls::SelectedCount(std::size_t control) const {
  forms::Control* c = At(control);
  if (!c) return 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < c->items().size(); ++i) {
    if (c->Selected(static_cast<int>(i))) ++count;
  }
  return count;
}

bool FormControls::OwnVisible(std::size_t control) const {
  forms::Control* c = At(control);
  return c && c->visible();
}

void FormControls::SetText(std::size_t control, std::string_view text) {
  if (forms::Control* c = At(control)) c->SetText(text);
}

void FormControls::SetFocus(std::size_t control) {
  if (forms::Control* c = At(control)) c->SetFocus();  // a refusal is ignored
}

}  // namespace register_wizard
