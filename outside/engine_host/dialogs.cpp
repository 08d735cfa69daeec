// Dialog sets: the factories, and one frame of a set (input to the topmost widget that takes
// it, then drawing in creation order).
#include <algorithm>
#include <vector>

#include "outside/engine_host/internal.h"

using namespace engine_host::internal;

// The factories below all go through here. The position in widgets is the order of creation, which
// ProcessDialogs uses for drawing and for deciding what lies on top. The set owns the widget from
// now on and deletes it, so it must come from new and the caller must not free the returned
// pointer.
template <class W>
W* ParentFrame::Add(W* widget) {
  widget->set = this;
  widgets.Add(widget);
  return widget;
}

ParentFrame::~ParentFrame() {
  for (int i = 0; i < widgets.NValues; ++i) delete widgets[i];
  widgets.Clear();
}

// The unnamed SimpleDialog argument is ignored here and in the other factories that take one: the
// widget joins this set whatever is passed.
TextButton* ParentFrame::addTextButton(SimpleDialog*, int x, int y, const char* text,
                                       RLCFont* passive, RLCFont* active, RLCFont* disabled,
                                       int alignment) {
  return Add(new TextButton(x, y, text, passive, active, disabled, alignment));
}

GP_Button* ParentFrame::addGP_Button(SimpleDialog*, int x, int y, int package, int frame,
                                     int active_frame) {
  return Add(new GP_Button(x, y, package, frame, active_frame));
}

GPPicture* ParentFrame::addGPPicture(SimpleDialog*, int x, int y, int package, int frame) {
  return Add(new GPPicture(x, y, package, frame));
}

// The same frame is passed for both frame arguments, and the width is 0; addStdGP_TextButton
// differs in passing the caller's width.
GP_TextButton* ParentFrame::addGP_TextButton(SimpleDialog*, int x, int y, const char* text,
                                             int package, int frame, RLCFont* passive,
                                             RLCFont* active) {
  return Add(new GP_TextButton(x, y, text, package, frame, frame, 0, passive, active));
}

GP_TextButton* ParentFrame::addStdGP_TextButton(int x, int y, int width, const char* text,
                                                int package, int frame, RLCFont* passive,
                                                RLCFont* active) {
  return Add(new GP_TextButton(x, y, text, package, frame, frame, width, passive, active));
}

GP_TextButtonLimited* ParentFrame::addGP_TextButtonLimited(SimpleDialog*, int x, int y,
                                                           const char* text, int package, int frame,
                                                           int active_frame, int limit,
                                                           RLCFont* passive, RLCFont* active) {
  return Add(
      new GP_TextButtonLimited(x, y, text, package, frame, active_frame, limit, passive, active));
}

InputBox* ParentFrame::addInputBox(SimpleDialog*, int x, int y, char* buffer, int max_length,
                                   int width, int height, RLCFont* font, RLCFont* active_font) {
  return Add(new InputBox(x, y, buffer, max_length, width, height, font, active_font));
}

CheckBox* ParentFrame::addGP_CheckBox(SimpleDialog*, int x, int y, const char* label, RLCFont* font,
                                      RLCFont* active_font, int group, bool state, int package,
                                      int frame_clear, int frame_set, int frame_third) {
  return Add(new CheckBox(x, y, label, font, active_font, group, state, package, frame_clear,
                          frame_set, frame_third, false));
}

// Differs from addGP_CheckBox only in the last constructor argument, true instead of false.
CheckBox* ParentFrame::addGP_CheckBox2(SimpleDialog*, int x, int y, const char* label,
                                       RLCFont* font, RLCFont* active_font, int group, bool state,
                                       int package, int frame_clear, int frame_set,
                                       int frame_third) {
  return Add(new CheckBox(x, y, label, font, active_font, group, state, package, frame_clear,
                          frame_set, frame_third, true));
}

ComboBox* ParentFrame::addGP_ComboBoxDLX(SimpleDialog*, int x, int y, int width, int package,
                                         int frame, int visible_lines, int list_frame,
                                         RLCFont* font, RLCFont* active_font, const char* text) {
  return Add(new ComboBox(x, y, width, package, frame, visible_lines, list_frame, font, active_font,
                          text));
}

