// Forms: the control collection, lookup by name without regard to case, and removal.
#include <algorithm>

#include "platform/forms.h"

namespace platform::forms {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::size_t Form::NameHash::operator()(std::string_view name) const {
  std::size_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
  return hash;
}

bool Form::NameEqual::operator()(std::string_view a, std::string_view b) const {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

Form::Form(std::string name) : caption(name), name_(std::move(name)) {}

Form::~Form() = default;

Control* Form::Create(Kind kind, std::string_view name, Control* container, int index) {
  if (name.empty()) return nullptr;
  if (container && (&container->form() != this || container->kind() != Kind::Frame)) return nullptr;
  Named& named = by_name_.try_emplace(std::string(name)).first->second;
  // A plain name and an array of that name exclude each other.
  const bool taken =
      named.single || (index < 0 ? !named.members.empty() : named.members.count(index) != 0);
  if (taken) return nullptr;
  controls_.push_back(
      std::unique_ptr<Control>(new Control(*this, kind, std::string(name), index, !designing_)));
  Control* made = controls_.back().get();
  made->in_form_ = controls_.size() - 1;
  (index < 0 ? named.single : named.members[index]) = made;
  made->container_ = container;
  made->PushOnStack(true);
  return made;
}

Control* Form::Find(std::string_view name, int index) const {
  auto named = by_name_.find(name);
  if (named == by_name_.end()) return nullptr;
  if (index < 0) return named->second.single;
  auto member = named->second.members.find(index);
  return member == named->second.members.end() ? nullptr : member->second;
}

std::vector<Control*> Form::Members(std::string_view name) const {
  std::vector<Control*> members;
  auto named = by_name_.find(name);
  if (named == by_name_.end()) return members;
  for (const auto& [index, member] : named->second.members) members.push_back(member);
  return members;
}

Control* Form::FirstMember(std::string_view name) const {
  auto named = by_name_.find(name);
  if (named == by_name_.end() || named->second.members.empty()) return nullptr;
  return named->second.members.begin()->second;
}

Control* Form::LastMember(std::string_view name) const {
  auto named = by_name_.find(name);
  if (named == by_name_.end() || named->second.members.empty()) return nullptr;
  return named->second.members.rbegin()->second;
}

void Form::Detach(Control* control) {
  while (!control->children_.empty()) Detach(control->children_.back());
  control->Unstack();
  if (focus_ == control) focus_ = nullptr;
  if (dropped_ == control) dropped_ = nullptr;
  auto named = by_name_.find(control->name());
  if (named != by_name_.end()) {
    if (control->index() < 0)
      named->second.single = nullptr;
    else
      named->second.members.erase(control->index());
    if (!named->second.single && named->second.members.empty()) by_name_.erase(named);
  }
  controls_[control->in_form_].reset();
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

bool Form::SetOuterWidth(float v) {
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
