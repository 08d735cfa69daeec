// The desktop: shown forms, modal loops, and mouse and keyboard input.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/forms.h"
#include "platform/forms/internal.h"

namespace platform::forms {
namespace {

// The outer top-left corner of `form` on the screen, in pixels.
std::pair<int, int> FormOrigin(const Form& form, const Form* main) {
  // Places are relative to the main form, which therefore lands at (0, 0); a form to its left gets
  // a negative x. Without a main form the form's own coordinates are used.
  float base_x = main ? main->left : 0, base_y = main ? main->top : 0;
  return {ToPixels(form.left - base_x), ToPixels(form.top - base_y)};
}

std::pair<int, int> ClientOrigin(const Form& form, const Form* main) {
  auto [x, y] = FormOrigin(form, main);
  return {x + ToPixels(kBorderTwips), y + ToPixels(kBorderTwips) + ToPixels(kCaptionTwips)};
}

bool Focusable(const Control& c) {
  return c.kind() == Kind::TextBox || c.kind() == Kind::ComboBox || c.kind() == Kind::CheckBox ||
         c.kind() == Kind::OptionButton || c.kind() == Kind::ListBox;
}

// Removes the last UTF-8 character.
void DropLast(std::string& text) {
  // Continuation bytes are popped until a byte that starts a character has gone. For "é" (C3 A9)
  // that is A9, then C3.
  while (!text.empty()) {
    unsigned char last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) break;
  }
}

}  // namespace

// Without a window or loop, Pump only runs posted actions.
Desktop::Desktop() = default;

Desktop::Desktop(std::unique_ptr<display::Window> window, display::RunOptions options)
    : window_(std::move(window)) {
  // Reads the member, because the parameter has already been moved from.
  headless_ = window_->backend() == "headless";
  loop_.emplace(std::move(options));
}

Desktop::~Desktop() = default;

void Desktop::SetMain(Form& form) {
  main_ = &form;
}

void Desktop::Show(Form& form) {
  form.loaded = true;
  form.visible_ = true;
  // The back of shown_ is the top form. Erasing first keeps a form that is shown again from being
  // listed twice.
  shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
  shown_.push_back(&form);
  if (form.on_activate) form.on_activate();
}

// Runs a nested loop and returns once the form is hidden or the program ends. Handlers may open
// further dialogs; those inner calls return first, so pop_back removes this form's own entry.
void Desktop::ShowModal(Form& form) {
  Show(form);
  modal_.push_back(&form);
  while (form.visible_ && !ended_) {
    // When Pump has nothing left to do, nothing can hide the form any more, so it is closed here
    // instead of spinning forever.
    if (!Pump()) Close(form);
  }
  modal_.pop_back();
  // The owner becomes active again.
  if (Form* top = TopForm(); top && top != &form && !ended_ && top->on_activate) top->on_activate();
}

void Desktop::Hide(Form& form) {
  form.visible_ = false;
  // An open list would otherwise reappear with the form at its next Show.
  if (form.dropped_) form.dropped_ = nullptr;
  shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
}

void Desktop::Close(Form& form) {
  // The form leaves the screen before on_unload runs, so a handler that shows it again has the
  // last word.
  Hide(form);
  form.loaded = false;
  if (form.on_unload) form.on_unload();
}

void Desktop::Run() {
  if (main_ && !ended_) {
    if (!main_->visible_) Show(*main_);
    while (main_->visible_ && !ended_)
      if (!Pump()) break;
  }
  if (loop_) {
    if (auto saved = loop_->Finish(Render()); !saved)
      std::fprintf(stderr, "forms: %s\n", saved.error().c_str());
  }
}

