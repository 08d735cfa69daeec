// The text of a label: a format that comes from a page applied to up to sixteen 32-bit values.
//
// Since the format is outside input it never reaches the C library's formatter as a format:
// only "%%" and the integer conversions d, i, u, x, X, o and c (with the flags "-+ #0", a width
// and a precision of at most 3 digits each, and any of the length letters h, l, ll, hh, which
// change nothing) take a value, one after the other, 0 beyond the sixteenth; every other "%"
// sequence is copied as it stands. Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sxpbrowser {

inline constexpr int kLabelValues = 16;

// Writes the formatted text into `out` (`size` bytes), cut to size - 1 characters.
void FormatLabel(char* out, std::size_t size, const char* format,
                 const std::int32_t values[kLabelValues]);

}  // namespace sxpbrowser
