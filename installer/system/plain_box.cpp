// The plain boxes: one line on standard error, and a window when there is a display.
#include "installer/system/plain_box.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/codepage.h"

namespace installer {
namespace plain_box {
namespace {

namespace display = platform::display;
namespace text = platform::text;
using display::Rgb;

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
// 16 + 32 + 16 = 64: the text starts one 16-pixel gap to the right of the icon.
constexpr int kTextLeft = kMargin + kIconSize + 16;
constexpr int kMaxWidth = 900;  // longer lines are cut at the box's edge
constexpr int kMinWidth = 240;

constexpr display::Pixel kFace = Rgb(236, 233, 216);
constexpr display::Pixel kText = Rgb(0, 0, 0);
constexpr display::Pixel kShadow = Rgb(128, 128, 128);
constexpr display::Pixel kLight = Rgb(255, 255, 255);
constexpr display::Pixel kErrorRed = Rgb(200, 32, 32);
constexpr display::Pixel kInfoBlue = Rgb(40, 80, 200);

// The text's lines as code points; trailing line breaks make no empty lines.
std::vector<std::u32string> Lines(std::u16string_view text) {
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.remove_suffix(1);
  std::vector<std::u32string> lines;
  size_t start = 0;
  // The push comes before the test for the end, so an empty text still gives one empty line.
  // "a\r\nb" gives "a" and "b": the split is at '\n', and the '\r' left at a line's end is
  // dropped.
  for (;;) {
    size_t end = text.find(u'\n', start);
    std::u16string_view line =
        text.substr(start, end == std::u16string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(text::DecodeUtf8(platform::codepage::Utf16ToUtf8(line)));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

void DrawIcon(display::Framebuffer& frame, BoxIcon icon) {
  const int cx = kMargin + kIconSize / 2;
  const int cy = kMargin + kIconSize / 2;
  const int r = kIconSize / 2;
  const display::Pixel fill = icon == BoxIcon::Error ? kErrorRed : kInfoBlue;
  // x and y run from -16 to 15 and a pixel is set where x * x + y * y < 256, so the disc stays
  // inside its 32-pixel square.
  for (int y = -r; y < r; ++y)
    for (int x = -r; x < r; ++x)
      if (x * x + y * y < r * r) frame.Set(cx + x, cy + y, fill);
  if (icon == BoxIcon::Error) {
    for (int i = -7; i <= 7; ++i)  // a white cross
      for (int t = -1; t <= 1; ++t) {
        // i follows the two diagonals over 15 rows, and t widens each stroke to three pixels
        // sideways.
        frame.Set(cx + i + t, cy + i, kLight);
        frame.Set(cx + i + t, cy - i, kLight);
      }
  } else {
    frame.FillRect(cx - 2, cy - 10, 4, 4, kLight);  // a white "i"
    frame.FillRect(cx - 2, cy - 3, 4, 13, kLight);
  }
}

}  // namespace

Layout Measure(text::Font& font, std::u16string_view box_text) {
  Layout layout;
  layout.lines = Lines(box_text);
  int widest = 0;
  for (const std::u32string& line : layout.lines) widest = std::max(widest, font.Measure(line));
  // A widest line of 100 gives 64 + 100 + 16 = 180, raised to 240; one of 1000 gives 1080, held at
  // 900. Nothing is wrapped.
  layout.width = std::clamp(kTextLeft + widest + kMargin, kMinWidth, kMaxWidth);
  int text_height = static_cast<int>(layout.lines.size()) * font.line_height();
  // The taller of icon and text sets the body, so a short text cannot pull the button up into the
  // icon. Two lines of height 15 make 30, so body is 32, ok_y is 64 and the height is 64 + 23 + 16
  // = 103.
  int body = std::max(kIconSize, text_height);
  layout.ok_x = (layout.width - Layout::kOkWidth) / 2;
  layout.ok_y = kMargin + body + kMargin;
  layout.height = layout.ok_y + Layout::kOkHeight + kMargin;
  return layout;
}

void Draw(display::Framebuffer& frame, text::Font& font, const Layout& layout, BoxIcon icon,
          bool ok_pressed) {
  // Each call paints the whole frame, so nothing of the button's former state is left behind. The
  // fill has to come first, as it covers everything.
  frame.Fill(kFace);
  DrawIcon(frame, icon);
  int top = kMargin;
  for (const std::u32string& line : layout.lines) {
    font.Draw(frame, kTextLeft, top, line, kText);
    top += font.line_height();
  }
  // The OK button, raised or pressed.
  const int x = layout.ok_x, y = layout.ok_y, w = Layout::kOkWidth, h = Layout::kOkHeight;
  // Light on the top and left edges with shadow on the other two looks raised; swapping the
  // colours looks pressed, and the label moves one pixel right and down with it.
  frame.FillRect(x, y, w, 1, ok_pressed ? kShadow : kLight);
  frame.FillRect(x, y, 1, h, ok_pressed ? kShadow : kLight);
  frame.FillRect(x, y + h - 1, w, 1, ok_pressed ? kLight : kShadow);
  frame.FillRect(x + w - 1, y, 1, h, ok_pressed ? kLight : kShadow);
  const std::u32string ok = U"OK";
  font.Draw(frame, x + (w - font.Measure(ok)) / 2 + (ok_pressed ? 1 : 0),
            y + (h - font.line_height()) / 2 + (ok_pressed ? 1 : 0), ok, kText);
}

}  // namespace plain_box

namespace {

namespace display = platform::display;

// Statics are built on the main thread, before main runs.
const std::thread::id kMainThread = std::this_thread::get_id();

// The box's text on one line: line breaks inside become blanks, those at the end go.
std::string OneLine(std::u16string_view caption, std::u16string_view text) {
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.remove_suffix(1);
  std::u16string line(caption);
  line += u": ";
  // Each break character becomes a blank of its own, so "a\r\nb" prints with two blanks between
  // the letters.
  for (char16_t c : text) line += (c == u'\n' || c == u'\r') ? u' ' : c;
  return platform::codepage::Utf16ToUtf8(line);
}

// Shows the window until OK (the button, Return, Escape or closing the window).
void ShowWindow(BoxIcon icon, std::u16string_view caption, std::u16string_view text) {
  auto font = platform::text::Font::Open(platform::text::Face::Sans, 12);
  if (!font) return;
  plain_box::Layout layout = plain_box::Measure(*font, text);
  auto window = display::OpenWindow({.title = platform::codepage::Utf16ToUtf8(caption),
                                     .width = layout.width,
                                     .height = layout.height});
  // The loop below ends only on a closing event, a key or the button; a headless window would
  // leave the caller waiting with nobody to answer.
  if (!window || (*window)->backend() == "headless") return;
  display::Framebuffer frame(layout.width, layout.height);
  bool pressed = false;
  for (;;) {
    while (auto event = (*window)->PollEvent()) {
      switch (event->kind) {
        case display::EventKind::Quit:
          return;
        case display::EventKind::KeyDown:
          if (event->key == display::Key::kReturn || event->key == display::Key::kEscape) return;
          break;
        case display::EventKind::MouseDown:
          // A click counts only if it both starts and ends on the button. Pressing elsewhere and
          // releasing over OK does nothing, and dragging off before the release cancels it.
          pressed = layout.InOk(event->x, event->y);
          break;
        case display::EventKind::MouseUp:
          if (pressed && layout.InOk(event->x, event->y)) return;
          pressed = false;
          break;
        default:
          break;
      }
    }
    // Painting follows the emptied event queue, so the frame shows the latest button state. The 16
    // ms sleep then limits this to about 60 passes a second.
    plain_box::Draw(frame, *font, layout, icon, pressed);
    (*window)->Present(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
}

// Guards g_hand_over, which one thread may replace while another is raising a box.
std::mutex g_hand_over_mutex;
std::function<void(std::function<void()>)> g_hand_over;

}  // namespace

void SetPlainBoxHandOver(std::function<void(std::function<void()>)> hand_over) {
  std::lock_guard lock(g_hand_over_mutex);
  g_hand_over = std::move(hand_over);
}

void ShowPlainBox(BoxIcon icon, std::u16string_view caption, std::u16string_view text) {
  std::string line = OneLine(caption, text);
  // The line is written before any test of the display, so the text is on record even where no
  // window can be shown.
  std::fprintf(stderr, "%s\n", line.c_str());
  auto backend = display::ChosenBackend();
  if (!backend || *backend == "headless") return;
  if (std::this_thread::get_id() == kMainThread) return ShowWindow(icon, caption, text);
  // A window belongs to the main thread: the box goes there, with its own copies of the texts.
  std::lock_guard lock(g_hand_over_mutex);
  // The function is called with the mutex held, so it should queue the task and return. Running
  // the task on the spot would keep the mutex until the box is closed, and calling
  // SetPlainBoxHandOver from inside it would lock the same mutex twice.
  if (!g_hand_over) return;
  g_hand_over([icon, caption = std::u16string(caption), text = std::u16string(text)] {
    ShowWindow(icon, caption, text);
  });
}

}  // namespace installer
