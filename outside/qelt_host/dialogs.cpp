// The dialog set: factories, input handling and drawing.
#include <algorithm>

#include "outside/qelt_host/internal.h"

using namespace qelt_host::internal;
using platform::display::EventKind;
using platform::display::MouseButton;

// A set owns its widgets in creation order, and that order decides what lies on top: drawing runs
// forwards, hit tests run backwards. In each pass ProcessDialogs takes the events that
// ProcessMessages left in the shared state and turns them into clicks and typing, then RefreshView
// draws the outcome and hands the frame to the sink. A click reaches the screen's code through the
// widget's on_click callback. An open combo box list comes before everything else, in clicks as in
// drawing.
DialogsSystem::DialogsSystem(int x, int y) : x(x), y(y) {
  Log("DialogsSystem " + std::to_string(x) + " " + std::to_string(y));
  GetState().live_sets.push_back(this);
}

DialogsSystem::~DialogsSystem() {
  Log("~DialogsSystem");
  auto& sets = GetState().live_sets;
  // The list holds bare pointers, so a set has to leave it before its memory goes. Sets may die in
  // any order, hence the search by value.
  sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
}

// The set owns the new widget and the caller gets a plain pointer, read before the move empties
// `widget`. The pointer survives later additions, because a growing vector moves the owning
// pointers and not the widgets themselves.
template <class W, class... A>
W* DialogsSystem::Add(A&&... args) {
  auto widget = std::make_unique<W>(this, std::forward<A>(args)...);
  W* made = widget.get();
  widgets.push_back(std::move(widget));
  return made;
}

// As in the other factories, the position is relative to the set and is made absolute once, here:
// with the set at (100, 50), a widget at (20, 30) lands at (120, 80).
Picture* DialogsSystem::addPicture(SimpleDialog* parent, int px, int py, SQPicture* passive,
                                   SQPicture* active, SQPicture* disabled) {
  return Add<Picture>(parent, x + px, y + py, passive, active, disabled);
}

GP_Button* DialogsSystem::addGP_Button(SimpleDialog* parent, int px, int py, int package, int frame,
                                       int active_frame) {
  return Add<GP_Button>(parent, x + px, y + py, package, frame, active_frame);
}

GPPicture* DialogsSystem::addGPPicture(SimpleDialog* parent, int px, int py, int package,
                                       int frame) {
  return Add<GPPicture>(parent, x + px, y + py, package, frame);
}

GP_TextButton* DialogsSystem::addGP_TextButton(SimpleDialog* parent, int px, int py,
                                               const char* text, int package, int frame,
                                               RLCFont* passive_font, RLCFont* active_font) {
  return Add<GP_TextButton>(parent, x + px, y + py, text, package, frame, passive_font,
                            active_font);
}

TextButton* DialogsSystem::addTextButton(SimpleDialog* parent, int px, int py, const char* text,
                                         RLCFont* passive_font, RLCFont* active_font,
                                         RLCFont* disabled_font, int alignment) {
  return Add<TextButton>(parent, x + px, y + py, text, passive_font, active_font, disabled_font,
                         alignment);
}

InputBox* DialogsSystem::addInputBox(SimpleDialog* parent, int px, int py, char* buffer,
                                     int max_length, int width, int height, RLCFont* font,
                                     RLCFont* active_font) {
  // Without a `framed` argument the box gets its frame.
  return addInputBox(parent, px, py, buffer, max_length, width, height, font, active_font, true);
}

InputBox* DialogsSystem::addInputBox(SimpleDialog* parent, int px, int py, char* buffer,
                                     int max_length, int width, int height, RLCFont* font,
                                     RLCFont* active_font, bool framed) {
  return Add<InputBox>(parent, x + px, y + py, buffer, max_length, width, height, font, active_font,
                       framed);
}

ComboBox* DialogsSystem::addGP_ComboBox(SimpleDialog* parent, int px, int py, int package,
                                        int box_frame, int visible_lines, int list_frame,
                                        RLCFont* font, RLCFont* active_font, const char* text) {
  return Add<ComboBox>(parent, x + px, y + py, package, box_frame, visible_lines, list_frame, font,
                       active_font, text);
}

GP_ScrollBar* DialogsSystem::addGP_ScrollBarL(SimpleDialog* parent, int px, int py, int max_value,
                                              int position, int package, int thumb_frame,
                                              int length, int thickness, int start_margin,
                                              int end_margin) {
  return Add<GP_ScrollBar>(parent, x + px, y + py, max_value, position, package, thumb_frame,
                           length, thickness, start_margin, end_margin);
}

