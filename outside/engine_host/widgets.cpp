// The widget kinds: their sizes, drawing and reactions. Pictures come from sprite packages when
// the package has the frame; otherwise the host draws a plain stand-in so that every widget is
// visible on a screenshot.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "outside/engine_host/internal.h"
#include "platform/display.h"

namespace engine_host::internal {

// Gives each widget kind its rectangle, drawing and reaction to input. Constructors work out the
// inclusive pixel rectangle x..x1, y..y1 from fonts, sprite frames or given sizes, and the later
// drawing and click code relies on it. Captions and lines are private copies made here, released
// with std::free, with null text copied as an empty string; InputBox instead edits its caller's
// buffer. Lists and their scroll bars work as pairs: the list sets the bar's range and reads back
// its position. The clip window is shared state, which InputBox and ComplexBox narrow and put
// back, while Clipper leaves its own in force.
char* CopyText(const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) std::abort();
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

namespace {

// Draws a frame at its size, or a plain panel of the given size when the frame is missing.
void DrawFrameOr(int package, int frame, int x, int y, int width, int height, bool hot) {
  // A frame of exactly the wanted size is drawn as it is; only a different size goes through
  // stretching.
  if (const Frame* found = FindFrame(package, frame)) {
    if (width == found->width && height == found->height) {
      DrawFrame(*found, x, y);
    } else {
      DrawFrameStretched(*found, x, y, width, height);
    }
    return;
  }
  FillRect(x, y, LastPixel(x, width), LastPixel(y, height), hot ? kPanelHot : kPanel);
  FrameRect(x, y, LastPixel(x, width), LastPixel(y, height), kEdge);
}

int FrameWidth(int package, int frame, int fallback) {
  const Frame* found = FindFrame(package, frame);
  return found ? found->width : fallback;
}

int FrameHeight(int package, int frame, int fallback) {
  const Frame* found = FindFrame(package, frame);
  return found ? found->height : fallback;
}

// Takes both by reference so the owner is left with null and 0. An emptied list can then be grown
// again, as realloc on null allocates afresh, or freed a second time without harm.
void FreeLines(char**& lines, int& count) {
  for (int i = 0; i < count; ++i) std::free(lines[i]);
  std::free(lines);
  lines = nullptr;
  count = 0;
}

}  // namespace
}  // namespace engine_host::internal

using namespace engine_host::internal;

// ---- SimpleDialog

SimpleDialog::SimpleDialog() = default;

SimpleDialog::~SimpleDialog() {
  // These two strings go to _ExFree, unlike the CopyText copies elsewhere, which go to std::free;
  // whatever is stored in them must suit that call.
  _ExFree(text);
  _ExFree(hint);
}

// ---- TextButton

TextButton::TextButton(int px, int py, const char* text_shown, RLCFont* passive, RLCFont* active,
                       RLCFont* disabled, int align)
    : message(CopyText(text_shown)),
      passive_font(passive),
      active_font(active),
      disabled_font(disabled),
      alignment(align) {
  // The passive font alone fixes the rectangle, so it keeps its size when the active font is
  // drawn. With px 100 and a text 40 wide, alignment 1 (centred) gives x 80, alignment 2 (right)
  // gives 60, and other values give 100.
  const int width = TextWidth(passive, message);
  x = alignment == 1 ? px - width / 2 : alignment == 2 ? px - width : px;
  y = py;
  x1 = LastPixel(x, width);
  y1 = LastPixel(y, FontHeight(passive));
}

TextButton::~TextButton() {
  std::free(message);
}

void TextButton::Draw(bool hot) {
  // Disabled takes precedence over hot. A state without a font of its own falls back to the
  // passive one on the next line.
  RLCFont* font = !(flags & engine::kEnabled) ? disabled_font : hot ? active_font : passive_font;
  DrawText(font ? font : passive_font, x, y, message);
}

// ---- GPPicture, GP_Button

GPPicture::GPPicture(int px, int py, int pkg, int frm) : package(pkg), frame(frm) {
  x = px;
  y = py;
  x1 = LastPixel(x, FrameWidth(package, frame, 0));
  y1 = LastPixel(y, FrameHeight(package, frame, 0));
}