VScrollBar* ParentFrame::addNewGP_VScrollBar(SimpleDialog*, int x, int y, int height, int max_value,
                                             int position, int package, int frame) {
  return Add(new VScrollBar(x, y, height, max_value, position, package, frame));
}

CustomBorder* ParentFrame::addCustomBorder(int x0, int y0, int x1, int y1, int package,
                                           const int* frames, const int* active_frames, int fill,
                                           int active_fill) {
  return Add(new CustomBorder(x0, y0, x1, y1, package, frames, active_frames, fill, active_fill));
}

CustomBox* ParentFrame::addCustomBox(int x, int y, int width, int height, CustomDrawFn draw) {
  return Add(new CustomBox(x, y, width, height, draw));
}

ComplexBox* ParentFrame::addComplexBox(int x, int y, int visible_lines, int line_height,
                                       LineDrawFn draw, int package, int frame) {
  return Add(new ComplexBox(x, y, visible_lines, line_height, draw, package, frame));
}

Clipper* ParentFrame::addClipper(int x0, int y0, int x1, int y1) {
  return Add(new Clipper(x0, y0, x1, y1));
}

TextViewer* ParentFrame::addTextViewer(SimpleDialog*, int x, int y, int width, int height,
                                       const char* path, RLCFont* font) {
  return Add(new TextViewer(x, y, width, height, path, font));
}

Canvas* ParentFrame::AddCanvas(int x, int y, int width, int height) {
  return Add(new Canvas(x, y, width, height));
}

DialogsSystem::~DialogsSystem() {
  CloseDialogs();
}

// Deletes the widgets, so pointers kept from the factories are dangling afterwards. Emptying the
// list lets this be called again, as the destructor does, without deleting anything twice.
void DialogsSystem::CloseDialogs() {
  for (int i = 0; i < widgets.NValues; ++i) delete widgets[i];
  widgets.Clear();
}