namespace {

bool Shown(const SimpleDialog& widget) {
  return widget.flags & qelt::kVisible;
}
// A shown but disabled widget is not usable, yet WidgetAt still finds it, so it shields whatever
// lies beneath from clicks.
bool Usable(const SimpleDialog& widget) {
  return (widget.flags & qelt::kVisible) && (widget.flags & qelt::kEnabled);
}

// The topmost shown widget at (px, py): the last created one, as drawing puts it on top.
SimpleDialog* WidgetAt(DialogsSystem& set, int px, int py) {
  for (auto it = set.widgets.rbegin(); it != set.widgets.rend(); ++it)
    if (Shown(**it) && (*it)->Contains(px, py)) return it->get();
  return nullptr;
}

ComboBox* OpenComboBox(DialogsSystem& set) {
  // The cast gives null for other kinds of widget, so they are passed over.
  for (auto& widget : set.widgets)
    if (auto* box = dynamic_cast<ComboBox*>(widget.get()); box && box->open) return box;
  return nullptr;
}

// The box that takes typed text: the one last clicked while it can still be used, else the
// name-entry box.
InputBox* KeyboardBox(DialogsSystem& set) {
  // A remembered box that has since been hidden or disabled loses the keyboard here, as the record
  // file box does when recording is switched off.
  if (set.keyboard && Usable(*set.keyboard)) return set.keyboard;
  for (auto& widget : set.widgets)
    if (auto* box = dynamic_cast<InputBox*>(widget.get());
        box && Usable(*box) && (box->flags & qelt::kNameEntry))
      return box;
  // With null the callers drop the typed text or Backspace.
  return nullptr;
}

// Routes one left press. The widget's own Click runs before on_click, so the callback sees the
// state the click has already changed. The callback's return value is not used.
void Click(DialogsSystem& set, int px, int py) {
  if (ComboBox* open = OpenComboBox(set)) {
    // An open list takes the click, wherever it is, and closes.
    open->Click(px, py);
    // Cleared after the box's own Click, so the list ends up closed whatever that call left in
    // `open`. on_click does not run for this press.
    open->open = false;
    return;
  }
  SimpleDialog* widget = WidgetAt(set, px, py);
  if (!widget || !Usable(*widget)) return;
  widget->Click(px, py);
  if (widget->on_click) widget->on_click(widget);
}

}  // namespace

void DialogsSystem::ProcessDialogs() {
  auto& state = GetState();
  std::vector<qelt_host::Event> events;
  // Taking the whole list means each event is handled once. If two sets are processed in the same
  // pass, the first one gets the input and the second finds none.
  events.swap(state.pass_events);
  for (const auto& event : events) {
    switch (event.kind) {
      case EventKind::MouseMove:
        state.mouse_x = event.x;
        state.mouse_y = event.y;
        break;
      case EventKind::MouseDown:
        state.mouse_x = event.x;
        state.mouse_y = event.y;
        // The position is stored for either button, so a right press can still change which widget
        // RefreshView draws as hot.
        if (event.button == MouseButton::Left) Click(*this, event.x, event.y);
        break;
      case EventKind::KeyDown:
        // Other keys are ignored here, since characters arrive as Text events.
        if (event.key == platform::display::Key::kBackspace)
          if (InputBox* box = KeyboardBox(*this)) box->Backspace();
        break;
      case EventKind::Text:
        if (InputBox* box = KeyboardBox(*this)) box->Type(event.text);
        break;
      default:  // releases, wheel and quit need nothing here
        break;
    }
  }
}

void DialogsSystem::RefreshView() {
  auto& state = GetState();
  keyboard = KeyboardBox(*this);  // drawn with its cursor
  // Looked up after the pass's input, so the highlight matches the newest mouse position and any
  // widgets a click has shown or hidden.
  SimpleDialog* hot = WidgetAt(*this, state.mouse_x, state.mouse_y);
  // While a list is open its box stays hot wherever the mouse is, and no other widget is
  // highlighted.
  if (ComboBox* open = OpenComboBox(*this)) hot = open;
  // Remembered for a second draw after the loop, because widgets created later paint over the
  // first one.
  ComboBox* open_box = nullptr;
  for (const auto& widget : widgets) {
    if (!Shown(*widget)) continue;
    if (auto* box = dynamic_cast<ComboBox*>(widget.get()); box && box->open) open_box = box;
    widget->Draw(widget.get() == hot);
  }
  // An open list lies over everything after it.
  if (open_box) open_box->Draw(true);
  // Drawn after the widgets so that none covers it. A hint_mode of -1 switches hints off.
  if (hot && hot->hint && hint_font && hint_mode != -1)
    DrawText(*hint_font, hint_x, hint_y, hot->hint);
  // Counted before the sink runs, so a sink that asks for the frame number already gets this frame
  // included. The first pass hook after a reset sees 0.
  ++state.frame;
  if (state.frame_sink) state.frame_sink(ScreenFrame());
}
