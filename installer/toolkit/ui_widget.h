// UiWidget, UiPage and UiImage: the tree every installer page is made of.
//
// A widget has a rectangle in page-area coordinates (a child's position is not relative to its
// parent), an active flag, owned children, and a table of handlers that its children select by
// a 16-bit index (kNoHandler: none). The application draws the tree, delivers mouse and key
// events to g_CurrentPage, builds it (loads the pictures) and updates it once per idle pass.
//
// Mouse codes: 2 moved, 3/4 left pressed/released, 5/6 right, 7/8 middle, 9/10/11 double
// clicks; the position is in g_MouseX/g_MouseY. Key codes: the virtual keys 35 End, 36 Home,
// 37 Left, 39 Right, 46 Delete and every typed character (8 Backspace), in one integer.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "installer/toolkit/tga_image.h"

namespace installer::toolkit {

namespace mouse {
constexpr int kMove = 2;
constexpr int kLeftDown = 3;
constexpr int kLeftUp = 4;
constexpr int kRightDown = 5;
constexpr int kRightUp = 6;
constexpr int kMiddleDown = 7;
constexpr int kMiddleUp = 8;
constexpr int kLeftDouble = 9;
constexpr int kRightDouble = 10;
constexpr int kMiddleDouble = 11;
}  // namespace mouse

class UiWidget {
 public:
  // Called with the child that reacted; the result is not used.
  using Handler = std::function<bool(UiWidget& child)>;
  static constexpr std::uint16_t kNoHandler = 0xFFFF;

  UiWidget() = default;
  // Deletes the children first, then the rest.
  virtual ~UiWidget();
  UiWidget(const UiWidget&) = delete;
  UiWidget& operator=(const UiWidget&) = delete;

  // Draws every active child in order; true when any returned true.
  virtual bool Draw();
  // Passes the event to every child whose rectangle holds the mouse point (edges included,
  // active or not) and runs the handler of each child that returned true; true when any did.
  virtual bool Mouse(int code);
  // Builds every child; true when any returned true.
  virtual bool Build();
  // Updates every child; true when any returned true.
  virtual bool Update();
  // Passes the key to every child and runs the handler of each child that returned true; true
  // when a handler ran.
  virtual bool Key(int code);

  // Appends `child` (owned from now on) and makes this widget its parent.
  template <class T>
  T* AddChild(std::unique_ptr<T> child) {
    T* raw = child.get();
    Adopt(std::move(child));
    return raw;
  }
  // Appends `handler` to this widget's table and makes it the one `child` selects.
  void SetHandler(UiWidget& child, Handler handler);

  // True when (px, py) lies in the rectangle, both edges included.
  bool Contains(int px, int py) const;

  UiWidget* parent() const { return parent_; }
  const std::vector<std::unique_ptr<UiWidget>>& children() const { return children_; }

  std::uint16_t handler_index = kNoHandler;  // into the parent's handler table
  bool active = true;                        // only active children are drawn
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  TgaImage image;  // never drawn by the widget itself: click regions keep their highlight here

 private:
  void Adopt(std::unique_ptr<UiWidget> child);
  // Runs the handler `child` selects; false when it selects none.
  bool RunHandler(UiWidget& child);

  UiWidget* parent_ = nullptr;
  std::vector<std::unique_ptr<UiWidget>> children_;
  std::vector<Handler> handlers_;
};

// The container every wizard page derives from.
class UiPage : public UiWidget {
 public:
  // Adds a UiImage of the TGA file `path` at (0, 0); false (and nothing added) when the file
  // cannot be read.
  bool AddImage(std::string_view path);
};

// A picture drawn at the widget's position with its alpha.
class UiImage : public UiWidget, public TgaImage {
 public:
  // The widget's rectangle, not the picture's size (which is picture().width()).
  using UiWidget::height;
  using UiWidget::width;

  bool Draw() override;
  bool Build() override { return true; }  // the creator loads the picture

  TgaImage& picture() { return *this; }

  float alpha = 1.0f;
};

// A picture shared by every widget of one class: loaded by the first widget that asks, reused
// by every later one, released with the last widget that holds it.
class SharedPicture {
 public:
  explicit SharedPicture(std::string_view name) : name_(name) {}
  // The picture "<media folder>\<name>", loaded at the first call of all holders.
  std::shared_ptr<TgaImage> Acquire();

 private:
  std::string_view name_;
  std::weak_ptr<TgaImage> picture_;
};

}  // namespace installer::toolkit