void GPPicture::Draw(bool) {
  GPS.ShowGP(x, y, package, frame, 0);
}

GP_Button::GP_Button(int px, int py, int pkg, int frm, int active)
    : package(pkg), frame(frm), active_frame(active) {
  x = px;
  y = py;
  // Measured from the resting frame only; an active frame of another size doesn't change the area.
  x1 = LastPixel(x, FrameWidth(package, frame, 0));
  y1 = LastPixel(y, FrameHeight(package, frame, 0));
}

void GP_Button::Draw(bool hot) {
  GPS.ShowGP(x, y, package, hot ? active_frame : frame, 0);
}

// ---- GP_TextButton, GP_TextButtonLimited

GP_TextButton::GP_TextButton(int px, int py, const char* text_shown, int pkg, int frm, int active,
                             int width, RLCFont* passive, RLCFont* active_f)
    : caption(CopyText(text_shown)),
      package(pkg),
      frame(frm),
      active_frame(active),
      passive_font(passive),
      active_font(active_f) {
  x = px;
  y = py;
  // Used when neither a width nor a frame decides the size: 6 pixels on each side of the caption,
  // and below, 3 above and 3 under it. A caption 50 wide in a font 14 high gives a button of 62 by
  // 20.
  const int fallback_width = TextWidth(passive, caption) + 12;
  x1 = LastPixel(x, (width > 0 ? width : FrameWidth(package, frame, fallback_width)));
  y1 = LastPixel(y, FrameHeight(package, frame, FontHeight(passive) + 6));
}

GP_TextButton::~GP_TextButton() {
  std::free(caption);
}

void GP_TextButton::Draw(bool hot) {
  const int width = Span(x, x1), height = Span(y, y1);
  // Frames are fitted to the button's rectangle, so a width given to the constructor stretches the
  // picture.
  DrawFrameOr(package, hot ? active_frame : frame, x, y, width, height, hot);
  RLCFont* font = hot ? active_font : passive_font;
  // Centred afresh with the font in use, so a wider active font stays in the middle; text_dx and
  // text_dy then shift it. A 50-wide caption in a 120-wide button starts 35 pixels in.
  const int text_x = x + (width - TextWidth(font, caption)) / 2 + text_dx;
  const int text_y = y + (height - FontHeight(font)) / 2 + text_dy;
  DrawText(font, text_x, text_y, caption);
}

// The base class copies the caption and sets the rectangle first; trimming then shortens that copy
// without resizing the button. A limit of 60 leaves 52 pixels for text. With a limit below 8 no
// text can fit, and the check for an empty caption is what ends the loop.
GP_TextButtonLimited::GP_TextButtonLimited(int px, int py, const char* text_shown, int pkg, int frm,
                                           int active, int limit_width, RLCFont* passive,
                                           RLCFont* active_f)
    : GP_TextButton(px, py, text_shown, pkg, frm, active, limit_width, passive, active_f),
      limit(limit_width) {
  // A caption wider than the limit loses characters from its end.
  while (*caption && TextWidth(passive, caption) > limit - 8) {
    caption[std::strlen(caption) - 1] = '\0';
  }
}

void GP_TextButtonLimited::Draw(bool hot) {
  GP_TextButton::Draw(hot);
}

// ---- InputBox

InputBox::InputBox(int px, int py, char* text_buffer, int max, int width, int height, RLCFont* f,
                   RLCFont* active)
    : buffer(text_buffer), max_length(max), font(f), active_font(active) {
  // The text buffer is used in place, not copied, so it must outlive the widget. It needs
  // max_length + 1 bytes, because Type counts max_length without the terminator.
  x = px;
  y = py;
  x1 = LastPixel(x, std::max(width, 1));
  y1 = LastPixel(y, std::max(height, 1));
}

