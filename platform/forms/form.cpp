// Forms: the control collection, lookup by name without regard to case, and removal.
#include <algorithm>

#include "platform/forms.h"

namespace platform::forms {
namespace {

std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

}  // namespace

Form::Form(std::string name) : caption(name), name_(std::move(name)) {}

Form::~Form() = default;

Control* Form::Create(Kind kind, std::string_view name, Control* container, int index) {
  if (name.empty()) return nullptr;
  if (container && (&container->form() != this || container->kind() != Kind::Frame)) return nullptr;
  const std::string key = Lower(name);
  for (auto [it, end] = by_name_.equal_range(key); it != end; ++it)
    if (it->second->index() < 0 || index < 0 || it->second->index() == index) return nullptr;
  controls_.push_back(
      std::unique_ptr<Control>(new Control(*this, kind, std::string(name), index, !designing_)));
  Control* made = controls_.back().get();
  by_name_.emplace(key, made);
  made->container_ = container;
  (container ? container->children_ : children_).push_back(made);
  return made;
}

Control* Form::Find(std::string_view name, int index) const {
  for (auto [it, end] = by_name_.equal_range(Lower(name)); it != end; ++it)
    if (it->second->index() == index) return it->second;
  return nullptr;
}

std::vector<Control*> Form::Members(std::string_view name) const {
  std::vector<Control*> members;
  for (auto [it, end] = by_name_.equal_range(Lower(name)); it != end; ++it)
    if (it->second->index() >= 0) members.push_back(it->second);
  std::sort(members.begin(), members.end(),
            [](Control* a, Control* b) { return a->index() < b->index(); });
  return members;
}

void Form::Detach(Control* control) {
  while (!control->children_.empty()) {
    Control* child = control->children_.back();
    Detach(child);
  }
  auto& stack = control->container_ ? control->container_->children_ : children_;
  stack.erase(std::remove(stack.begin(), stack.end(), control), stack.end());
  if (focus_ == control) focus_ = nullptr;
  if (dropped_ == control) dropped_ = nullptr;
  for (auto [it, end] = by_name_.equal_range(Lower(control->name())); it != end; ++it) {
    if (it->second == control) {
      by_name_.erase(it);
      break;
    }
  }
  controls_.erase(std::remove_if(controls_.begin(), controls_.end(),
                                 [control](const auto& c) { return c.get() == control; }),
                  controls_.end());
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
  all.reserve(controls_.size());
  for (const auto& c : controls_) all.push_back(c.get());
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
