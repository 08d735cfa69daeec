// The wide printf rules of the box formats, over typed arguments.
#include <cinttypes>
#include <cstdio>

#include "installer/system/message_boxes.h"
#include "platform/codepage.h"

namespace installer {
namespace {

// Overloaded visitor.
template <class... F>
struct Visit : F... {
  using F::operator()...;
};
template <class... F>
Visit(F...) -> Visit<F...>;

// Hex shows the 64-bit two's complement, so -1 gives sixteen f's. The longest decimal, 20
// characters with its sign, fits with its NUL.
std::u16string Number(std::int64_t number, bool hex) {
  char digits[24];
  if (hex)
    std::snprintf(digits, sizeof digits, "%" PRIx64, static_cast<std::uint64_t>(number));
  else
    std::snprintf(digits, sizeof digits, "%" PRId64, number);
  return std::u16string(digits, digits + std::char_traits<char>::length(digits));
}

// The hex flag reaches only numbers; texts print the same under any conversion.
std::u16string AsText(const BoxArg& arg, bool hex) {
  return std::visit(
      Visit{[](std::string_view ansi) { return platform::codepage::Ansi().ToUtf16(ansi); },
            [](std::u16string_view wide) { return std::u16string(wide); },
            [hex](std::int64_t number) { return Number(number, hex); }},
      arg.value());
}

}  // namespace

// Takes arguments strictly in order and ignores those left over. A "%s" given a number prints that
// number.
std::u16string FormatBoxText(std::u16string_view format, std::span<const BoxArg> args) {
  std::u16string out;
  size_t next_arg = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // A "%" that ends the format is ordinary text.
    if (format[i] != u'%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    // One optional length letter ("%ls", "%hs", "%ws") is read and ignored: the argument's own
    // type decides how it prints.
    size_t conversion = i + 1;
    if (format[conversion] == u'l' || format[conversion] == u'h' || format[conversion] == u'w')
      ++conversion;
    // A format ending after the length letter yields NUL here, which counts as unknown.
    char16_t kind = conversion < format.size() ? format[conversion] : u'\0';
    if (kind == u'%' && conversion == i + 1) {
      out += u'%';
      i = conversion;
      continue;
    }
    const bool known = kind == u's' || kind == u'S' || kind == u'd' || kind == u'i' ||
                       kind == u'u' || kind == u'x';
    // Only the "%" is output and no argument is used up. The characters after it then pass through
    // as ordinary text, so "%5d" comes out unchanged.
    if (!known || next_arg >= args.size()) {
      out += format[i];  // printed as written
      continue;
    }
    out += AsText(args[next_arg++], kind == u'x');
    // Skips to the conversion letter; the loop's own step then moves past it.
    i = conversion;
  }
  return out;
}

}  // namespace installer