void InputBox::Draw(bool) {
  const bool focused = flags & engine::kFocused;
  FillRect(x, y, x1, y1, kField);
  FrameRect(x, y, x1, y1, focused ? kMark : kEdge);
  if (!buffer) return;
  RLCFont* shown = focused && active_font ? active_font : font;
  const int width = TextWidth(shown, buffer);
  using platform::Wrap32;
  using platform::WrapAdd;
  using platform::WrapSub;
  // The sum is done in 64 bits because x + x1 can exceed an int. With x 10, x1 109 and a text 40
  // wide, (10 + 109 + 1 - 40) / 2 = 40, leaving 30 pixels on either side.
  const int text_x = centred ? Wrap32((std::int64_t{x} + x1 + 1 - width) / 2) : WrapAdd(x, 3);
  const int text_y = WrapAdd(y, Wrap32((std::int64_t{Span(y, y1)} - FontHeight(shown)) / 2));
  int cx0, cy0, cx1, cy1;
  g_GetWindParam(&cx0, &cy0, &cx1, &cy1);
  // Intersects the current clip with the inside of the frame, so long text neither covers the
  // border nor escapes an outer clip. The old window is put back at the end.
  g_SetWindParam(std::max(cx0, WrapAdd(x, 1)), std::max(cy0, WrapAdd(y, 1)),
                 std::min(cx1, WrapSub(x1, 1)), std::min(cy1, WrapSub(y1, 1)));
  const int end = DrawText(shown, text_x, text_y, buffer);
  // The caret is one pixel wide, at the column DrawText returned, and is clipped like the text.
  if (focused) FillRect(end, text_y, end, LastPixel(text_y, FontHeight(shown)), kMark);
  g_SetWindParam(cx0, cy0, cx1, cy1);
}

void InputBox::Click(int, int) {
  if (!set) return;
  // Focus is exclusive within the set: it is cleared everywhere, this box included, before being
  // given here. A box outside a set can't take focus by a click.
  for (int i = 0; i < set->widgets.NValues; ++i) {
    if (SimpleDialog* other = set->widgets[i]) other->flags &= ~engine::kFocused;
  }
  flags |= engine::kFocused;
}

// Handles only deletion at the end; characters arrive through Type.
void InputBox::Key(int key) {
  if (!buffer || key != platform::display::Key::kBackspace) return;
  size_t length = std::strlen(buffer);
  if (length == 0) return;
  // A whole UTF-8 character goes.
  do {
    // Steps back over continuation bytes (10xxxxxx) to the lead byte. For "é", bytes C3 A9, the
    // first step lands on A9 and goes on, the second reaches C3, and both bytes are dropped.
    --length;
  } while (length > 0 && (static_cast<unsigned char>(buffer[length]) & 0xC0) == 0x80);
  buffer[length] = '\0';
}

void InputBox::Type(const char* utf8) {
  if (!buffer || !utf8) return;
  size_t length = std::strlen(buffer);
  for (const char* at = utf8; *at;) {
    int size = 0;
    NextChar(at, &size);
    // Stops at the first character that doesn't fit whole, so none is split: with 9 of 10 bytes
    // used, a two-byte character would make 11 and ends the input. Shorter characters after it are
    // not tried.
    if (static_cast<long>(length) + size > max_length) break;
    std::memcpy(buffer + length, at, static_cast<size_t>(size));
    length += static_cast<size_t>(size);
    at += size;
  }
  // The copied bytes overwrote the old terminator, so it is written again after the last character
  // accepted.
  buffer[length] = '\0';
}

// ---- CheckBox

CheckBox::CheckBox(int px, int py, const char* text_label, RLCFont* f, RLCFont* active,
                   int radio_group, bool checked, int pkg, int clear, int set_frame, int third,
                   bool is_header)
    : label(CopyText(text_label)),
      font(f),
      active_font(active),
      group(radio_group),
      package(pkg),
      frame_clear(clear),
      frame_set(set_frame),
      frame_third(third),
      state(checked ? 1 : 0),
      three_state(0),
      header(is_header) {
  x = px;
  y = py;
  // The clear frame stands for all states in the layout: its width, or 14, then a gap of 4, then
  // the label. Without a frame, a label 50 wide gives 68 in all. The height is that of the taller
  // part.
  const int box = FrameWidth(package, frame_clear, 14);
  x1 = LastPixel(x, box + 4 + TextWidth(font, label));
  y1 = LastPixel(y, std::max(FrameHeight(package, frame_clear, 14), FontHeight(font)));
}

