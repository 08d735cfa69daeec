// The small forms runtime: windows (forms) holding named controls that programs create by kind
// and name at run time, find by name without regard to case, move between containers and stack,
// and a desktop that shows forms, runs modal dialogs and delivers mouse and keyboard input.
//
// Units: positions and sizes are twips (1/1440 inch), 15 to a pixel, kept as float because
// layouts compute fractions. Colours are 0x00BBGGRR; a value with the top bit set names a system
// colour by its low byte (5 window, 8 window text, 15 button face, ...).
//
// Drawing goes through platform/display (one framebuffer the size of the main form's outer
// size; dialogs are drawn over it) and platform/text (DejaVu Sans). Everything also runs without
// a window: a Desktop made without one is driven only by calls (Click, MouseMove, Type, Post),
// which is how tests use it. A modal loop that has nothing more to read (no window input, no
// scripted event, no posted action) closes its dialog as the close box would, so no run hangs.
//
// Index:
//   units, colours, pictures ... kTwipsPerPixel, Color, ToPixel, Picture, DecodePicture
//   controls .................. Kind, Control
//   forms ..................... Form
//   desktop ................... Desktop
//
// Single-threaded: a Desktop and its forms belong to the thread that made them. Setters that can
// refuse a value (negative sizes, a text that a drop-down list does not offer) return false and
// change nothing; nothing here throws.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/forms/name_index.h"

namespace platform::forms {

// ---------------------------------------------------------------------------------------------
// Units, colours, pictures
// ---------------------------------------------------------------------------------------------

inline constexpr float kTwipsPerPixel = 15.0f;
// Non-client metrics of a window with a fixed border and a title bar: 3 pixels of border on
// every side, a 20-pixel title bar.
inline constexpr float kBorderTwips = 45.0f;
inline constexpr float kCaptionTwips = 300.0f;

inline int ToPixels(float twips) {
  return static_cast<int>(twips / kTwipsPerPixel + (twips >= 0 ? 0.5f : -0.5f));
}

using Color = std::uint32_t;  // 0x00BBGGRR, or 0x800000nn for system colour nn
inline constexpr Color kSystemWindow = 0x80000005;      // window background (white)
inline constexpr Color kSystemWindowText = 0x80000008;  // window text (black)
inline constexpr Color kSystemButtonFace = 0x8000000F;  // dialog and button surface (grey)
display::Pixel ToPixel(Color color);

// A decoded picture; `mask` is empty for an opaque picture, else one byte per pixel (0 clear).
struct Picture {
  display::Framebuffer pixels;
  std::vector<std::uint8_t> mask;
  int width() const { return pixels.width(); }
  int height() const { return pixels.height(); }
};
using PicturePtr = std::shared_ptr<const Picture>;

// The platform's picture loader: GIF (first frame, transparency; indexes shown as grey when
// the file has no colour table), JPEG (baseline and progressive; grey, colour and CMYK), PNG,
// BMP (uncompressed, 1 to 32 bits per pixel) and icons (the first image, with its mask). Any
// failure (empty, truncated, compressed in a way it does not read, or unknown bytes, a picture
// of more pixels than the shared picture limit) gives nullptr and a line on standard error that
// says why; it never ends the process. Metafiles are not read.
PicturePtr DecodePicture(std::span<const std::uint8_t> bytes);
// An empty picture (0 × 0): what a button shows when it has nothing better.
PicturePtr EmptyPicture();

// ---------------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------------

enum class Kind {
  Frame,         // a container; with no border and a back colour it is a plain panel
  Label,         // caption text, optionally sized to it
  TextBox,       // one line of editable text
  ComboBox,      // editable drop-down, or a drop-down list (list_only)
  CheckBox,      // caption with a tick box; value 0 or 1
  OptionButton,  // caption with a round box; one chosen per container
  Image,         // a picture, at its own size or stretched
  ListBox,       // items, several of which can be chosen
};

class Form;
class Control;

// A stacking order, back to front. A list, so that moving one control to the front or the back
// of thousands costs the same as of a few.
using Stack = std::list<Control*>;

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Identity.
  const std::string& name() const { return name_; }
  int index() const { return index_; }  // member index of a control array, -1 for none
  Kind kind() const { return kind_; }
  bool run_time() const { return run_time_; }  // created after the design (removable)
  Form& form() const { return *form_; }

  // Container (nullptr: the form itself) and stacking within it.
  Control* container() const { return container_; }
  // Moves into `container` (nullptr: the form); Left and Top are kept, now relative to it.
  // False when `container` is not a frame of the same form, or is this control or inside it.
  bool SetContainer(Control* container);
  void BringToFront();
  void SendToBack();
  // Children back to front.
  const Stack& children() const { return children_; }

