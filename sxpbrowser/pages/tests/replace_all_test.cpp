/*
 * Checks ReplaceAll against a simple reference loop on chosen and random texts, then pins down
 * block growth, the replacement limit, an empty search text and the page size cap. Block owns the
 * host heap text and lends its pointer and capacity to ReplaceAll, which may change both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "host/heap.h"
#include "sxpbrowser/pages/page_limits.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// The behaviour as a loop that searches from the start after every replacement.
std::string Reference(std::string text, const std::string& find, const std::string& with) {
  // The bound ends cases such as "a" to "ba", where every replacement leaves a new match; it
  // equals ReplaceAll's own limit, so both stop at the same text.
  for (int count = 0; count < 10000; ++count) {
    std::size_t at = text.find(find);
    if (at == std::string::npos) break;
    text.replace(at, find.size(), with);
  }
  return text;
}

struct Block {
  explicit Block(const std::string& text, int extra = 0) {
    capacity = static_cast<int>(text.size()) + 1 + extra;
    data = static_cast<char*>(_ExMalloc(capacity));
    std::memcpy(data, text.c_str(), text.size() + 1);
  }
  // Frees whatever block data points to now, as growth may have moved it.
  ~Block() { _ExFree(data); }
  std::string Replace(const char* find, const char* with) {
    ReplaceAll(&data, find, with, &capacity);
    return data;
  }
  char* data;
  int capacity;
};

TEST(ReplaceAll, MatchesSearchingFromTheStartEachTime) {
  // Some matches only form across a replacement's edge: "aaabb" becomes "aab", which matches again
  // and becomes "a".
  struct Case {
    const char* text;
    const char* find;
    const char* with;
  } cases[] = {
      {"~a~ and ~a~", "~a~", "xyz"}, {"~a~~a~", "~a~", ""}, {"aaabb", "aab", "a"},
      {"abab", "ab", "b"},           {"xaabby", "ab", "a"}, {"no match", "zz", "q"},
      {"aaaa", "aa", "a"},           {"a", "a", "ba"},      {"abc", "abc", "abc"},
  };
  for (const Case& c : cases) {
    Block block(c.text);
    EXPECT_EQ(block.Replace(c.find, c.with), Reference(c.text, c.find, c.with)) << c.text;
  }
}

TEST(ReplaceAll, MatchesTheReferenceOnRandomTexts) {
  std::mt19937 random(7);
  auto text_of = [&](int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text.push_back("ab~"[random() % 3]);
    return text;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string text = text_of(random() % 40);
    // At least one character: Reference would match an empty text at 0 each time and insert until
    // its bound.
    std::string find = text_of(1 + random() % 3);
    std::string with = text_of(random() % 5);
    Block block(text);
    ASSERT_EQ(block.Replace(find.c_str(), with.c_str()), Reference(text, find, with))
        << text << " / " << find << " / " << with;
    ASSERT_GT(block.capacity, static_cast<int>(std::strlen(block.data)));
  }
}

TEST(ReplaceAll, GrowsTheBlockByTheOldCapacityAndMore) {
  Block block("~a~", 40);  // capacity 44
  block.Replace("~a~", "1234567890");
  EXPECT_EQ(block.capacity, 44);  // 10 bytes leave more than 32 free
  block.Replace("1234567890", std::string(20, 'x').c_str());
  // 20 characters would leave only 24 of 44 bytes free, so the block grows to 576.
  EXPECT_EQ(block.capacity, 20 + 44 + 512);
  EXPECT_EQ(std::string(block.data), std::string(20, 'x'));
}

TEST(ReplaceAll, SelfContainingReplacementStopsAfter10000) {
  Block block("a");
  // Each replacement adds one character: 1 + 10000.
  EXPECT_EQ(block.Replace("a", "aa").size(), 10001u);
}

TEST(ReplaceAll, EmptyFindChangesNothing) {
  Block block("abc");
  EXPECT_EQ(block.Replace("", "x"), "abc");
}

TEST(ReplaceAll, PageDoesNotGrowBeyondItsCap) {
  Block block("ab");
  std::string big(4 * 1024 * 1024, 'y');
  // The final "a" keeps one match alive, so the text grows by 4 MiB per replacement until the cap
  // stops it.
  big += "a";
  std::string result = block.Replace("a", big.c_str());
  EXPECT_LE(static_cast<long long>(result.size()), kMaxPageText);
  EXPECT_GT(static_cast<long long>(result.size()),
            kMaxPageText - static_cast<long long>(big.size()));
}

}  // namespace
}  // namespace sxpbrowser