CheckBox::~CheckBox() {
  std::free(label);
}

void CheckBox::Draw(bool hot) {
  const int frame = state == 0 ? frame_clear : state == 1 ? frame_set : frame_third;
  if (header) {
    FillRect(x, y, x1, y1, hot ? kPanelHot : kPanel);
    FrameRect(x, y, x1, y1, kEdge);
  }
  // Replaced by the width of the frame actually drawn, so the label follows the picture for the
  // current state.
  int box = 14;
  if (const Frame* found = FindFrame(package, frame)) {
    DrawFrame(*found, x, y);
    box = found->width;
  } else {
    FillRect(x, y + 1, x + 12, y + 13, kField);
    FrameRect(x, y + 1, x + 12, y + 13, kEdge);
    // Without a picture, the set state shows as a 7 by 7 square and the third state as a flat bar,
    // 7 by 3.
    if (state == 1) FillRect(x + 3, y + 4, x + 9, y + 10, kMark);
    if (state == 2) FillRect(x + 3, y + 6, x + 9, y + 8, kMark);
  }
  DrawText(hot ? active_font : font, x + box + 4, y, label);
}

// Three-state mode comes before grouping and cycles 0, 1, 2, 0. A grouped box in a set acts as a
// radio button, so clicking the chosen one leaves it chosen. Anything else toggles, including a
// grouped box without a set.
void CheckBox::Click(int, int) {
  if (three_state) {
    state = static_cast<std::uint8_t>((state + 1) % 3);
  } else if (group != 0 && set) {
    for (int i = 0; i < set->widgets.NValues; ++i) {
      // The cast gives null for other widget kinds and for empty slots, so both are passed over.
      auto* other = dynamic_cast<CheckBox*>(set->widgets[i]);
      if (other && other != this && other->group == group) other->state = 0;
    }
    state = 1;
  } else {
    state = state ? 0 : 1;
  }
}

// ---- VScrollBar

VScrollBar::VScrollBar(int px, int py, int height, int max, int pos, int pkg, int frm)
    : max_value(max), position(pos), package(pkg), frame(frm) {
  x = px;
  y = py;
  // The thumb's frame sets the bar's width, 12 if it is missing; the height comes from the caller.
  x1 = LastPixel(x, FrameWidth(package, frame, 12));
  y1 = LastPixel(y, std::max(height, 1));
}

namespace {

// Positions are in screen pixels, not relative to the bar.
struct Thumb {
  int top, height, track_top, track_height;
};

// Draw and Click both measure through here, so the thumb that is hit is the one that is seen.
Thumb ThumbOf(const VScrollBar& bar) {
  // Capped one pixel short of the bar's height so that some track remains; half of the margin lies
  // above the track.
  const int margin = std::clamp(bar.track_margin, 0, bar.y1 - bar.y);
  const int track_top = bar.y + margin / 2;
  const int track_height = std::max(bar.y1 - bar.y + 1 - margin, 1);
  int height = 16;
  if (bar.length > 0 && bar.max_value > 0) {
    // The thumb takes the visible share of the whole: a track of 100, length 10 and max_value 40
    // give 100 * 10 / 50 = 20. Position 20 then puts it 80 * 20 / 40 = 40 pixels down, and
    // position 40 puts it against the bottom.
    height = static_cast<int>(static_cast<long long>(track_height) * bar.length /
                              (static_cast<long long>(bar.max_value) + bar.length));
  }
  // At least 8 pixels high, or the full track if that is shorter; the inner min keeps std::clamp's
  // lower bound from passing its upper one.
  height = std::clamp(height, std::min(8, track_height), track_height);
  // Only the local value is limited; the bar's own position is not changed by measuring it.
  const int position = std::clamp(bar.position, 0, std::max(bar.max_value, 0));
  const int top = bar.max_value > 0
                      ? track_top + static_cast<int>(static_cast<long long>(track_height - height) *
                                                     position / bar.max_value)
                      : track_top;
  return {top, height, track_top, track_height};
}

}  // namespace