  // Geometry in twips, relative to the container. Negative sizes are refused.
  float left() const { return left_; }
  float top() const { return top_; }
  float width() const { return width_; }
  float height() const { return height_; }
  void SetLeft(float v) { left_ = v; }
  void SetTop(float v) { top_ = v; }
  bool SetWidth(float v);
  bool SetHeight(float v);

  // The control's own visibility setting, and whether it can be seen (it and every container
  // visible, and the form shown).
  bool visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool Shown() const;
  // Enabled setting; a disabled container disables what it holds.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool Usable() const;

  // Caption or text. Labels with auto_size take the size of their text; a drop-down list only
  // takes a text that is one of its items (false otherwise); a text box cuts the text to
  // max_length. A changed text fires on_change.
  const std::string& text() const { return text_; }
  bool SetText(std::string_view text);

  std::string tag;
  Color fore_color = kSystemWindowText;
  Color back_color = kSystemWindow;
  bool transparent = false;  // labels: draw no background
  bool border = true;        // frames and text boxes
  bool flat = false;
  bool auto_size = false;     // labels: size follows the text
  bool stretch = false;       // images: draw the picture at the control's size
  bool list_only = false;     // combo boxes: a drop-down list that offers only its items
  std::string password_char;  // text boxes: shown in place of every character when not empty
  bool SetMaxLength(int characters);  // 0: no limit; negative refused
  int max_length() const { return max_length_; }
  bool SetAutoSize(bool on);

  // Lists (combo and list boxes).
  const std::vector<std::string>& items() const { return items_; }
  void AddItem(std::string item);
  void ClearItems();
  int list_index() const { return list_index_; }
  // Selects item `index` (-1: none): the text follows, on_click and on_change fire. False when
  // out of range.
  bool SetListIndex(int index);
  // List boxes: which items are chosen.
  bool Selected(int item) const { return selected_.count(item) != 0; }
  void SetSelected(int item, bool on);

  // Check boxes (0, 1) and option buttons (0, 1; setting 1 clears the others of the container).
  int value() const { return value_; }
  void SetValue(int value);

  // Images: the picture shown; without stretch the control takes the picture's size (an empty
  // picture keeps the size it had).
  const PicturePtr& picture() const { return picture_; }
  void SetPicture(PicturePtr picture);

  // Focus: false (and nothing changes) when the control cannot be seen or used or is an image,
  // label or frame.
  bool SetFocus();
  bool HasFocus() const;

  // Events; the runtime calls them from input, and setters call on_change and on_click.
  std::function<void()> on_click;
  std::function<void()> on_change;
  std::function<void()> on_mouse_move;

  // Runs the click as a user's click would (nothing when the control cannot be used).
  void Click();

 private:
  friend class Form;
  Control(Form& form, Kind kind, std::string name, int index, bool run_time);
  void Resize();
  Stack& stack() const;          // the stack this control stands in
  void Unstack();                // out of stack()
  void PushOnStack(bool front);  // into stack(), at its front or its back

  std::size_t in_form_ = 0;   // place in the form's collection
  Stack::iterator in_stack_;  // place in stack()

  Form* form_;
  Kind kind_;
  std::string name_;
  int index_;
  bool run_time_;
  Control* container_ = nullptr;
  Stack children_;
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  int max_length_ = 0;
  std::vector<std::string> items_;
  int list_index_ = -1;
  std::set<int> selected_;
  int value_ = 0;
  PicturePtr picture_;
};

