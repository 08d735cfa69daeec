#include "sxpbrowser/pages/block_markers.h"

#include <algorithm>
#include <cstring>

namespace sxpbrowser {
namespace {

constexpr std::string_view kEndOpen = "#end(";
constexpr std::string_view kSaveOpen = "#save(";

// The text from `p` up to the next "," or ")" (or the end), as the parser reads an argument.
std::string_view Argument(const char* p) {
  const char* end = p;
  while (*end != '\0' && *end != ',' && *end != ')') ++end;
  return {p, static_cast<std::size_t>(end - p)};
}

}  // namespace

void BlockMarkers::IndexEnds() {
  ends_indexed_ = true;
  for (const char* p = std::strstr(source_, kEndOpen.data()); p != nullptr;
       p = std::strstr(p + 1, kEndOpen.data())) {
    // A tag holds no ")": the first one behind the opening closes the marker.
    const char* tag = p + kEndOpen.size();
    const char* close = tag;
    while (*close != '\0' && *close != ')' && close - tag <= max_tag_) ++close;
    if (*close != ')') continue;
    ends_[std::string(tag, close)].push_back(static_cast<int>(p - source_));
  }
}

const char* BlockMarkers::FindEnd(std::string_view tag, int from) {
  if (!ends_indexed_) IndexEnds();
  auto found = ends_.find(std::string(tag));
  if (found == ends_.end()) return nullptr;
  const std::vector<int>& positions = found->second;
  auto next = std::lower_bound(positions.begin(), positions.end(), from);
  return next == positions.end() ? nullptr : source_ + *next;
}

// The tags any "#save(" of the text could ask for, then every "<" of the text checked against
// them: a tag may hold "<" and ">", so markers are matched by the lengths the tags have.
void BlockMarkers::IndexSections() {
  sections_indexed_ = true;
  bool length_used[64] = {};
  for (const char* p = std::strstr(source_, kSaveOpen.data()); p != nullptr;
       p = std::strstr(p + 1, kSaveOpen.data())) {
    std::string_view file = Argument(p + kSaveOpen.size());
    if (file.data()[file.size()] != ',') continue;
    std::string_view tag = Argument(file.data() + file.size() + 1);
    if (static_cast<int>(tag.size()) > max_tag_) continue;
    sections_.try_emplace(std::string(tag), nullptr, nullptr);
    length_used[tag.size()] = true;
  }
  if (sections_.empty()) return;
  std::string key;
  for (const char* p = std::strchr(source_, '<'); p != nullptr; p = std::strchr(p + 1, '<')) {
    for (int length = 0; length <= max_tag_ && p[length] != '\0'; ++length) {
      if (!length_used[length] || p[1 + length] != '>') continue;
      key.assign(p + 1, length);
      auto found = sections_.find(key);
      if (found == sections_.end()) continue;
      auto& [first, second] = found->second;
      if (first == nullptr) {
        first = p;
      } else if (second == nullptr) {
        second = p;
      }
    }
  }
}

std::pair<const char*, const char*> BlockMarkers::FindSection(std::string_view tag) {
  if (!sections_indexed_) IndexSections();
  auto found = sections_.find(std::string(tag));
  if (found != sections_.end()) return found->second;
  // A tag the first pass could not foresee: searched directly, and remembered.
  std::string marker = "<" + std::string(tag) + ">";
  const char* first = std::strstr(source_, marker.c_str());
  const char* second = first != nullptr ? std::strstr(first + 1, marker.c_str()) : nullptr;
  sections_.emplace(std::string(tag), std::make_pair(first, second));
  return {first, second};
}

}  // namespace sxpbrowser
