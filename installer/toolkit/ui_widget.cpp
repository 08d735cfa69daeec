#include "installer/toolkit/ui_widget.h"

#include <cassert>

#include "installer/toolkit/ui_host.h"
#include "installer/toolkit/ui_screen.h"

namespace installer::toolkit {

UiWidget::~UiWidget() {
  children_.clear();
}

// The loops index the list anew on every pass: a handler may add widgets to this one.
bool UiWidget::Draw() {
  bool any = false;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->active && children_[i]->Draw()) any = true;
  }
  return any;
}

bool UiWidget::Mouse(int code) {
  bool any = false;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    UiWidget& child = *children_[i];
    if (!child.Contains(g_MouseX, g_MouseY)) continue;
    if (!child.Mouse(code)) continue;
    any = true;
    RunHandler(child);
  }
  return any;
}

bool UiWidget::Build() {
  bool any = false;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->Build()) any = true;
  }
  return any;
}

bool UiWidget::Update() {
  bool any = false;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->Update()) any = true;
  }
  return any;
}

bool UiWidget::Key(int code) {
  bool handled = false;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    UiWidget& child = *children_[i];
    if (child.Key(code) && RunHandler(child)) handled = true;
  }
  return handled;
}

bool UiWidget::RunHandler(UiWidget& child) {
  // An index this widget never handed out (kNoHandler included) selects nothing.
  if (child.handler_index >= handlers_.size()) return false;
  handlers_[child.handler_index](child);
  return true;
}

void UiWidget::Adopt(std::unique_ptr<UiWidget> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void UiWidget::SetHandler(UiWidget& child, Handler handler) {
  assert(handlers_.size() < kNoHandler);
  handlers_.push_back(std::move(handler));
  child.handler_index = static_cast<std::uint16_t>(handlers_.size() - 1);
}

bool UiWidget::Contains(int px, int py) const {
  // 64-bit: a rectangle at the int32 limits must not wrap its right or bottom edge.
  return x <= px && std::int64_t{px} <= std::int64_t{x} + width && y <= py &&
         std::int64_t{py} <= std::int64_t{y} + height;
}

bool UiPage::AddImage(std::string_view path) {
  auto image = std::make_unique<UiImage>();
  if (!image->Load(path)) return false;
  AddChild(std::move(image));
  return true;
}

bool UiImage::Draw() {
  g_Screen->DrawImage(picture(), x, y, alpha);
  return true;
}

std::shared_ptr<TgaImage> SharedPicture::Acquire() {
  if (auto picture = picture_.lock()) return picture;
  auto picture = std::make_shared<TgaImage>();
  // A failed read keeps the name, so every later draw tries the file again.
  picture->Load(MediaPath(name_));
  picture_ = picture;
  return picture;
}

}  // namespace installer::toolkit
