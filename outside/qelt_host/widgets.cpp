// The widget kinds of the dialog kit: size, drawing, own click reaction and description.
#include <algorithm>
#include <cstring>

#include "outside/qelt_host/internal.h"

using namespace qelt_host::internal;

namespace {

constexpr std::uint32_t kBoxOutline = 0xFFB0A070;
constexpr std::uint32_t kBoxFill = 0xE0101010;
constexpr std::uint32_t kCursor = 0xFFFFFFFF;
constexpr std::uint32_t kTrack = 0xFF605030;
constexpr int kLinePadding = 6;  // space around a drop-down line's text

std::string Position(int x, int y) {
  return std::to_string(x) + "," + std::to_string(y);
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Fonts are told apart by address, so an equal copy of WhiteFont is described by its package
// instead. Null is allowed and gives none.
std::string FontName(const RLCFont* font) {
  if (!font) return "none";
  if (font == &WhiteFont) return "WhiteFont";
  if (font == &YellowFont) return "YellowFont";
  if (font == &SmallYellowFont) return "SmallYellowFont";
  if (font == &SmallYellowFont1) return "SmallYellowFont1";
  return "RLCFont(" + PackageName(font->package) + ")";
}

std::string BufferName(const char* buffer) {
  if (buffer == PlName) return "PlName";
  if (buffer == IPADDR) return "IPADDR";
  if (buffer == RECFILE) return "RECFILE";
  return "buffer";
}

std::string Sprite(int package, int frame) {
  return PackageName(package) + " #" + std::to_string(frame);
}

int LineHeight(const RLCFont* font) {
  return font->pixel_size + kLinePadding;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SimpleDialog

SimpleDialog::SimpleDialog(DialogsSystem* set, SimpleDialog* parent, int x, int y, int width,
                           int height)
    : set(set), parent(parent), x(x), y(y), width(width), height(height) {}

SimpleDialog::~SimpleDialog() = default;

void SimpleDialog::AssignSound(int sound_id, int style) {
  sound = sound_id;
  sound_style = style;
}

// The right and bottom edges are outside: at x 100 with width 50 the area runs from 100 to 149.
// Widgets that merely touch therefore never share a pixel.
bool SimpleDialog::Contains(int px, int py) const {
  return px >= x && px < x + width && py >= y && py < y + height;
}

// Leaves out a zero code, a missing handler or hint and sound -1; the flags are written each time.
// Every part starts with a space, so callers append the result straight to their own text.
std::string SimpleDialog::DescribeCommon() const {
  std::string text;
  if (code != 0) text += " code=" + std::to_string(code);
  if (on_click == &MMItemChoose)
    text += " click=MMItemChoose";
  else if (on_click == &MMChooseName)
    text += " click=MMChooseName";
  else if (on_click)
    text += " click=other";
  if (hint) text += " hint=" + Quoted(hint);
  if (sound != -1) text += " sound=" + std::to_string(sound) + "/" + Hex(sound_style);
  return text + " flags=" + Hex(flags);
}

// ---------------------------------------------------------------------------------------------
// Picture

Picture::Picture(DialogsSystem* set, SimpleDialog* parent, int x, int y, SQPicture* passive,
                 SQPicture* active, SQPicture* disabled)
    : SimpleDialog(set, parent, x, y, passive->width, passive->height),
      passive(passive),
      active(active),
      disabled(disabled) {}

// Disabled wins over hot. The clickable size comes from the passive picture, while each picture is
// drawn at its own size.
void Picture::Draw(bool hot) const {
  const SQPicture* shown = !(flags & qelt::kEnabled) ? disabled : hot ? active : passive;
  Blit(shown->pixels.data(), shown->width, shown->height, x, y);
}

std::string Picture::Describe() const {
  std::string text = "Picture " + Position(x, y) + " " + passive->path;
  if (active != passive || disabled != passive) text += " " + active->path + " " + disabled->path;
  return text + DescribeCommon();
}

// ---------------------------------------------------------------------------------------------
// GPPicture

GPPicture::GPPicture(DialogsSystem* set, SimpleDialog* parent, int x, int y, int package, int frame)
    : SimpleDialog(set, parent, x, y, SpriteSize(package, frame).width,
                   SpriteSize(package, frame).height),
      package(package),
      frame(frame) {}

void GPPicture::Draw(bool) const {
  DrawSprite(package, frame, x, y);
}

std::string GPPicture::Describe() const {
  return "GPPicture " + Position(x, y) + " " + Sprite(package, frame) + DescribeCommon();
}

// ---------------------------------------------------------------------------------------------
// GP_Button

GP_Button::GP_Button(DialogsSystem* set, SimpleDialog* parent, int x, int y, int package, int frame,
                     int active_frame)
    : SimpleDialog(set, parent, x, y, SpriteSize(package, frame).width,
                   SpriteSize(package, frame).height),
      package(package),
      frame(frame),
      active_frame(active_frame) {}

void GP_Button::Draw(bool hot) const {
  bool enabled = flags & qelt::kEnabled;
  DrawSprite(package, hot && enabled ? active_frame : frame, x, y);
  // Has to follow the sprite, which would otherwise be drawn over the dimming.
  if (!enabled) Dim(x, y, width, height);
}

std::string GP_Button::Describe() const {
  return "GP_Button " + Position(x, y) + " " + Sprite(package, frame) + "/" +
         std::to_string(active_frame) + DescribeCommon();
}

// ---------------------------------------------------------------------------------------------
// GP_TextButton

GP_TextButton::GP_TextButton(DialogsSystem* set, SimpleDialog* parent, int x, int y,
                             const char* text, int package, int frame, RLCFont* passive_font,
                             RLCFont* active_font)
    : SimpleDialog(set, parent, x, y, SpriteSize(package, frame).width,
                   SpriteSize(package, frame).height),
      text(text),
      package(package),
      frame(frame),
      passive_font(passive_font),
      active_font(active_font),
      text_dx(kLinePadding),
      text_dy((height - passive_font->pixel_size) / 2) {}

// Only the font reacts to the mouse. The constructor sets the text 6 pixels in from the left and
// centres it in height, so a 30 pixel sprite with a 14 pixel font puts it 8 down.
void GP_TextButton::Draw(bool hot) const {
  DrawSprite(package, frame, x, y);
  DrawText(hot ? *active_font : *passive_font, x + text_dx, y + text_dy, text);
}

std::string GP_TextButton::Describe() const {
  return "GP_TextButton " + Position(x, y) + " " + Sprite(package, frame) + " " + Quoted(text) +
         " " + FontName(passive_font) + "/" + FontName(active_font) + " text at " +
         Position(text_dx, text_dy) + DescribeCommon();
}

// ---------------------------------------------------------------------------------------------
// TextButton

TextButton::TextButton(DialogsSystem* set, SimpleDialog* parent, int x, int y, const char* text,
                       RLCFont* passive_font, RLCFont* active_font, RLCFont* disabled_font,
                       int alignment)
    : SimpleDialog(set, parent, x, y, TextWidth(passive_font->pixel_size, text),
                   passive_font->pixel_size),
      text(text),
      passive_font(passive_font),
      active_font(active_font),
      disabled_font(disabled_font),
      alignment(alignment) {
  // The x passed in is an anchor: the left edge for 0, the middle for 1, the right edge for 2.
  // With x 400 and text 101 wide, x becomes 350 or 299. The this-> is needed because the parameter
  // x hides the member.
  if (alignment == 1) this->x -= width / 2;
  if (alignment == 2) this->x -= width;
}

void TextButton::Draw(bool hot) const {
  const RLCFont* font = !(flags & qelt::kEnabled) ? disabled_font
                        : hot                     ? active_font
                                                  : passive_font;
  DrawText(*font, x, y, text);
}

std::string TextButton::Describe() const {
  return "TextButton " + Position(x, y) + " " + Quoted(text) + " " + FontName(passive_font) + "/" +
         FontName(active_font) + "/" + FontName(disabled_font) + " align " +
         std::to_string(alignment) + DescribeCommon();
}

// ---------------------------------------------------------------------------------------------
// InputBox

InputBox::InputBox(DialogsSystem* set, SimpleDialog* parent, int x, int y, char* buffer,
                   int max_length, int width, int height, RLCFont* font, RLCFont* active_font,
                   bool framed)
    : SimpleDialog(set, parent, x, y, width, height),
      buffer(buffer),
      max_length(max_length),
      font(font),
      active_font(active_font),
      framed(framed) {}

void InputBox::Draw(bool) const {
  // A disabled box may still be the set's keyboard target, so both are tested; otherwise it would
  // show a cursor.
  bool has_keyboard = set->keyboard == this && (flags & qelt::kEnabled);
  if (framed) {
    Fill(x, y, width, height, kBoxFill);
    Outline(x, y, width, height, kBoxOutline);
  } else {
    Fill(x, y + height - 1, width, 1, kBoxOutline);  // a line to write on
  }
  const RLCFont& shown = has_keyboard ? *active_font : *font;
  int text_y = y + (height - shown.pixel_size) / 2;
  DrawText(shown, x + 4, text_y, buffer);
  // The text starts 4 pixels in and the cursor at 5 plus its width, which leaves one pixel between
  // them.
  if (has_keyboard)
    Fill(x + 5 + TextWidth(shown.pixel_size, buffer), text_y, 2, shown.pixel_size, kCursor);
}

// Takes the keyboard from whichever box had it, as the set has a single target. Where the click
// landed is ignored, since typing only adds at the end.
void InputBox::Click(int, int) {
  set->keyboard = this;
}

// Appends until max_length characters are stored. The closing zero comes on top, so the buffer
// needs max_length + 1 bytes. A text already at or over the limit stays as it is.
void InputBox::Type(const std::string& typed) {
  size_t length = std::strlen(buffer);
  for (char c : typed) {
    // Drops control characters such as tab. The cast matters where char is signed: 0xE9 would be
    // -23 there and be dropped as well.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    if (length >= static_cast<size_t>(max_length)) break;
    buffer[length++] = c;
  }
  buffer[length] = 0;
}

void InputBox::Backspace() {
  size_t length = std::strlen(buffer);
  // The test keeps an empty text from being written outside the buffer, since length is unsigned
  // and 0 - 1 would wrap.
  if (length > 0) buffer[length - 1] = 0;
}

std::string InputBox::Describe() const {
  return "InputBox " + Position(x, y) + " " + BufferName(buffer) + " max " +
         std::to_string(max_length) + " " + std::to_string(width) + "x" + std::to_string(height) +
         " " + FontName(font) + "/" + FontName(active_font) + (framed ? "" : " unframed") +
         DescribeCommon();
}

// ---------------------------------------------------------------------------------------------
// ComboBox

ComboBox::ComboBox(DialogsSystem* set, SimpleDialog* parent, int x, int y, int package,
                   int box_frame, int visible_lines, int list_frame, RLCFont* font,
                   RLCFont* active_font, const char* text)
    : SimpleDialog(set, parent, x, y, SpriteSize(package, box_frame).width,
                   SpriteSize(package, box_frame).height),
      package(package),
      box_frame(box_frame),
      visible_lines(visible_lines),
      list_frame(list_frame),
      font(font),
      active_font(active_font),
      text(text ? text : ""),
      drop_height(visible_lines * LineHeight(font)) {}

// Adding a line neither selects it nor makes the list taller: the constructor derives drop_height
// from visible_lines.
void ComboBox::AddLine(const char* line) {
  lines.emplace_back(line);
}

void ComboBox::Draw(bool hot) const {
  DrawSprite(package, box_frame, x, y);
  // A current_line outside the list, as with an empty one, shows the box's own text instead of
  // reading past the lines.
  bool has_line = current_line >= 0 && current_line < static_cast<int>(lines.size());
  DrawText(hot ? *active_font : *font, x + kLinePadding, y + (height - font->pixel_size) / 2,
           has_line ? lines[current_line] : text);
  if (!open) return;
  int line_height = LineHeight(font);
  int shown = std::min<int>(lines.size(), drop_height / line_height);
  Fill(x, y + height, width, shown * line_height, kBoxFill);
  Outline(x, y + height, width, shown * line_height, kBoxOutline);
  for (int i = 0; i < shown; ++i)
    DrawText(i == current_line ? *active_font : *font, x + kLinePadding,
             y + height + i * line_height + kLinePadding / 2, lines[i]);
}

// An open list lies below the box's own rectangle, so the caller must pass on clicks there
// although SimpleDialog::Contains is false for them.
void ComboBox::Click(int px, int py) {
  if (open && py >= y + height) {
    int line = (py - y - height) / LineHeight(font);
    // The same limits as in Draw, so a line that was not drawn cannot be picked. A click that
    // misses keeps current_line but still closes the list.
    if (px >= x && px < x + width && line < static_cast<int>(lines.size()) &&
        (line + 1) * LineHeight(font) <= drop_height)
      current_line = line;
    open = false;
    return;
  }
  open = !open;
}

std::string ComboBox::Describe() const {
  std::string shown_lines;
  // Quoted gives at least two characters, so shown_lines is empty only before the first line, and
  // even an empty line gets its comma.
  for (const auto& line : lines) shown_lines += (shown_lines.empty() ? "" : ",") + Quoted(line);
  return "ComboBox " + Position(x, y) + " " + Sprite(package, box_frame) + " " +
         std::to_string(visible_lines) + " #" + std::to_string(list_frame) + " " + FontName(font) +
         "/" + FontName(active_font) + " " + Quoted(text) + " lines [" + shown_lines + "] drop " +
         std::to_string(drop_height) + DescribeCommon();
}

// ---------------------------------------------------------------------------------------------
// GP_ScrollBar

GP_ScrollBar::GP_ScrollBar(DialogsSystem* set, SimpleDialog* parent, int x, int y, int max_value,
                           int position, int package, int thumb_frame, int length, int thickness,
                           int start_margin, int end_margin)
    : SimpleDialog(set, parent, x, y, length,
                   std::max(thickness, SpriteSize(package, thumb_frame).height)),
      max_value(max_value),
      position(position),
      package(package),
      thumb_frame(thumb_frame),
      length(length),
      thickness(thickness),
      start_margin(start_margin),
      end_margin(end_margin) {}

void GP_ScrollBar::Draw(bool) const {
  // The distance the thumb's left edge can move between the margins. Click works it out the same
  // way, and the two must agree or the thumb would land away from the mouse.
  int travel = length - start_margin - end_margin - SpriteSize(package, thumb_frame).width;
  Fill(x, y + height / 2 - 1, length, 3, kTrack);
  // The position is clamped for drawing only, and max_value is tested first to avoid dividing by
  // zero. With travel 240 and position 50 of 100 the offset is 120.
  int offset = max_value > 0 ? travel * std::clamp(position, 0, max_value) / max_value : 0;
  DrawSprite(package, thumb_frame, x + start_margin + offset,
             y + (height - SpriteSize(package, thumb_frame).height) / 2);
}

void GP_ScrollBar::Click(int px, int) {
  int thumb = SpriteSize(package, thumb_frame).width;
  int travel = length - start_margin - end_margin - thumb;
  // No room to move or nothing to choose: position stays, and the division below is avoided.
  if (travel <= 0 || max_value <= 0) return;
  int along = px - x - start_margin - thumb / 2;
  // The thumb's middle goes to the mouse, and half of travel is added to round to the nearest
  // value. With thumb 20, travel 240, max_value 100 and no start margin, a click 132 from x gives
  // along 122, then 12320 / 240, so 51. Clicks beyond either end clamp to 0 or max_value.
  position = std::clamp((along * max_value + travel / 2) / travel, 0, max_value);
}

// Writes the stored position unclamped, so a value out of range shows here.
std::string GP_ScrollBar::Describe() const {
  return "GP_ScrollBar " + Position(x, y) + " max " + std::to_string(max_value) + " pos " +
         std::to_string(position) + " " + Sprite(package, thumb_frame) + " " +
         std::to_string(length) + " " + std::to_string(thickness) + " " +
         std::to_string(start_margin) + " " + std::to_string(end_margin) + DescribeCommon();
}
