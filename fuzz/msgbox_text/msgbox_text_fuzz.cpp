// Reads arbitrary bytes as a "MsgBox.exe" argument vector (NUL-separated) and as a box format
// with its arguments: the first piece is the format (as UTF-16 units), the others ANSI texts and
// numbers. Neither may read or write outside its input, whatever quotes, rectangles or
// directives arrive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/system/message_boxes.h"
#include "outside/msgbox/box_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  for (size_t start = 0; start <= bytes.size();) {
    size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) end = bytes.size();
    pieces.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }

  msgbox::BoxSpec spec = msgbox::ParseArguments(pieces);
  static_cast<void>(msgbox::ButtonAt(spec, spec.button1_rect.x, spec.button1_rect.y));

  std::u16string format;
  for (size_t i = 0; i + 1 < pieces[0].size(); i += 2)
    format += static_cast<char16_t>(static_cast<std::uint8_t>(pieces[0][i]) |
                                    (static_cast<std::uint8_t>(pieces[0][i + 1]) << 8));
  std::vector<installer::BoxArg> args;
  for (size_t i = 1; i < pieces.size(); ++i) {
    if (i % 2)
      args.emplace_back(std::string_view(pieces[i]));
    else
      args.emplace_back(static_cast<int>(pieces[i].size()) - 3);
  }
  static_cast<void>(installer::FormatBoxText(format, args));
  return 0;
}
