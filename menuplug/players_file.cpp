#include "menuplug/players_file.h"

namespace menuplug {

std::vector<std::string> ReadPlayerNames(GFILE* file) {
  std::vector<std::string> names;
  while (names.size() < kMaxPlayers) {
    std::string name;
    size_t line_length = 0;
    int c;
    while ((c = Ggetch(file)) != -1 && c != '\n') {
      if (name.size() < kMaxNameBytes) name.push_back(static_cast<char>(c));
      ++line_length;
    }
    // Lines end in CR LF on disk; without this the CR would stay in the name, and the name
    // would never match the same name typed again.
    if (name.size() == line_length && !name.empty() && name.back() == '\r') name.pop_back();
    if (name.empty()) break;
    names.push_back(std::move(name));
    if (c == -1) break;
  }
  return names;
}

std::string FormatPlayerNames(std::string_view current, const std::vector<std::string>& listed) {
  std::string bytes = std::string(current) + "\r\n";
  size_t lines = 1;
  for (const std::string& name : listed) {
    if (lines >= kMaxPlayers) break;
    if (name == current) continue;
    bytes += name + "\r\n";
    ++lines;
  }
  return bytes;
}

}  // namespace menuplug
