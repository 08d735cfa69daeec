// The plain boxes: one line on standard error.
#include <cstdio>

#include "installer/system/message_boxes.h"
#include "platform/codepage.h"

namespace installer {
namespace {

// The box's text on one line: line breaks inside become blanks, those at the end go.
std::string OneLine(std::u16string_view caption, std::u16string_view text) {
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.remove_suffix(1);
  std::u16string line(caption);
  line += u": ";
  for (char16_t c : text) line += (c == u'\n' || c == u'\r') ? u' ' : c;
  return platform::codepage::Utf16ToUtf8(line);
}

}  // namespace

void ShowPlainBox(BoxIcon icon, std::u16string_view caption, std::u16string_view text) {
  static_cast<void>(icon);
  std::string line = OneLine(caption, text);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace installer
