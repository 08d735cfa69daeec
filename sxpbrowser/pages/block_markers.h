// Where the markers of #block/#hblock ("#end(tag)") and of #save ("<tag>") stand in a source
// being parsed. Every marker of the source is indexed in one pass the first time one is asked
// for, so a page of many blocks costs one walk of its text, not one per block.
//
// Answers are exactly those of a search of the text: the first "#end(tag)" at or after a
// position; the first two "<tag>" of the whole text. The source must outlive the object and
// stay unchanged (the parser's private copy). Parser thread only.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sxpbrowser {

class BlockMarkers {
 public:
  BlockMarkers(const char* source, int maxTag) : source_(source), max_tag_(maxTag) {}

  // The first "#end(<tag>)" that starts at `from` or later, or null.
  const char* FindEnd(std::string_view tag, int from);

  // The first two "<tag>" of the source ({first, second}); null where there are fewer.
  std::pair<const char*, const char*> FindSection(std::string_view tag);

 private:
  void IndexEnds();
  void IndexSections();

  const char* source_;
  int max_tag_;
  bool ends_indexed_ = false;
  bool sections_indexed_ = false;
  std::unordered_map<std::string, std::vector<int>> ends_;  // tag -> positions, ascending
  std::unordered_map<std::string, std::pair<const char*, const char*>> sections_;
};

}  // namespace sxpbrowser
