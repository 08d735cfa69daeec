// Case changes of UTF-8 texts by character, as the wizard's comparisons and list entries need
// them. Letters of the ASCII and Latin-1 ranges change case; every other character stays.
#pragma once

#include <string>
#include <string_view>

namespace register_wizard {

std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
// The first character in upper case, the rest in lower case ("ENGLISH" -> "English").
std::string Capitalised(std::string_view text);

// The characters of a UTF-8 text; an invalid byte counts as one character U+FFFD.
std::u32string CodePoints(std::string_view text);
// One character back to UTF-8.
std::string Utf8Of(char32_t character);

}  // namespace register_wizard
