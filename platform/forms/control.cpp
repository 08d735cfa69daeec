// Control properties, containers and stacking.
#include <algorithm>

#include "platform/forms.h"

namespace platform::forms {

// Keeps a control's properties and its place among its siblings. Each form or frame owns a stack
// ordered back to front, and in_stack_ remembers where the control sits in it, so restacking is an
// unlink followed by an insert. Setters that return bool refuse a bad value before changing
// anything. Text and value changes store the new state first and then call on_change, so a handler
// reads the new value.
Control::Control(Form& form, Kind kind, std::string name, int index, bool run_time)
    : form_(&form), kind_(kind), name_(std::move(name)), index_(index), run_time_(run_time) {
  switch (kind) {
    case Kind::Frame:
    case Kind::CheckBox:
    case Kind::OptionButton:
    case Kind::Label:
      back_color = kSystemButtonFace;
      break;
    default:
      break;
  }
  width_ = 1200;
  height_ = kind == Kind::ComboBox ? 315 : 300;
}

Stack& Control::stack() const {
  return container_ ? container_->children_ : form_->children_;
}

void Control::Unstack() {
  stack().erase(in_stack_);
}

void Control::PushOnStack(bool front) {
  Stack& into = stack();
  in_stack_ = front ? into.insert(into.end(), this) : into.insert(into.begin(), this);
}

bool Control::SetContainer(Control* container) {
  if (container) {
    if (&container->form() != form_ || container->kind_ != Kind::Frame) return false;
    // Refuses a cycle. With frame B inside frame A, moving A into B walks up from B, meets A and
    // stops.
    for (Control* up = container; up; up = up->container_)
      if (up == this) return false;
  }
  // Must come before container_ changes: stack() picks the list through container_, and in_stack_
  // is a position in the old list.
  Unstack();
  container_ = container;
  PushOnStack(true);
  return true;
}

void Control::BringToFront() {
  Unstack();
  PushOnStack(true);
}

void Control::SendToBack() {
  Unstack();
  PushOnStack(false);
}

bool Control::SetWidth(float v) {
  if (v < 0) return false;
  width_ = v;
  return true;
}

bool Control::SetHeight(float v) {
  if (v < 0) return false;
  height_ = v;
  return true;
}

bool Control::Shown() const {
  if (!form_->visible_) return false;
  for (const Control* c = this; c; c = c->container_)
    if (!c->visible_) return false;
  return true;
}

// One disabled ancestor, or a disabled form, makes the control unusable even though its own
// enabled_ stays true.
bool Control::Usable() const {
  if (!form_->enabled) return false;
  for (const Control* c = this; c; c = c->container_)
    if (!c->enabled_) return false;
  return true;
}

bool Control::SetText(std::string_view text) {
  if (kind_ == Kind::ComboBox && list_only && !text.empty()) {
    auto it = std::find(items_.begin(), items_.end(), text);
    if (it == items_.end()) return false;
    // SetListIndex takes over, so on_click fires too, even when the text stays the same.
    return SetListIndex(static_cast<int>(it - items_.begin()));
  }
  std::string next(text);
  if (kind_ == Kind::TextBox && max_length_ > 0) {
    // Cut at a whole UTF-8 character.
    size_t count = 0, at = 0;
    // Each pass steps over a lead byte and its continuation bytes. With a limit of 2, "aéb" is cut
    // at byte 3, after the two-byte é.
    while (at < next.size() && count < static_cast<size_t>(max_length_)) {
      ++at;
      while (at < next.size() && (static_cast<unsigned char>(next[at]) & 0xC0) == 0x80) ++at;
      ++count;
    }
    next.resize(at);
  }
  if (kind_ == Kind::ComboBox && list_only) list_index_ = -1;
  if (next == text_) return true;
  text_ = std::move(next);
  // An auto-sized label takes its new size before on_change runs.
  Resize();
  if (on_change) on_change();
  return true;
}

bool Control::SetMaxLength(int characters) {
  if (characters < 0) return false;
  // Text already present keeps its length until the next SetText; 0 means no limit.
  max_length_ = characters;
  return true;
}

bool Control::SetAutoSize(bool on) {
  auto_size = on;
  Resize();
  return true;
}

void Control::Resize() {
  if (kind_ == Kind::Label && auto_size) {
    TextSize size = MeasureText(text_);
    width_ = size.width;
    height_ = size.height;
  }
}

void Control::AddItem(std::string item) {
  items_.push_back(std::move(item));
}

void Control::ClearItems() {
  items_.clear();
  selected_.clear();
  list_index_ = -1;
  if (kind_ == Kind::ComboBox && list_only) SetText("");
}

bool Control::SetListIndex(int index) {
  // The cast keeps the comparison signed, so -1 (nothing chosen) passes.
  if (index < -1 || index >= static_cast<int>(items_.size())) return false;
  list_index_ = index;
  std::string next = index >= 0 ? items_[index] : std::string();
  if (next != text_) {
    text_ = std::move(next);
    if (on_change) on_change();
  }
  if (on_click) on_click();
  return true;
}

void Control::SetSelected(int item, bool on) {
  if (item < 0 || item >= static_cast<int>(items_.size())) return;
  if (on)
    selected_.insert(item);
  else
    selected_.erase(item);
}

void Control::SetValue(int value) {
  // Buttons sharing a stack form one group. The others are cleared directly, without their
  // on_change, and any nonzero value becomes 1.
  if (kind_ == Kind::OptionButton && value) {
    for (Control* other : stack())
      if (other != this && other->kind_ == Kind::OptionButton) other->value_ = 0;
    value = 1;
  }
  if (value_ == value) return;
  value_ = value;
  if (on_change) on_change();
}

void Control::SetPicture(PicturePtr picture) {
  picture_ = std::move(picture);
  if (!stretch && picture_ && picture_->width() > 0 && picture_->height() > 0) {
    width_ = picture_->width() * kTwipsPerPixel;
    height_ = picture_->height() * kTwipsPerPixel;
  }
}

bool Control::SetFocus() {
  if (kind_ == Kind::Image || kind_ == Kind::Label || kind_ == Kind::Frame) return false;
  if (!Shown() || !Usable()) return false;
  form_->focus_ = this;
  return true;
}

bool Control::HasFocus() const {
  return form_->focus_ == this;
}

void Control::Click() {
  if (!Usable()) return;
  switch (kind_) {
    case Kind::CheckBox:
      SetValue(value_ ? 0 : 1);
      break;
    case Kind::OptionButton:
      SetValue(1);
      break;
    default:
      break;
  }
  // Comes after SetValue, so on_click sees the new state, and it fires even if the value did not
  // change.
  if (on_click) on_click();
}

}  // namespace platform::forms
