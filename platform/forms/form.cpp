// Forms: the control collection, lookup by name without regard to case, and removal.
#include <algorithm>

#include "platform/forms.h"

namespace platform::forms {

// Owns a form's controls and keeps the name index, sibling stacks, tab list and focus in step with
// them. Create enters a control in the owning array, the index and a stack; Detach takes it out of
// everything before destroying it. Removal leaves a null slot in the array, and each control keeps
// its slot number, so no search is needed. Pointers handed out by the look-ups stay good until
// that control is removed.
Form::Form(std::string name) : caption(name), name_(std::move(name)) {}

Form::~Form() = default;

Control* Form::Create(Kind kind, std::string_view name, Control* container, int index) {
  if (name.empty()) return nullptr;
  if (container && (&container->form() != this || container->kind() != Kind::Frame)) return nullptr;
  NameIndex::Named& named = by_name_.Obtain(name);
  // A plain name and an array of that name exclude each other.
  const bool taken =
      named.single || (index < 0 ? !named.members.empty() : named.members.count(index) != 0);
  if (taken) return nullptr;
  controls_.push_back(
      std::unique_ptr<Control>(new Control(*this, kind, std::string(name), index, !designing_)));
  Control* made = controls_.back().get();
  made->in_form_ = controls_.size() - 1;
  (index < 0 ? named.single : named.members[index]) = made;
  // Set before PushOnStack, which finds the right stack through container_.
  made->container_ = container;
  made->PushOnStack(true);
  return made;
}

Control* Form::Find(std::string_view name, int index) const {
  const NameIndex::Named* named = by_name_.Find(name);
  if (!named) return nullptr;
  // A negative index asks for the plain control, so an array's name gives nullptr here.
  if (index < 0) return named->single;
  auto member = named->members.find(index);
  return member == named->members.end() ? nullptr : member->second;
}

std::vector<Control*> Form::Members(std::string_view name) const {
  std::vector<Control*> members;
  if (const NameIndex::Named* named = by_name_.Find(name))
    for (const auto& [index, member] : named->members) members.push_back(member);
  return members;
}

Control* Form::FirstMember(std::string_view name) const {
  const NameIndex::Named* named = by_name_.Find(name);
  return named && !named->members.empty() ? named->members.begin()->second : nullptr;
}

Control* Form::LastMember(std::string_view name) const {
  const NameIndex::Named* named = by_name_.Find(name);
  return named && !named->members.empty() ? named->members.rbegin()->second : nullptr;
}

void Form::Detach(Control* control) {
  while (!control->children_.empty()) Detach(control->children_.back());
  // The children are gone by now, each taken out by its own Detach call, so no child is left with
  // a dead container.
  control->Unstack();
  if (focus_ == control) focus_ = nullptr;
  if (dropped_ == control) dropped_ = nullptr;
  std::erase(tab_first_, control);
  if (NameIndex::Named* named = by_name_.Find(control->name())) {
    if (control->index() < 0)
      named->single = nullptr;
    else
      named->members.erase(control->index());
    // An emptied name is forgotten, and can then be used for either a plain control or an array.
    if (!named->single && named->members.empty()) by_name_.Erase(control->name());
  }
  // Destroys the control; its name and index are needed above, so this comes last.
  controls_[control->in_form_].reset();
  // Null slots are squeezed out once they exceed half. With 10 slots the sixth removal does it,
  // leaving 4 controls, whose slot numbers must then be renewed.
  if (++removed_ > controls_.size() / 2) {
    std::erase(controls_, nullptr);
    removed_ = 0;
    for (std::size_t i = 0; i < controls_.size(); ++i) controls_[i]->in_form_ = i;
  }
}

bool Form::Remove(Control* control) {
  if (!control || &control->form() != this || !control->run_time()) return false;
  // Design controls inside a run-time frame go back to the form rather than away.
  std::vector<Control*> inside{control};
  // Goes by index because push_back may move the vector's storage. The whole subtree is listed
  // before anything moves, since SetContainer alters the children_ lists being read.
  for (size_t i = 0; i < inside.size(); ++i)
    for (Control* child : inside[i]->children_) inside.push_back(child);
  for (Control* c : inside)
    if (!c->run_time()) c->SetContainer(nullptr);
  Detach(control);
  return true;
}

std::vector<Control*> Form::controls() const {
  std::vector<Control*> all;
  all.reserve(controls_.size() - removed_);
  for (const auto& c : controls_)
    if (c) all.push_back(c.get());
  return all;
}

bool Form::SetTabOrder(std::initializer_list<std::string_view> names) {
  std::vector<Control*> first;
  for (std::string_view name : names) {
    Control* control = Find(name);
    if (!control) return false;
    first.push_back(control);
  }
  // Replaced only after every name was found, so an unknown name leaves the old order in force.
  tab_first_ = std::move(first);
  return true;
}

std::vector<Control*> Form::tab_order() const {
  std::vector<Control*> order = tab_first_;
  // Controls not named in SetTabOrder follow in the order of their creation.
  for (Control* c : controls())
    if (std::find(tab_first_.begin(), tab_first_.end(), c) == tab_first_.end()) order.push_back(c);
  return order;
}

bool Form::SetOuterWidth(float v) {
  // A smaller width would leave a negative client area.
  if (v < 2 * kBorderTwips) return false;
  client_width_ = v - 2 * kBorderTwips;
  return true;
}

bool Form::SetOuterHeight(float v) {
  if (v < 2 * kBorderTwips + kCaptionTwips) return false;
  client_height_ = v - 2 * kBorderTwips - kCaptionTwips;
  return true;
}

bool Form::SetClientSize(float width, float height) {
  if (width < 0 || height < 0) return false;
  client_width_ = width;
  client_height_ = height;
  return true;
}

}  // namespace platform::forms