void VScrollBar::Draw(bool hot) {
  const bool usable = (flags & engine::kEnabled) && max_value > 0;
  const Thumb thumb = ThumbOf(*this);
  FillRect(x, thumb.track_top, x1, thumb.track_top + thumb.track_height - 1, kField);
  FrameRect(x, thumb.track_top, x1, thumb.track_top + thumb.track_height - 1, kEdge);
  if (!usable) return;
  DrawFrameOr(package, frame, x, thumb.top, Span(x, x1), thumb.height, hot);
}

void VScrollBar::Click(int, int py) {
  if (!(flags & engine::kEnabled) || max_value <= 0) return;
  const Thumb thumb = ThumbOf(*this);
  // A click beside the thumb moves by one step towards the click, and a click on the thumb does
  // nothing.
  if (py < thumb.top) Wheel(1);
  if (py >= thumb.top + thumb.height) Wheel(-1);
}

void VScrollBar::Wheel(int steps) {
  if (!(flags & engine::kEnabled) || max_value <= 0) return;
  // Positive steps move towards 0. With step 3, position 5 becomes 2 for one step up and 8 for one
  // step down; the result is then held within 0..max_value.
  const long moved = static_cast<long>(position) - static_cast<long>(steps) * std::max(step, 1);
  position = static_cast<int>(std::clamp<long>(moved, 0, max_value));
}

// ---- ComboBox

