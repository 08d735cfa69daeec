// The wizard's view of its controls (controls.h) over a form of the forms runtime: what the
// checks, the age rule and the submission walk when the window code hands them the main window.
//
// It takes a snapshot of the form's collection when made, so make one for each check or
// submission; the controls themselves are read and written live.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/forms.h"
#include "register/controls.h"

namespace register_wizard {

class FormControls : public Controls {
 public:
  explicit FormControls(platform::forms::Form& form);

  std::size_t Count() const override { return controls_.size(); }
  std::optional<std::size_t> Find(std::string_view name) const override;
  ControlKind Kind(std::size_t control) const override;
  std::string Name(std::size_t control) const override;
  std::optional<int> ArrayIndex(std::size_t control) const override;
  std::string Container(std::size_t control) const override;
  std::string Text(std::size_t control) const override;
  std::string Tag(std::size_t control) const override;
  bool Value(std::size_t control) const override;
  std::size_t SelectedCount(std::size_t control) const override;
  bool OwnVisible(std::size_t control) const override;
  void SetText(std::size_t control, std::string_view text) override;
  void SetFocus(std::size_t control) override;

 private:
  platform::forms::Control* At(std::size_t control) const;

  platform::forms::Form& form_;
  std::vector<platform::forms::Control*> controls_;  // collection order
  std::unordered_map<const platform::forms::Control*, std::size_t> numbers_;
};

}  // namespace register_wizard