// The size `text` (UTF-8; CR LF or LF separate lines) takes in the forms' font, in twips.
struct TextSize {
  float width = 0;
  float height = 0;
};
TextSize MeasureText(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Forms
// ---------------------------------------------------------------------------------------------

class Desktop;

class Form {
 public:
  explicit Form(std::string name);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& name() const { return name_; }

  // Makes a control of `kind` named `name` (an array member when `index` >= 0) inside
  // `container` (nullptr: the form), on top of its stack, visible. Controls made before
  // EndDesign are the design; later ones are run-time controls. nullptr when the name (and
  // index) is already taken or `container` is not a frame of this form.
  Control* Create(Kind kind, std::string_view name, Control* container = nullptr, int index = -1);
  // From now on created controls count as run-time controls.
  void EndDesign() { designing_ = false; }

  // The control of that name (array member `index`), without regard to case; nullptr if none.
  // Without an index, a name that only arrays use finds nothing.
  Control* Find(std::string_view name, int index = -1) const;
  // The members of the array `name`, by index.
  std::vector<Control*> Members(std::string_view name) const;
  // The member of the array `name` with the lowest / the highest index; nullptr when it has none.
  Control* FirstMember(std::string_view name) const;
  Control* LastMember(std::string_view name) const;
  // Removes a run-time control and everything inside it; false (nothing removed) for a design
  // control.
  bool Remove(Control* control);
  // Every control in collection order: the design first, then run-time controls in the order
  // of their making.
  std::vector<Control*> controls() const;
  // The order Tab moves the focus in: the controls named here first, in this order, then the
  // rest in collection order. False (the order unchanged) when a name finds no control.
  bool SetTabOrder(std::initializer_list<std::string_view> names);
  // Every control in Tab order.
  std::vector<Control*> tab_order() const;
  // The form's own stack, back to front.
  const Stack& children() const { return children_; }

  // Window: caption, position on the screen and outer size (twips, border and title bar
  // included), client size, background.
  std::string caption;
  Color back_color = kSystemButtonFace;
  bool title_bar = true;
  float left = 0, top = 0;
  float outer_width() const { return client_width_ + 2 * kBorderTwips; }
  float outer_height() const { return client_height_ + 2 * kBorderTwips + kCaptionTwips; }
  float client_width() const { return client_width_; }
  float client_height() const { return client_height_; }
  bool SetOuterWidth(float v);
  bool SetOuterHeight(float v);
  bool SetClientSize(float width, float height);

  bool visible() const { return visible_; }
  bool enabled = true;

  // The control with the focus (nullptr: none).
  Control* focus() const { return focus_; }

  // Events: a mouse move over the form's own surface; activation (each time it becomes the
  // active window); the close box (after it, the form is hidden and `loaded` turns false).
  std::function<void()> on_mouse_move;
  std::function<void()> on_activate;
  std::function<void()> on_unload;
  bool loaded = true;

 private:
  friend class Control;
  friend class Desktop;
  void Detach(Control* control);

  std::string name_;
  bool designing_ = true;
  bool visible_ = false;
  float client_width_ = 4800, client_height_ = 3600;
  // Collection order; a removed control leaves an empty place until half the places are empty,
  // so removing one of many costs no more than removing one of few.
  std::vector<std::unique_ptr<Control>> controls_;
  std::size_t removed_ = 0;  // empty places in controls_
  // Lookups, making and removing a control cost the same however many the form holds.
  NameIndex by_name_;
  Stack children_;
  Control* focus_ = nullptr;
  Control* dropped_ = nullptr;       // the combo box whose list is open
  std::vector<Control*> tab_first_;  // SetTabOrder's controls, ahead of the rest
};

// ---------------------------------------------------------------------------------------------
// Desktop
// ---------------------------------------------------------------------------------------------

class Desktop {
 public:
  // Without a window: driven only by calls. With one: its input and the run options' scripted
  // events drive it, and every pass presents a frame.
  Desktop();
  Desktop(std::unique_ptr<display::Window> window, display::RunOptions options);
  ~Desktop();

  // The main form: the screen is its outer size, and positions are relative to it.
  void SetMain(Form& form);
  Form* main() const { return main_; }

  // Shows `form` modeless (it becomes active; on_activate runs) and returns.
  void Show(Form& form);
  // Shows `form` modally: returns when it is hidden or closed, or the program ends.
  void ShowModal(Form& form);
  void Hide(Form& form);
  // The close box: on_unload runs, the form is hidden and marked unloaded.
  void Close(Form& form);

  // Runs the main form until it is closed or End is called.
  void Run();
  // Ends the program at once: every loop returns.
  void End() { ended_ = true; }
  bool ended() const { return ended_; }

  // An action for the next pass of whichever loop runs (tests queue answers to dialogs this way).
  void Post(std::function<void()> action) { posted_.push_back(std::move(action)); }

  // Input at screen pixels (the frame's coordinates), as the window delivers it.
  void MouseMove(int x, int y);
  void MouseDown(int x, int y);
  void MouseUp(int x, int y);
  void Key(int key);
  void Type(std::string_view text);

  // Where a control is drawn, in screen pixels; and the frame as it looks now.
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Rect ScreenRect(const Control& control) const;
  display::Framebuffer Render();

  // One pass: scripted events, window input, posted actions, a frame. False when nothing
  // happened and nothing more can come.
  bool Pump();

  // Draws and presents a frame now, reading no input: for work that blocks the thread next.
  void Refresh();

  // Names the screen for --screenshots (a new picture each time the name changes).
  std::function<std::string()> page_name;

 private:
  Form* TopForm() const;
  // False for a form below the innermost modal dialog: it takes no input meanwhile.
  bool Accepts(const Form* form) const;
  Control* HitTest(Form& form, int x, int y) const;
  void DeliverEvent(const display::Event& event);

  std::unique_ptr<display::Window> window_;
  std::optional<display::FrameLoop> loop_;
  Form* main_ = nullptr;
  std::vector<Form*> shown_;  // back to front
  std::vector<Form*> modal_;  // the modal loops running, outermost first
  std::deque<std::function<void()>> posted_;
  Control* pressed_ = nullptr;
  bool ended_ = false;
  bool headless_ = true;
};

}  // namespace platform::forms
