// A window's controls as a plain list, for the core's tests.
#pragma once

#include <string>
#include <vector>

#include "register/controls.h"
#include "register/text_case.h"

namespace register_wizard::testing {

// Tests build these with designated initialisers and set just the fields that matter; what is left
// out describes a visible, unticked text box outside any control array. C++ wants the named fields
// in the order declared here.
struct FakeControl {
  ControlKind kind = ControlKind::TextBox;
  std::string name = {};
  std::string container = {};  // "frmPages(0)", "frmWelcome", ...
  std::string text = {};
  std::string tag = {};
  bool value = false;
  bool visible = true;
  std::optional<int> index = {};
  std::size_t selected_count = 0;
};

class FakeControls : public Controls {
 public:
  std::vector<FakeControl> list;
  // Stays empty until SetFocus is called, so a test can tell "no focus moved" from "focus on
  // control 0".
  std::optional<std::size_t> focus;

  // The returned reference holds until the next Add, because growing the vector may move its
  // elements.
  FakeControl& Add(FakeControl control) {
    list.push_back(std::move(control));
    return list.back();
  }
  // The name must be in the list, since the result of Find is dereferenced directly.
  FakeControl& Named(std::string_view name) { return list[*Find(name)]; }

  std::size_t Count() const override { return list.size(); }
  // Letter case is ignored and the earliest added match wins.
  std::optional<std::size_t> Find(std::string_view name) const override {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (LowerCase(list[i].name) == LowerCase(name)) return i;
    }
    return std::nullopt;
  }
  // These accessors use at(), so an index past the end throws instead of reading stray memory.
  ControlKind Kind(std::size_t i) const override { return list.at(i).kind; }
  std::string Name(std::size_t i) const override { return list.at(i).name; }
  std::optional<int> ArrayIndex(std::size_t i) const override { return list.at(i).index; }
  std::string Container(std::size_t i) const override { return list.at(i).container; }
  std::string Text(std::size_t i) const override { return list.at(i).text; }
  std::string Tag(std::size_t i) const override { return list.at(i).tag; }
  bool Value(std::size_t i) const override { return list.at(i).value; }
  std::size_t SelectedCount(std::size_t i) const override { return list.at(i).selected_count; }
  // Reports the control's own flag; the state of its container plays no part.
  bool OwnVisible(std::size_t i) const override { return list.at(i).visible; }
  void SetText(std::size_t i, std::string_view text) override { list.at(i).text = text; }
  void SetFocus(std::size_t i) override { focus = i; }
};

}  // namespace register_wizard::testing