ComboBox::ComboBox(int px, int py, int width, int pkg, int frm, int lines_shown, int list_frm,
                   RLCFont* f, RLCFont* active, const char* text_empty)
    : package(pkg),
      frame(frm),
      visible_lines(lines_shown),
      list_frame(list_frm),
      font(f),
      active_font(active),
      empty_text(CopyText(text_empty)) {
  x = px;
  y = py;
  x1 = LastPixel(x, std::max(width, 1));
  y1 = LastPixel(y, FrameHeight(package, frame, FontHeight(font) + 6));
  // A text made of "|"-separated lines is the list itself, its first line chosen.
  if (text_empty != nullptr && std::strchr(text_empty, '|') != nullptr) {
    // "A|B|C" gives three lines, and neighbouring or trailing bars give empty ones. The temporary
    // std::string supplies the terminator that a piece of the view lacks.
    std::string_view rest(text_empty);
    for (std::size_t bar = rest.find('|'); true; bar = rest.find('|')) {
      AddLine(std::string(rest.substr(0, bar)).c_str());
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
    current_line = 0;
  }
}

ComboBox::~ComboBox() {
  // The scroll bar is not freed with the lines, as it was made by the DialogsSystem given to
  // AssignScroll.
  FreeLines(lines, line_count);
  std::free(empty_text);
}

void ComboBox::AddLine(const char* line) {
  auto** grown = static_cast<char**>(std::realloc(lines, sizeof(char*) * (line_count + 1)));
  if (!grown) std::abort();
  lines = grown;
  lines[line_count++] = CopyText(line);
}

// With current_line at -1, Draw shows empty_text until a line is chosen again.
void ComboBox::Clear() {
  FreeLines(lines, line_count);
  current_line = -1;
}

void ComboBox::AssignScroll(DialogsSystem* owner, VScrollBar** bar, int pkg, int frm, int) {
  if (!owner) return;
  // Position, height and range are placeholders; ComboBox::Draw sets the real ones from the list
  // on every call.
  VScrollBar* made = owner->addNewGP_VScrollBar(nullptr, x1 + 1, y1 + 1, 1, 0, 0, pkg, frm);
  made->flags &= ~engine::kVisible;  // shown while the list is open
  scroll = made;
  if (bar) *bar = made;
}

namespace {

// Bounds are inclusive; first is the index of the top line and shown the number of rows.
struct ListArea {
  int x0, y0, x1, y1, first, shown;
};

// The common geometry for drawing, clicks and hit tests of the open list. With 8 lines, 5 visible,
// rows of 16, y1 at 121 and no drop_height, the list covers 122..201 and first stays within 0..3,
// so every row has a line behind it.
ListArea ListOf(const ComboBox& box) {
  const int shown = std::clamp(box.line_count, 0, std::max(box.visible_lines, 1));
  const int row = std::max(box.line_height, 1);
  const int x0 = box.x + box.list_x;
  const int y0 = box.y1 + 1;
  int first =
      box.scroll ? std::clamp(box.scroll->position, 0, std::max(box.line_count - shown, 0)) : 0;
  return {x0,    y0,   box.x1 + box.list_x, y0 + shown * row + std::max(box.drop_height, 0) - 1,
          first, shown};
}

}  // namespace

void ComboBox::Draw(bool hot) {
  DrawFrameOr(package, frame, x, y, Span(x, x1), Span(y, y1), hot);
  const char* shown =
      current_line >= 0 && current_line < line_count ? lines[current_line] : empty_text;
  // The page's layout may give a text offset that lies below a box this small (24 in a box of
  // 22): like a game's skin, the text is kept inside its box.
  RLCFont* text_font = hot ? active_font : font;
  // The space left over by the text's height: a font 14 high in a box of 22 leaves 8, so an offset
  // of 24 is drawn at 8.
  const int room = std::max(Span(y, y1) - FontHeight(text_font), 0);
  DrawText(text_font, platform::WrapAdd(x, text_x),
           platform::WrapAdd(y, std::clamp(text_y, 0, room)), shown);
  // Runs for a closed list too, which is what hides the bar again after a choice. The bar covers
  // the list's rightmost 12 pixels and appears only when some lines don't fit.
  if (scroll) {
    const ListArea list = ListOf(*this);
    const bool show_bar = open && line_count > list.shown;
    scroll->flags = show_bar ? scroll->flags | engine::kVisible : scroll->flags & ~engine::kVisible;
    scroll->x1 = list.x1;
    scroll->x = list.x1 - 11;
    scroll->y = list.y0;
    scroll->y1 = list.y1;
    scroll->max_value = std::max(line_count - list.shown, 0);
  }
}

// Kept out of Draw so that the list can be painted after, and so above, widgets that lie under it.
void ComboBox::DrawOverlay() {
  if (!open) return;
  const ListArea list = ListOf(*this);
  FillRect(list.x0, list.y0, list.x1, list.y1, kField);
  FrameRect(list.x0, list.y0, list.x1, list.y1, kEdge);
  for (int i = 0; i < list.shown; ++i) {
    const int line = list.first + i;
    const int top = list.y0 + i * std::max(line_height, 1);
    RLCFont* f = line == current_line ? active_font : font;
    DrawText(f, list.x0 + text_x, top + 1, lines[line]);
  }
}

// The first click opens the list, unless it has no lines. Any click on an open list closes it, but
// only one inside its area can change the choice.
void ComboBox::Click(int px, int py) {
  if (!open) {
    open = line_count > 0;
    return;
  }
  const ListArea list = ListOf(*this);
  if (px >= list.x0 && px <= list.x1 && py >= list.y0 && py <= list.y1) {
    // With the list's top at 122, rows of 16 and first at 3, a click at 160 gives 3 + 38 / 16 = 5.
    // As drop_height adds space under the rows, the result can pass the last line, hence the check
    // below.
    const int line = list.first + (py - list.y0) / std::max(line_height, 1);
    if (line < line_count) current_line = line;
  }
  open = false;
}

// The open list lies below the widget's own rectangle, so a test against x..x1, y..y1 alone would
// miss it.
bool ComboBox::OpenListContains(int px, int py) const {
  if (!open) return false;
  const ListArea list = ListOf(*this);
  return px >= list.x0 && px <= list.x1 && py >= list.y0 && py <= list.y1;
}

// ---- CustomBorder, Clipper, CustomBox

CustomBorder::CustomBorder(int px0, int py0, int px1, int py1, int pkg, const int* frame_list,
                           const int* active_list, int fill_frame, int active_fill_frame)
    : package(pkg), fill(fill_frame), active_fill(active_fill_frame) {
  x = px0;
  y = py0;
  x1 = px1;
  y1 = py1;
  for (int i = 0; i < 8; ++i) {
    // A given frame list must hold 8 entries. Without one the pieces are -1, and without an active
    // list the resting pieces serve for both states.
    frames[i] = frame_list ? frame_list[i] : -1;
    active_frames[i] = active_list ? active_list[i] : frames[i];
  }
}

void CustomBorder::Draw(bool hot) {
  // A border with no click handler doesn't light up under the mouse.
  const bool active = hot && on_click;
  // Either of the first two pieces is taken as proof that the skin is present; with neither, only
  // an outline is drawn and the inside is left as it was.
  if (FindFrame(package, frames[0]) || FindFrame(package, frames[1])) {
    DrawFilledRect3(x, y, x1, y1, active ? active_frames : frames, package,
                    active ? active_fill : fill, 0);
    return;
  }
  FrameRect(x, y, x1, y1, active ? kMark : kEdge);
}

Clipper::Clipper(int px0, int py0, int px1, int py1) {
  x = px0;
  y = py0;
  x1 = px1;
  y1 = py1;
}

// Paints nothing: it replaces the clip window, without intersecting or restoring it, so it governs
// what is drawn afterwards.
void Clipper::Draw(bool) {
  g_SetWindParam(x, y, x1, y1);
}

CustomBox::CustomBox(int px, int py, int width, int height, CustomDrawFn draw_fn) : draw(draw_fn) {
  x = px;
  y = py;
  x1 = LastPixel(x, width);
  y1 = LastPixel(y, height);
}

void CustomBox::Draw(bool) {
  // The callback receives a width and height, not the far corner.
  if (draw) draw(x, y, Span(x, x1), Span(y, y1));
}

// ---- ComplexBox

ComplexBox::ComplexBox(int px, int py, int lines_shown, int row_height, LineDrawFn draw_fn, int pkg,
                       int frm)
    : visible_lines(std::max(lines_shown, 0)),
      line_height(std::max(row_height, 1)),
      draw(draw_fn),
      package(pkg),
      frame(frm) {
  x = px;
  y = py;
  // No width is passed in, so the box starts 100 pixels wide. The row height was raised to at
  // least 1 above, which also keeps the division in Click valid.
  x1 = platform::WrapAdd(x, 99);
  y1 = LastPixel(y, visible_lines * line_height);
}

namespace {

// When there is a bar, its position decides and first_line merely follows; otherwise first_line is
// itself kept in range. With 20 lines and 6 visible, the top line stays within 0..14.
void SyncScroll(ComplexBox& box) {
  const int extra = std::max(box.line_count - box.visible_lines, 0);
  if (box.scroll_bar) {
    box.scroll_bar->max_value = extra;
    box.scroll_bar->position = std::clamp(box.scroll_bar->position, 0, extra);
    box.first_line = box.scroll_bar->position;
  } else {
    box.first_line = std::clamp(box.first_line, 0, extra);
  }
}

}  // namespace

void ComplexBox::Draw(bool hot) {
  // Done before the callback check, so the bar's range is kept current even for a box that draws
  // nothing.
  SyncScroll(*this);
  if (!draw) return;
  int cx0, cy0, cx1, cy1;
  g_GetWindParam(&cx0, &cy0, &cx1, &cy1);
  g_SetWindParam(std::max(cx0, x), std::max(cy0, y), std::min(cx1, x1), std::min(cy1, y1));
  const auto& input = GetState().input;
  for (int i = 0; i < visible_lines; ++i) {
    const int line = first_line + i;
    if (line >= line_count) break;
    const int top = y + i * line_height;
    const bool under_mouse = hot && input.mouse_y >= top && input.mouse_y < top + line_height;
    // Selection outranks the mouse: 2 for the selected row, 1 for the row under the mouse, 0
    // otherwise.
    const int state = line == selected ? 2 : under_mouse ? 1 : 0;
    // Rows are written in dark fonts, meant for a light skin: each row gets a light backing.
    FillRect(x, top, x1, LastPixel(top, line_height), kTableRow);
    draw(x, top, Span(x, x1), line_height, line, state, user_param);
  }
  g_SetWindParam(cx0, cy0, cx1, cy1);
}

void ComplexBox::Click(int, int py) {
  SyncScroll(*this);
  const int line = first_line + (py - y) / line_height;
  if (line >= 0 && line < line_count) selected = line;
}

void ComplexBox::Wheel(int steps) {
  if (scroll_bar) {
    // Through the bar, a step counts for the bar's own step size; without one it is a single line.
    // The sync afterwards limits the result.
    scroll_bar->Wheel(steps);
  } else {
    first_line -= steps;
  }
  SyncScroll(*this);
}

// ---- TextViewer

TextViewer::TextViewer(int px, int py, int width, int height, const char* path, RLCFont* f)
    : font(f), line_height(static_cast<std::int16_t>(FontHeight(f))) {
  x = px;
  y = py;
  x1 = LastPixel(x, std::max(width, 1));
  RFile file = path ? RReset(path) : kBadRFile;
  std::string content;
  if (file != kBadRFile) {
    // Bounded: a viewer shows text, not whatever size a cache file has.
    const int size = std::clamp(RFileSize(file), 0, 4 << 20);
    content.resize(static_cast<size_t>(size));
    // Shrinks the buffer to what was really read, so a short read leaves no zero bytes at the end
    // of the text.
    content.resize(static_cast<size_t>(RBlockRead(file, content.data(), size)));
    RClose(file);
  }
  // Lines break at line feeds and, word by word, at the viewer's width.
  const int columns = std::max((Span(x, x1)) / std::max(CharWidth(font), 1), 1);
  auto add = [this](const std::string& line) {
    auto** grown = static_cast<char**>(std::realloc(lines, sizeof(char*) * (line_count + 1)));
    if (!grown) std::abort();
    lines = grown;
    lines[line_count++] = CopyText(line.c_str());
  };
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (static_cast<int>(line.size()) > columns) {
      // A space right at index columns counts, as the text before it just fits. With 10 columns,
      // "hello world again" is cut at index 5 each time, giving "hello", "world" and "again". With
      // no space, or only a leading one, the cut is made at the full width.
      size_t cut = line.rfind(' ', static_cast<size_t>(columns));
      if (cut == std::string::npos || cut == 0) cut = static_cast<size_t>(columns);
      add(line.substr(0, cut));
      // The space at the break is dropped, so the next line doesn't begin with it.
      line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
    }
    add(line);
    // Skips the line feed; one at the very end of the file therefore adds no empty line.
    start = end + 1;
  }
  // The given height is only an upper limit: a shorter text shrinks the viewer to its lines.
  y1 = LastPixel(y, std::min(height, line_count * line_height));
}

