/*
 * Takes apart the values that list the game archives. ParseSourceEntry and SourceSize each scan
 * the same value on their own, so a value the first refuses for lack of a colon can still yield a
 * size.
 */
#include "installer/install/source_entry.h"

#include <cctype>

namespace installer::install {

std::string SourceKey(int n) {
  return "PATH_SOURCE" + std::to_string(n);
}

std::optional<SourceEntry> ParseSourceEntry(std::string_view value) {
  const auto colon = value.find(':');
  if (value.empty() || colon == std::string_view::npos) return std::nullopt;
  // In "cd1:data1.rar 1000" the colon is at 3 and the blank at 13, which leaves the 9 characters
  // from 4.
  const auto blank = value.find(' ', colon + 1);
  if (blank == std::string_view::npos) return std::nullopt;
  return SourceEntry{std::string(value.substr(0, colon)),
                     std::string(value.substr(colon + 1, blank - colon - 1))};
}

std::uint64_t SourceSize(std::string_view value) {
  auto at = value.find(' ');
  if (at == std::string_view::npos) return 0;
  while (at < value.size() && std::isspace(static_cast<unsigned char>(value[at]))) ++at;
  if (at < value.size() && value[at] == '+') ++at;
  std::uint64_t size = 0;
  // Stops at the first non-digit: "1000x" gives 1000, "-5" gives 0.
  for (; at < value.size() && std::isdigit(static_cast<unsigned char>(value[at])); ++at) {
    size = size * 10 + static_cast<std::uint64_t>(value[at] - '0');
  }
  return size;
}

}  // namespace installer::install
