// What "MsgBox.exe" shows, read from its command line:
//   COUNT "TITLE" (x,y,w,h) "MESSAGE" (x,y,w,h) "BUTTON1" (x,y,w,h) "BUTTON2" (x,y,w,h)
// Texts come with their own double quotes (one pair is taken off; nothing inside is unescaped)
// and are ANSI in the process's code page. A missing or malformed place reads as an empty text
// or an empty rectangle, so any command line gives some box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace msgbox {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool Contains(int px, int py) const {
    return !empty() && px >= x && py >= y && px < x + width && py < y + height;
  }
  bool operator==(const Rect&) const = default;
};

struct BoxSpec {
  int buttons = 1;    // 1 or 2: how many of the buttons are offered
  std::string title;  // UTF-8
  Rect title_rect;
  std::string message;  // UTF-8
  Rect message_rect;
  std::string button1;  // UTF-8
  Rect button1_rect;
  std::string button2;  // UTF-8
  Rect button2_rect;
};

// "(x,y,w,h)" with decimal integers and no blanks; anything else is an empty rectangle.
Rect ParseRect(std::string_view text);

// The text without one pair of enclosing double quotes (a text without them stays as it is).
std::string_view Unquote(std::string_view text);

// Reads places 1 to 9 of the argument vector (`arguments` starts at place 1).
BoxSpec ParseArguments(const std::vector<std::string>& arguments);

// The button under (x, y): 1, 2 (only when two are offered), or 0 for none.
int ButtonAt(const BoxSpec& spec, int x, int y);

}  // namespace msgbox
