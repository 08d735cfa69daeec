/*
 * Checks placement reading from the bottom up: single numbers, then expressions on one axis
 * between two edges, then whole rule lists that turn an inner area into an element's rectangle.
 * The parsers move a cursor, so most tests compare the stopping point as well as the value.
 * References in an expression are answered from the box's table of placed elements, which
 * AppendPlaced fills and FindPlaced searches.
 */
#include "sxpbrowser/pages/placement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/heap.h"
#include "sxpbrowser/pages/page_box.h"

namespace sxpbrowser {
namespace {

// The base matters only with a percent sign: "-50%" of 300 is -150 with four characters used,
// while "12," ignores it. A second "%" is left unread, a leading blank is not skipped, and a lone
// "-" is consumed although its value is 0.
TEST(ParseNumber, ReadsSignDigitsAndPercent) {
  struct Case {
    const char* text;
    int base;
    int value;
    int used;
  } cases[] = {
      {"12,", 0, 12, 2},    {"-7)", 0, -7, 2}, {"50%", 200, 100, 3}, {"-50%", 300, -150, 4},
      {"33%x", 100, 33, 3}, {"5%", 0, 0, 2},   {"abc", 10, 0, 0},    {" 1", 0, 0, 0},
      {"-", 0, 0, 1},       {"007", 0, 7, 3},  {"1%%", 10, 0, 2},    {"3%", -200, -6, 2},
  };
  for (const Case& c : cases) {
    // Starts at a count that no case expects, so a call that leaves it unwritten fails.
    int used = -1;
    EXPECT_EQ(ParseNumber(c.text, &used, c.base), c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
}

// The wrapped value is left unchecked; what counts is that all 23 digits and the percent sign are
// consumed.
TEST(ParseNumber, HugeNumbersWrapInsteadOfOverflowing) {
  int used = 0;
  ParseNumber("99999999999999999999999%", &used, 2000000000);
  EXPECT_EQ(used, 24);
}

// A plain number counts from the low edge, so "20" gives 100+20, but a leading sign counts from 0,
// so "-5" stays -5. Percentages take the distance between the edges: 50% of 200 is 100, giving
// 200. An expression that breaks off, such as "10+y", gives 0 and puts the cursor back at its
// start.
TEST(ParseHorizontal, ExpressionsBetweenTwoEdges) {
  struct Case {
    const char* text;
    int value;
    int stop;  // characters read
  } cases[] = {
      {"20,", 120, 2}, {"50%)", 200, 3},   {"R-20]", 280, 4}, {"C", 200, 1},
      {"-5", -5, 2},   {"L+10+5", 115, 6}, {"R-5-5", 290, 5}, {"x,", 0, 0},
      {"10+y", 0, 0},  {"+3", 3, 2},       {"", 0, 0},
  };
  for (const Case& c : cases) {
    const char* cursor = c.text;
    EXPECT_EQ(ParseHorizontal(&cursor, 100, 300, nullptr), c.value) << c.text;
    EXPECT_EQ(cursor - c.text, c.stop) << c.text;
  }
  const char* cursor = "U+1,";
  EXPECT_EQ(ParseVertical(&cursor, 10, 50, nullptr), 11);
  cursor = "D";
  EXPECT_EQ(ParseVertical(&cursor, 10, 50, nullptr), 50);
  cursor = "C";
  EXPECT_EQ(ParseVertical(&cursor, -3, 0, nullptr), -2);  // halved toward minus infinity
}

class PlacementTest : public ::testing::Test {
 protected:
  // Zeroing gives the box an empty placed table, which AppendPlaced then allocates; that table is
  // the only thing the destructor has to free.
  PlacementTest() {
    std::memset(&box_, 0, sizeof box_);
    std::strcpy(box_.name, "%b");
  }
  ~PlacementTest() override { _ExFree(box_.placed); }

  struct Rect4 {
    int x0, y0, x1, y1;
    bool operator==(const Rect4&) const = default;
  };
  // The start rectangle is a copy that serves as both inner area and result, so cases can share
  // one constant.
  Rect4 Place(const char* text, Rect4 start, const char** end = nullptr) {
    const char* cursor = text;
    ParsePlacement(&cursor, &start.x0, &start.y0, &start.x1, &start.y1, &box_);
    if (end != nullptr) *end = cursor;
    return start;
  }

  PageBox box_;
};

// An axis changes only when two of its values are given, so "x:10" alone keeps 50..249. With
// "x:0,xc:C" the centre is (50+249)/2 = 149 and the right edge mirrors the left: 2*149-50 = 248. A
// centre with a width starts half the width before it: 149-20 = 129 for 41.
TEST_F(PlacementTest, RulesCombineGivenValues) {
  const Rect4 inner{50, 20, 249, 119};
  struct Case {
    const char* text;
    Rect4 result;
  } cases[] = {
      {"x:10,w:40]", {60, 20, 100, 119}},
      {"xc:C,w:41]", {149 - 20, 20, 149 - 20 + 41, 119}},
      {"x:10]", {50, 20, 249, 119}},
      {"x:0,x1:10]", {50, 20, 60, 119}},
      {"x:0,xc:C]", {50, 20, 248, 119}},
      {"x1:R,xc:C]", {49, 20, 249, 119}},
      {"y:0,h:50%]", {50, 20, 249, 69}},
      {"y:0,y1:D]", {50, 20, 249, 119}},
      {"yc:C,h:11]", {50, 64, 249, 75}},
      {"y:U+5,yc:C]", {50, 25, 249, 113}},
      {"y1:D-1,yc:C]", {50, 20, 249, 118}},
      {"w:10,x:0,x1:5]", {50, 20, 60, 119}},  // later rules overwrite earlier ones
      {"xc:C,w:-5]", {152, 20, 147, 119}},    // -5 halved toward minus infinity is -3
      {"junk x:1,w:2 ]", {51, 20, 51, 119}},  // "2 " cannot be read: w is 0
  };
  for (const Case& c : cases) EXPECT_EQ(Place(c.text, inner), c.result) << c.text;
}

// The closing bracket is left unread for the caller, and a list cut off after "w:" stops on the
// terminating zero.
TEST_F(PlacementTest, ListEndsOnItsBracketOrTheEnd) {
  const char* end = nullptr;
  Place("x:1,w:2)rest", {0, 0, 9, 9}, &end);
  EXPECT_STREQ(end, ")rest");
  Place("x:1}", {0, 0, 9, 9}, &end);
  EXPECT_STREQ(end, "}");
  Place("x:1,w:", {0, 0, 9, 9}, &end);
  EXPECT_STREQ(end, "");
}

TEST_F(PlacementTest, ReferencesGiveTheLastPlacedElementOfThatName) {
  AppendPlaced(&box_, "%title", 0, 0, 30, 70, 0, 1);
  AppendPlaced(&box_, "%title", 0, 0, 40, 77, 1, 2);
  const Rect4 inner{10, 10, 500, 500};
  // A reference gives the element's far edge on the axis being read, as it stands: y is 77+4 = 81
  // without adding the top 10, and w is 40, so x1 is 10+40.
  EXPECT_EQ(Place("x:0,y:%title+4,w:%title,h:1]", inner), (Rect4{10, 81, 50, 82}));
  // An unknown name leaves the value 0 and then adds 4: 4, not top + 4.
  EXPECT_EQ(Place("x:0,y:%nothing+4,w:1,h:1]", inner), (Rect4{10, 4, 11, 5}));
  // A name of 14 characters or more is never looked up.
  AppendPlaced(&box_, "%abcdefghijklm", 0, 0, 1, 99, 2, 3);
  EXPECT_EQ(Place("x:0,w:1,y:%abcdefghijklm,h:1]", inner), (Rect4{10, 0, 11, 1}));
}

// Seventy entries of one name force the table to grow; the lookup must then still find the last
// one, whose x1 is 69.
TEST_F(PlacementTest, PlacedTableGrowsAndKeepsDuplicates) {
  for (int i = 0; i < 70; ++i) AppendPlaced(&box_, "%e", i, i, i, i, i, i + 1);
  EXPECT_EQ(box_.placedCount, 70);
  EXPECT_GE(box_.placedCapacity, 70);
  EXPECT_EQ(FindPlaced(&box_, "%e")->x1, 69);
  EXPECT_EQ(FindPlaced(&box_, "%f"), nullptr);
}

}  // namespace
}  // namespace sxpbrowser