// One turn: input, then posted actions, then a frame. False means that the loop has stopped, a
// handler ended the program, or there is no loop and nothing was posted.
bool Desktop::Pump() {
  bool any = false;
  if (loop_) {
    if (!loop_->Running()) {
      ended_ = true;
      return false;
    }
    loop_->BeginFrame(*window_);
    while (auto event = window_->PollEvent()) {
      DeliverEvent(*event);
      // A handler may have ended the program; events still waiting are then left undelivered.
      if (ended_) return false;
    }
    any = true;
  }
  while (!posted_.empty() && !ended_) {
    // The action leaves the queue before it runs, because it may post more actions or open a modal
    // form whose own Pump works on this same queue.
    auto action = std::move(posted_.front());
    posted_.pop_front();
    action();
    any = true;
  }
  if (loop_ && !ended_) {
    display::Framebuffer frame = Render();
    window_->Present(frame);
    // With every form hidden the program shows nothing: no page to take a picture of.
    auto saved = shown_.empty() ? loop_->EndBlankFrame()
                                : loop_->EndFrame(frame, page_name ? page_name() : std::string());
    if (!saved) std::fprintf(stderr, "forms: %s\n", saved.error().c_str());
    // Limits a visible window to roughly 60 turns a second; a headless run goes at full speed.
    if (!headless_) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return any;
}

void Desktop::Refresh() {
  if (window_) window_->Present(Render());
}

void Desktop::DeliverEvent(const display::Event& event) {
  switch (event.kind) {
    case display::EventKind::MouseMove:
      MouseMove(event.x, event.y);
      break;
    case display::EventKind::MouseDown:
      if (event.button == display::MouseButton::Left) MouseDown(event.x, event.y);
      break;
    case display::EventKind::MouseUp:
      if (event.button == display::MouseButton::Left) MouseUp(event.x, event.y);
      break;
    case display::EventKind::KeyDown:
      Key(event.key);
      break;
    case display::EventKind::Text:
      Type(event.text);
      break;
    case display::EventKind::Quit:
      // Closes just the top form. Run ends by itself once the main form is no longer visible.
      if (Form* top = TopForm()) Close(*top);
      break;
    default:
      break;
  }
}

bool Desktop::Accepts(const Form* form) const {
  if (!form || !form->enabled) return false;
  if (modal_.empty()) return true;
  auto modal = std::find(shown_.begin(), shown_.end(), modal_.back());
  auto at = std::find(shown_.begin(), shown_.end(), form);
  // Later in shown_ means nearer the front. With shown forms A, M, B and M modal, A is refused
  // while M and B accept input. If the modal form is no longer shown, it blocks nobody.
  return modal == shown_.end() || at >= modal;
}

Form* Desktop::TopForm() const {
  return shown_.empty() ? nullptr : shown_.back();
}

Desktop::Rect Desktop::ScreenRect(const Control& control) const {
  int x = ToPixels(control.left()), y = ToPixels(control.top());
  // Each level is converted to pixels separately, just as DrawControl adds up its offsets, so hit
  // areas match the painted positions.
  for (const Control* up = control.container(); up; up = up->container()) {
    x += ToPixels(up->left());
    y += ToPixels(up->top());
  }
  auto [cx, cy] = ClientOrigin(control.form(), main_);
  return {cx + x, cy + y, ToPixels(control.width()), ToPixels(control.height())};
}

Control* Desktop::HitTest(Form& form, int x, int y) const {
  // Front to back through the stacks; frames are searched inside before they count themselves.
  std::function<Control*(const Stack&)> search = [&](const Stack& stack) -> Control* {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      Control* c = *it;
      if (!c->visible()) continue;
      Rect r = ScreenRect(*c);
      // Right and bottom edges are exclusive. As this test comes before the search inside a frame,
      // a child's part outside its frame cannot be hit, which agrees with the clipping in
      // painting.
      if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) continue;
      if (c->kind() == Kind::Frame)
        if (Control* inner = search(c->children())) return inner;
      return c;
    }
    return nullptr;
  };
  return search(form.children());
}

namespace {

// The form under (x, y), front first, and whether the point is inside its client area.
Form* FormAt(const std::vector<Form*>& shown, const Form* main, int x, int y) {
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    auto [fx, fy] = FormOrigin(**it, main);
    if (x >= fx && y >= fy && x < fx + ToPixels((*it)->outer_width()) &&
        y < fy + ToPixels((*it)->outer_height()))
      return *it;
  }
  return nullptr;
}

// The item row of an open drop-down list under (x, y), or -1.
int DropDownRow(const Desktop::Rect& combo, const Control& c, int x, int y) {
  const int line = internal::LineHeightPixels();
  int top = combo.y + combo.height;
  if (x < combo.x || x >= combo.x + combo.width || y < top + 1) return -1;
  // The extra 1 skips the list's top border. With top 100 and 13-pixel lines, y 101 to 113 gives
  // row 0 and y 114 gives row 1.
  int row = (y - top - 1) / line;
  return row < static_cast<int>(c.items().size()) ? row : -1;
}

}  // namespace

void Desktop::MouseMove(int x, int y) {
  Form* form = FormAt(shown_, main_, x, y);
  if (!Accepts(form)) return;
  if (Control* c = HitTest(*form, x, y)) {
    // A disabled control still covers the form, so the form's own handler does not run in its
    // place.
    if (c->Usable() && c->on_mouse_move) c->on_mouse_move();
  } else if (form->on_mouse_move) {
    form->on_mouse_move();
  }
}

