/*
 * Turns an argument vector into a BoxSpec and finds the button under a point. ParseArguments picks
 * each value by its place; texts go through Unquote and then the code page conversion, rectangles
 * through ParseRect. Neither path reports an error, so ButtonAt relies on empty rectangles
 * containing no point.
 */
#include "outside/msgbox/box_spec.h"

#include <charconv>

#include "platform/codepage.h"

namespace msgbox {
namespace {

// One decimal integer (optionally negative) ending at `stop`; false when it is not there.
bool TakeNumber(std::string_view& text, char stop, int& value) {
  size_t end = text.find(stop);
  if (end == std::string_view::npos || end == 0) return false;
  std::string_view digits = text.substr(0, end);
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars takes a minus but no plus or leading blank. It stops at the first foreign
  // character, so the pointer check is what refuses "12x"; a number too large for int sets ec.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  text.remove_prefix(end + 1);
  return true;
}

std::string Text(const std::vector<std::string>& arguments, size_t place) {
  if (place > arguments.size()) return {};
  return platform::codepage::Ansi().ToUtf8(Unquote(arguments[place - 1]));
}

Rect RectAt(const std::vector<std::string>& arguments, size_t place) {
  return place > arguments.size() ? Rect{} : ParseRect(arguments[place - 1]);
}

}  // namespace

Rect ParseRect(std::string_view text) {
  if (text.size() < 2 || text.front() != '(') return {};
  text.remove_prefix(1);
  Rect rect;
  // A failure part-way returns a fresh rectangle, so numbers already read are not kept.
  if (!TakeNumber(text, ',', rect.x) || !TakeNumber(text, ',', rect.y) ||
      !TakeNumber(text, ',', rect.width) || !TakeNumber(text, ')', rect.height) || !text.empty())
    return {};
  return rect;
}

std::string_view Unquote(std::string_view text) {
  // The size check keeps a lone quote from counting as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

BoxSpec ParseArguments(const std::vector<std::string>& arguments) {
  BoxSpec spec;
  spec.buttons = !arguments.empty() && arguments[0] == "2" ? 2 : 1;
  spec.title = Text(arguments, 2);
  spec.title_rect = RectAt(arguments, 3);
  spec.message = Text(arguments, 4);
  spec.message_rect = RectAt(arguments, 5);
  spec.button1 = Text(arguments, 6);
  spec.button1_rect = RectAt(arguments, 7);
  spec.button2 = Text(arguments, 8);
  spec.button2_rect = RectAt(arguments, 9);
  return spec;
}

int ButtonAt(const BoxSpec& spec, int x, int y) {
  if (spec.button1_rect.Contains(x, y)) return 1;
  if (spec.buttons == 2 && spec.button2_rect.Contains(x, y)) return 2;
  return 0;
}

}  // namespace msgbox
