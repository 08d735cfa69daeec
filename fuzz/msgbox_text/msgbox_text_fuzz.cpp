// Reads arbitrary bytes as a box format with its arguments and as a "MsgBox.exe" argument
// vector. Neither may read or write outside its input, whatever quotes, rectangles or
// directives arrive.
//
// Input: NUL-separated pieces. The first is the format: each byte one UTF-16 unit, except that
// a 0x01 byte takes the next two bytes as one unit (low byte first), so any unit can appear
// while the directives stay plain bytes. The others are the argument vector (places 1 to 9:
// COUNT "TITLE" (x,y,w,h) ...) and, in the same order, the format's arguments: a piece that is
// a decimal number is a number, any other an ANSI text.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/system/message_boxes.h"
#include "outside/msgbox/box_spec.h"

namespace {

std::u16string Format(std::string_view bytes) {
  std::u16string format;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == 0x01 && i + 2 < bytes.size()) {
      format += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i + 1]) |
                                      (static_cast<std::uint8_t>(bytes[i + 2]) << 8));
      i += 2;
    } else {
      format += static_cast<char16_t>(byte);
    }
  }
  return format;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  for (size_t start = 0; start <= bytes.size();) {
    size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) end = bytes.size();
    pieces.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }

  const std::vector<std::string> arguments(pieces.begin() + 1, pieces.end());
  msgbox::BoxSpec spec = msgbox::ParseArguments(arguments);
  static_cast<void>(msgbox::ButtonAt(spec, spec.button1_rect.x, spec.button1_rect.y));
  static_cast<void>(msgbox::ButtonAt(spec, spec.button2_rect.x, spec.button2_rect.y));

  std::vector<installer::BoxArg> args;
  for (const std::string& piece : arguments) {
    std::int64_t number = 0;
    const char* end = piece.data() + piece.size();
    const auto parsed = std::from_chars(piece.data(), end, number);
    if (!piece.empty() && parsed.ec == std::errc() && parsed.ptr == end)
      args.emplace_back(number);
    else
      args.emplace_back(std::string_view(piece));
  }
  static_cast<void>(installer::FormatBoxText(Format(pieces[0]), args));
  return 0;
}