TextViewer::~TextViewer() {
  FreeLines(lines, line_count);
}

void TextViewer::Draw(bool) {
  int cx0, cy0, cx1, cy1;
  g_GetWindParam(&cx0, &cy0, &cx1, &cy1);
  for (int i = 0; i < line_count; ++i) {
    const int top = y + i * line_height;
    // Lines run downwards, so the first one below the clip window or the viewer ends the loop. The
    // clip is only read here, so a line that starts inside the viewer is drawn whole.
    if (top > cy1 || top > y1) break;
    if (top + line_height < cy0) continue;
    DrawText(font, x, top, lines[i]);
  }
}

// ---- Canvas

Canvas::Canvas(int px, int py, int width, int height) {
  x = px;
  y = py;
  x1 = LastPixel(x, width);
  y1 = LastPixel(y, height);
}

Canvas::~Canvas() {
  std::free(line_list);
}

// Ends are relative to the canvas's corner and the colour is a palette index; Draw resolves both,
// so moving the canvas moves its lines.
void Canvas::AddLine(int xa, int ya, int xb, int yb, std::uint8_t colour) {
  auto* grown = static_cast<Line*>(std::realloc(line_list, sizeof(Line) * (line_count + 1)));
  if (!grown) std::abort();
  line_list = grown;
  line_list[line_count++] = {xa, ya, xb, yb, colour};
}

void Canvas::Draw(bool) {
  for (int i = 0; i < line_count; ++i) {
    const Line& line = line_list[i];
    DrawLine(x + line.xa, y + line.ya, x + line.xb, y + line.yb, PaletteColour(line.colour));
  }
}
