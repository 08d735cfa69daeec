/*
 * Expands a page's format text with values from the browser. FormatCommand copies plain characters
 * and asks ConversionLength about each "%"; only a sequence accepted there is rebuilt and passed
 * to snprintf, with one argument of the matching type. Values are used up from left to right, and
 * the limit is checked before each step and once more at the end.
 */
#include "sxpbrowser/commands/command_format.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace sxpbrowser {
namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kIntegerConversions = "diuxXoc";
constexpr int kMaxDigits = 3;

// The length of a conversion at `at` (just after its "%"), or 0 when it is not one of the
// accepted ones; `conversion` receives its letter.
std::size_t ConversionLength(std::string_view format, std::size_t at, char* conversion) {
  std::size_t i = at;
  while (i < format.size() && kFlags.find(format[i]) != std::string_view::npos) ++i;
  // The first pass reads the width, the second a precision if a dot follows. A "*" is not a digit,
  // so it fails the letter test below and cannot make snprintf fetch an extra argument.
  for (int part = 0; part < 2; ++part) {
    if (part == 1) {
      if (i >= format.size() || format[i] != '.') break;
      ++i;
    }
    int digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i, ++digits;
    if (digits > kMaxDigits) return 0;
  }
  const std::size_t length_start = i;
  while (i < format.size() && (format[i] == 'h' || format[i] == 'l') && i - length_start < 2) ++i;
  if (i >= format.size()) return 0;
  const char letter = format[i];
  if (letter != 's' && kIntegerConversions.find(letter) == std::string_view::npos) return 0;
  *conversion = letter;
  // Counts from just after the "%": for "%05d" the flag, the width digit and the letter give 3.
  return i + 1 - at;
}

}  // namespace

std::string FormatCommand(std::string_view format, std::initializer_list<FormatValue> values,
                          std::size_t limit) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size() && out.size() < limit;) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    char conversion = 0;
    const std::size_t length = ConversionLength(format, i + 1, &conversion);
    if (length == 0) {
      // Only the "%" is copied here; the characters behind it then pass through as ordinary text.
      out += format[i++];
      continue;
    }
    // The conversion, without its length letters, goes to snprintf with one value of the right
    // type.
    std::string conversion_text;
    for (std::size_t k = i; k <= i + length; ++k) {
      // The number passed is a plain 32-bit int, so a length letter left in would make snprintf
      // read the wrong type.
      if (format[k] != 'h' && format[k] != 'l') conversion_text += format[k];
    }
    // A value is used up even when its kind does not match the conversion.
    const FormatValue* value = next != values.end() ? &*next++ : nullptr;
    std::vector<char> text(4096);
    if (conversion == 's') {
      std::string string_value;
      if (value != nullptr) {
        string_value = std::holds_alternative<std::string_view>(*value)
                           ? std::string(std::get<std::string_view>(*value))
                           : std::to_string(std::get<std::int32_t>(*value));
      }
      std::snprintf(text.data(), text.size(), conversion_text.c_str(), string_value.c_str());
    } else {
      const std::int32_t number = value != nullptr && std::holds_alternative<std::int32_t>(*value)
                                      ? std::get<std::int32_t>(*value)
                                      : 0;
      std::snprintf(text.data(), text.size(), conversion_text.c_str(), number);
    }
    // Appended as a C string, so "%c" with 0 adds nothing, and one conversion adds at most 4095
    // characters.
    out += text.data();
    i += length + 1;
  }
  // The last conversion can run past the limit, so the excess is cut here.
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace sxpbrowser