namespace {

// Both edges belong to the rectangle: x0 = 0 and x1 = 9 cover ten columns. That is why the screen
// limits below are RealLx - 1 and RealLy - 1.
struct ClipRect {
  int x0, y0, x1, y1;
  bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Accepts null, so the result of a failed dynamic_cast can be passed straight in.
bool Shown(const SimpleDialog* widget) {
  return widget && (widget->flags & engine::kVisible);
}

// A widget with neither a callback nor behaviour of its own doesn't take clicks, so they pass
// through it to whatever lies beneath.
bool Takes(const SimpleDialog* widget) {
  return Shown(widget) && (widget->flags & engine::kEnabled) &&
         (widget->on_click || widget->Interactive());
}

}  // namespace

// Runs one frame: finds the hovered widget, draws, then hands out keys, wheel and click. The input
// state is shared, so whatever is used here is cleared, and whatever finds no taker stays for
// other code to use.
void DialogsSystem::ProcessDialogs() {
  Input& input = GetState().input;
  ClipRect saved;
  g_GetWindParam(&saved.x0, &saved.y0, &saved.x1, &saved.y1);

  // Drawing, in creation order; clippers narrow the window for the widgets after them, and the
  // window each widget was drawn in is also where it can be hit.
  const int count = widgets.NValues;
  // Remembers each widget's window for the click search at the end, when the clippers' effect on
  // the drawing window has been undone.
  std::vector<ClipRect> clip_of(static_cast<size_t>(count));
  int hover = -1;
  ClipRect current = saved;
  for (int i = 0; i < count; ++i) {
    SimpleDialog* widget = widgets[i];
    // A clipper replaces the current window instead of intersecting with it, so a second one can
    // widen the area again. A hidden clipper changes nothing, and a shown one is never hovered
    // because of the continue.
    if (Shown(widget) && dynamic_cast<Clipper*>(widget)) {
      // As g_SetWindParam will set it when the clipper is drawn.
      current = {std::max(widget->x, 0), std::max(widget->y, 0), std::min(widget->x1, RealLx - 1),
                 std::min(widget->y1, RealLy - 1)};
      clip_of[i] = current;
      continue;
    }
    clip_of[i] = current;
    // Later widgets overwrite earlier ones, so the topmost wins: if 2 and 5 are both under the
    // mouse, hover ends as 5. Disabled widgets count too, unlike in the click search.
    if (Shown(widget) && widget->Contains(input.mouse_x, input.mouse_y) &&
        current.Contains(input.mouse_x, input.mouse_y)) {
      hover = i;
    }
  }
  // A separate pass, because hover is final only after the whole list has been searched. In a
  // single loop a covered widget would be drawn as hovered before the one above it was reached.
  for (int i = 0; i < count; ++i) {
    SimpleDialog* widget = widgets[i];
    if (Shown(widget)) widget->Draw(i == hover);
  }
  // Restored before the overlays, so they aren't cut off by the last clipper, and so the caller
  // gets its own window back.
  g_SetWindParam(saved.x0, saved.y0, saved.x1, saved.y1);
  for (int i = 0; i < count; ++i) {
    if (Shown(widgets[i])) widgets[i]->DrawOverlay();
  }
  // Drawn after the overlays so that they can't cover it. The hint appears at the set's hint_x and
  // hint_y, not at the mouse.
  if (hover >= 0 && hint_font) {
    SimpleDialog* widget = widgets[hover];
    if ((widget->flags2 & engine::kShowHint) && widget->hint && *widget->hint) {
      const int width = TextWidth(hint_font, widget->hint);
      FillRect(hint_x - 2, hint_y - 1, hint_x + width + 1, hint_y + FontHeight(hint_font), kField);
      DrawText(hint_font, hint_x, hint_y, widget->hint);
    }
  }

  // Keys go to the set's focused widget.
  for (int i = 0; i < count; ++i) {
    SimpleDialog* widget = widgets[i];
    // A hidden or disabled widget gets no keys even while it has focus; the search goes on to the
    // next one.
    if (!Shown(widget) || !(widget->flags & engine::kEnabled) ||
        !(widget->flags & engine::kFocused)) {
      continue;
    }
    // The first match gets all the keys, then the typed text. Clearing both keeps another set from
    // handling the same input, and the break means a second focused widget gets nothing.
    for (int key : input.keys) widget->Key(key);
    if (!input.typed.empty()) widget->Type(input.typed.c_str());
    input.keys.clear();
    input.typed.clear();
    break;
  }

  // The wheel turns the list under the mouse, else the set's first scroll bar.
  if (input.wheel != 0 && hover >= 0) {
    // The fallback runs only when this cast fails. It takes the first visible scroll bar in
    // creation order, wherever the mouse is, but the mouse must be over some widget of this set.
    SimpleDialog* target = dynamic_cast<ComplexBox*>(widgets[hover]);
    for (int i = 0; i < count && !target; ++i) {
      auto* bar = dynamic_cast<VScrollBar*>(widgets[i]);
      if (Shown(bar)) target = bar;
    }
    if (target) {
      target->Wheel(input.wheel);
      input.wheel = 0;
    }
  }

  // The click goes last: a callback may destroy this very set, so nothing follows it.
  if (!input.click) return;
  SimpleDialog* target = nullptr;
  // An open list can lie over widgets created later, so it is asked before the ordinary search,
  // which would otherwise give the click to the widget underneath.
  for (int i = 0; i < count && !target; ++i) {
    auto* combo = dynamic_cast<ComboBox*>(widgets[i]);
    if (Shown(combo) && combo->OpenListContains(input.click_x, input.click_y)) target = combo;
  }
  // Runs backwards so that the widget drawn last is tried first. With a plain picture at 4 over a
  // button at 1, Takes rejects the picture and the button gets the click. The clip test keeps
  // parts that were cut off from being hit.
  for (int i = count - 1; i >= 0 && !target; --i) {
    SimpleDialog* widget = widgets[i];
    if (Takes(widget) && widget->Contains(input.click_x, input.click_y) &&
        clip_of[i].Contains(input.click_x, input.click_y)) {
      target = widget;
    }
  }
  if (!target) return;
  // Cleared only once a target is found, so a click that misses this set remains available. It has
  // to happen before the callback, which may run code that looks at the input.
  input.click = false;
  // Another drop-down that is open closes.
  for (int i = 0; i < count; ++i) {
    // The target is left out, so that its own Click decides what happens to its list.
    auto* combo = dynamic_cast<ComboBox*>(widgets[i]);
    if (combo && combo != target) combo->open = false;
  }
  // The widget handles the click first, so the callback sees its updated state. Click must leave
  // the widget alive, as on_click is read from it afterwards.
  target->Click(input.click_x, input.click_y);
  if (target->on_click) target->on_click(target);
}
