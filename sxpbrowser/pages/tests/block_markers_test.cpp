/*
 * Checks BlockMarkers against plain searches of the same text, for every listed source, tag and
 * start offset. The results are pointers into the source, so a match must be at the same place,
 * not just have the same characters.
 */
#include "sxpbrowser/pages/block_markers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace sxpbrowser {
namespace {

// What the parser would find by searching the text itself.
const char* SearchEnd(const char* source, const std::string& tag, int from) {
  return std::strstr(source + from, ("#end(" + tag + ")").c_str());
}

std::pair<const char*, const char*> SearchSection(const char* source, const std::string& tag) {
  std::string marker = "<" + tag + ">";
  const char* first = std::strstr(source, marker.c_str());
  // Starting one character after the first match, not behind it, lets the second marker overlap
  // the first.
  return {first, first != nullptr ? std::strstr(first + 1, marker.c_str()) : nullptr};
}

TEST(BlockMarkers, AnswerAsASearchOfTheText) {
  const char* sources[] = {
      "#block(a,x)1#end(x)2#end(x)#end(y)#end(#end(x)#end()#end(x",
      "#save(f,t)<t><t><t>#save(g,<>)<<>><><><>#save(h,a>b)<a>b><a>b>",
      "#save(f,sixteen_chars_ab)<sixteen_chars_ab>x<sixteen_chars_ab>#end(sixteen_chars_ab)",
      "#save(f)<f><f>#save(,)<><>#save(q,r",
      "",
  };
  const char* tags[] = {"x",  "y", "",     "#end(x", "t", "<>", "a>b", "sixteen_chars_ab",
                        "no", "f", "a>b>", "r"};
  for (const char* source : sources) {
    BlockMarkers markers(source, 16);
    for (const char* tag : tags) {
      EXPECT_EQ(markers.FindSection(tag), SearchSection(source, tag)) << source << " " << tag;
      // The last offset is the terminating NUL, where a search must find nothing.
      for (int from = 0; from <= static_cast<int>(std::strlen(source)); ++from) {
        EXPECT_EQ(markers.FindEnd(tag, from), SearchEnd(source, tag, from))
            << source << " " << tag << " " << from;
      }
    }
  }
}

}  // namespace
}  // namespace sxpbrowser