void Desktop::MouseDown(int x, int y) {
  pressed_ = nullptr;
  Form* top = TopForm();
  // An open list gets the press first, since it is drawn over the controls. It closes wherever the
  // press lands; a press on a row ends there, and one elsewhere goes on as an ordinary press.
  if (top && top->dropped_) {
    Control* combo = top->dropped_;
    int row = DropDownRow(ScreenRect(*combo), *combo, x, y);
    top->dropped_ = nullptr;
    if (row >= 0) {
      combo->SetListIndex(row);
      return;
    }
  }
  Form* form = FormAt(shown_, main_, x, y);
  if (!Accepts(form)) return;
  if (form != top) {
    // Bring a modeless form forward; a modal loop keeps its dialog in front by disabling the
    // others, so this only happens between enabled forms.
    shown_.erase(std::remove(shown_.begin(), shown_.end(), form), shown_.end());
    shown_.push_back(form);
    if (form->on_activate) form->on_activate();
  }
  auto [fx, fy] = FormOrigin(*form, main_);
  const int border = ToPixels(kBorderTwips), caption = ToPixels(kCaptionTwips);
  const int w = ToPixels(form->outer_width());
  // The same 14 x 14 box that PaintForm draws. With an outer width of 300 and a border of 4, it
  // spans x 279 to 292 from the form's left edge.
  if (form->title_bar && y >= fy + border + 3 && y < fy + border + 17 &&
      x >= fx + w - border - 17 && x < fx + w - border - 3) {
    Close(*form);
    return;
  }
  if (y < fy + border + caption) return;
  Control* c = HitTest(*form, x, y);
  if (!c || !c->Usable()) return;
  // Only remembered here; the click happens in MouseUp if the button is released over the same
  // control.
  pressed_ = c;
  if (Focusable(*c)) c->SetFocus();
}

void Desktop::MouseUp(int x, int y) {
  Control* c = pressed_;
  // Cleared before any handler runs, because a handler can open a modal form that receives presses
  // of its own.
  pressed_ = nullptr;
  if (!c) return;
  Form* form = FormAt(shown_, main_, x, y);
  if (!form || &c->form() != form || HitTest(*form, x, y) != c || !c->Usable()) return;
  // Releasing over a combo box opens its list instead of calling Click; its on_click comes from
  // SetListIndex when an item is chosen.
  if (c->kind() == Kind::ComboBox) {
    form->dropped_ = c->items().empty() ? nullptr : c;
    return;
  }
  if (c->kind() == Kind::ListBox) {
    Rect r = ScreenRect(*c);
    // The 2 matches the inset above the first row in DrawControl. Selection is toggled before
    // Click, so on_click sees the new selection.
    int row = (y - r.y - 2) / internal::LineHeightPixels();
    if (row >= 0 && row < static_cast<int>(c->items().size()))
      c->SetSelected(row, !c->Selected(row));
  }
  c->Click();
}

void Desktop::Key(int key) {
  Form* form = TopForm();
  if (!form || !form->enabled) return;
  Control* c = form->focus_;
  if (key == display::Key::kTab) {
    auto all = form->tab_order();
    auto at = std::find(all.begin(), all.end(), c);
    // The search starts after the focused control and wraps. With three controls and focus on the
    // last, start is 3 and the order tried is 0, 1, 2. SetFocus refuses hidden and disabled
    // controls, so they are passed over.
    size_t start = at == all.end() ? 0 : static_cast<size_t>(at - all.begin()) + 1;
    for (size_t i = 0; i < all.size(); ++i) {
      Control* next = all[(start + i) % all.size()];
      if (Focusable(*next) && next->SetFocus()) break;
    }
    return;
  }
  if (!c || !c->Usable()) return;
  if (key == display::Key::kBackspace &&
      (c->kind() == Kind::TextBox || (c->kind() == Kind::ComboBox && !c->list_only))) {
    std::string text = c->text();
    DropLast(text);
    c->SetText(text);
  } else if (c->kind() == Kind::ComboBox &&
             (key == display::Key::kDown || key == display::Key::kUp)) {
    int next = c->list_index() + (key == display::Key::kDown ? 1 : -1);
    // Stops at both ends: Down from -1 chooses item 0, while Up from item 0 changes nothing.
    if (next >= 0 && next < static_cast<int>(c->items().size())) c->SetListIndex(next);
  } else if (key == display::Key::kSpace &&
             (c->kind() == Kind::CheckBox || c->kind() == Kind::OptionButton)) {
    c->Click();
  }
}

void Desktop::Type(std::string_view text) {
  Form* form = TopForm();
  if (!form || !form->enabled) return;
  Control* c = form->focus_;
  if (!c || !c->Usable()) return;
  if (c->kind() == Kind::TextBox || (c->kind() == Kind::ComboBox && !c->list_only)) {
    std::string next = c->text();
    // Typing always appends at the end; SetText then applies the length limit and calls on_change.
    next += text;
    c->SetText(next);
  }
}

display::Framebuffer Desktop::Render() {
  const Form* screen = main_ ? main_ : TopForm();
  int w = screen ? ToPixels(screen->outer_width()) : 640;
  int h = screen ? ToPixels(screen->outer_height()) : 480;
  display::Framebuffer frame(w, h, display::Rgb(0, 128, 128));
  // Back to front, so later forms cover earlier ones. A form's open list is painted after all its
  // controls and may extend beyond the form.
  for (const Form* form : shown_) {
    auto [x, y] = FormOrigin(*form, main_);
    internal::PaintForm(frame, *form, x, y);
    if (form->dropped_) {
      Rect r = ScreenRect(*form->dropped_);
      internal::PaintDropDown(frame, *form->dropped_, r.x, r.y + r.height, r.width);
    }
  }
  return frame;
}

}  // namespace platform::forms
