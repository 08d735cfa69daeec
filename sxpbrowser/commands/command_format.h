// Command texts built from a format that a page gave and values the browser supplies (the map
// element's click command, the map links).
//
// The format is outside input, so it never reaches the C library's formatter as a format: only
// "%%", "%s" and the integer conversions d, i, u, x, X, o and c (each with the flags "-+ #0", a
// width and a precision of at most 3 digits, and any of the length letters h, l, ll, hh, which
// change nothing) take the next value, in order; a value of the other kind gives its text or 0,
// missing values give "" or 0, and every other "%" sequence is copied as it stands.
// Host thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace sxpbrowser {

using FormatValue = std::variant<std::string_view, std::int32_t>;

// The formatted text, cut to `limit` characters.
std::string FormatCommand(std::string_view format, std::initializer_list<FormatValue> values,
                          std::size_t limit);

}  // namespace sxpbrowser
