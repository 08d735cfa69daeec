/*
 * Checks how element lines are split into placement, commands and strings, and which offset is
 * reported for a malformed line. Most tests send their text through ParseInBox, which puts the
 * line for the box %b in front, and then compare the arguments recorded in Created() or the
 * elements the box holds. A result of -1 means no error; any other is an offset into the whole
 * text, box line included. Elements ahead of an error stay recorded. The registry test needs no
 * page and builds the type table itself before reading it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using testing::Created;
using testing::PageTest;
using Texts = std::vector<std::string>;

class ElementLineTest : public PageTest {
 protected:
  // A page with the box %b at (0, 0)-(99, 99) ahead of `lines`.
  int ParseInBox(const std::string& lines) {
    return Parse("#ebox[%b](x:0,y:0,x1:99,y1:99)" + lines);
  }
  // Has to change together with the text in ParseInBox. An error at offset 17 of the tested lines
  // is reported as 30 + 17 = 47.
  static constexpr int kBoxLength = 30;  // of the #ebox line above
  PageBox& Box() { return *page_->boxes[0]; }
};

TEST(ElementRegistry, HoldsThe34KindsInTableOrder) {
  BuildElementRegistry();
  ASSERT_EQ(g_ElementTypeCount, 34);
  struct Expected {
    int index;
    const char* tag;
    int groups;
    const char* align;
  } expected[] = {
      {0, "#txt", 15, "l"},     {1, "#ctxt", 15, "c"},      {2, "#rtxt", 15, "r"},
      {5, "#poly", 11, ""},     {13, "#DBTBL", 15, ""},     {18, "#def_gp_btn", 8, ""},
      {19, "#cpix", 15, "1"},   {22, "#hintparam", 10, ""}, {24, "#map", 7, ""},
      {29, "#fbrowse", 12, ""}, {32, "#label", 14, ""},     {33, "#clabel", 14, "c"},
  };
  for (const Expected& e : expected) {
    const ElementType& type = g_ElementTypes[e.index];
    EXPECT_STREQ(type.tag, e.tag);
    EXPECT_EQ(type.groups, e.groups) << e.tag;
    EXPECT_STREQ(type.align, e.align) << e.tag;
    EXPECT_NE(type.create, nullptr) << e.tag;
    // Comparing addresses proves that the tag leads to this very row of the table. The lookup is
    // case-sensitive, as the failing "#TXT" below shows.
    EXPECT_EQ(FindElementType(e.tag), &type);
  }
  EXPECT_EQ(FindElementType("#TXT"), nullptr);
}

TEST_F(ElementLineTest, GroupsAreReadAndHandedToTheCreateFunction) {
  ASSERT_EQ(ParseInBox("#txt(%b[x:0,y:0],{},\"Hello\")"
                       "#ctxt[%T2](%b[x:10,w:20,y:5,h:5],{cmd}{c2},\"a,b)\",plain,\"\")"
                       "#hint(\"a\",\"b\")#hint()#btn(%b[x:1],{a},{b})"
                       "#fbrowse({x&y|z},s)"),
            -1);
  ASSERT_EQ(Created().size(), 6u);
  const auto& text = Created()[0];
  EXPECT_EQ(text.box, "%b");
  EXPECT_EQ(text.commands, Texts{""});
  EXPECT_EQ(text.strings, Texts{"Hello"});
  EXPECT_EQ(text.align, "l");
  const auto& named = Created()[1];
  // The far edges are plain sums here, 10 + 20 = 30 and 5 + 5 = 10. Inside quotes, the comma and
  // the closing parenthesis belong to the string and end nothing.
  EXPECT_EQ((std::vector<int>{named.x0, named.y0, named.x1, named.y1}),
            (std::vector<int>{10, 5, 30, 10}));
  EXPECT_EQ(named.commands, (Texts{"cmd", "c2"}));
  EXPECT_EQ(named.strings, (Texts{"a,b)", "plain", ""}));
  EXPECT_EQ(named.align, "c");
  EXPECT_EQ(Created()[2].strings, (Texts{"a", "b"}));
  EXPECT_EQ(Created()[2].box, "");
  // Empty parentheses give one empty string, not an empty list, just as "{}" gives one empty
  // command.
  EXPECT_EQ(Created()[3].strings, Texts{""});
  EXPECT_EQ(Created()[4].commands, Texts{"a"});  // "{a},{b}": the strings begin at ",{b}"
  EXPECT_EQ(Created()[4].strings, Texts{"{b}"});
  EXPECT_EQ(Created()[5].commands, Texts{"x&y|z"});
  EXPECT_EQ(Created()[5].strings, Texts{"s"});
}

TEST_F(ElementLineTest, PlacedElementsRecordNameRectangleAndWidgets) {
  // The rows stack up: the first %T1 ends at 10, %T2 at 10 + 1000 = 1010 and the second %T1 at
  // 1011. The last line starts one below that, at 1012; measured from the first %T1 it would be
  // 11.
  ASSERT_EQ(ParseInBox("#txt[%T1](%b[x:0,y:0,w:50,h:10],{},x)"
                       "#txt[%T2](%b[x:0,y:%T1,w:1000,h:1000],{cmd},\"{link}\")"
                       "#txt[%T1](%b[x:0,y:%T2,w:5,h:1],{},x)"
                       "#txt(%b[x:0,y:%T1+1,w:5,h:1],{},x)"),
            -1);
  ASSERT_EQ(Box().placedCount, 4);
  const PlacedElement& second = Box().placed[1];
  EXPECT_STREQ(second.name, "%T2");
  EXPECT_EQ(second.y0, 10);  // directly below %T1
  // The widgets of an element are a half-open range: index 0 went to the first element, and this
  // one owns index 1 only.
  EXPECT_EQ(second.firstWidget, 1);
  EXPECT_EQ(second.endWidget, 2);
  // Two elements of one name: references find the later one.
  EXPECT_EQ(Box().placed[3].y0, 1010 + 1 + 1);
  EXPECT_STREQ(Box().placed[3].name, "");
}

TEST_F(ElementLineTest, ErrorOffsets) {
  // A name may have 14 characters with its "%". The 15th in the second case, the "n", sits at
  // offset 19 and is reported, while the name one letter shorter passes. An unknown tag such as
  // #foo is passed over without an error.
  struct Case {
    std::string lines;
    int offset;  // within `lines`; -1 for none
  } cases[] = {
      {"#txt(%b[x:0,y:0],\"Hello\")", 17},  // #txt needs a command group
      {"#txt[%abcdefghijklmn](%b[x:0],{},x)", 19},
      {"#txt[%abcdefghijklm](%b[x:0],{},x)", -1},
      {"#txt[x](%b[x:0],{},x)", 4},
      {"#txt[%a", 7},
      {"#txt[%a]x", 8},                // no "("
      {"#txt(b[x:0],{},x)", 5},        // no "%"
      {"#txt(%nobox[x:0],{},x)", 11},  // no such box: at its "["
      {"#txt(%b", 7},
      {"#txt(%abcdefghijklmn[x:0],{},x)", 5},
      {"#txt(%b[x:0]{},x)", 12},  // no "," behind the placement
      {"#txt(%b[x:0],{abc", 14},  // no "}": at the command's start
      {"#txt(%b[x:0],{a}x)", 16},
      {"#txt(%b[x:0],{a},\"abc", 21},  // no closing quote: at the end of the text
      {"#txt(%b[x:0],{a},abc", 17},    // a string cut off by the end
      {"#foo(1,2)", -1},
      {"#ebox[%late](x:0)", -1},
  };
  for (const Case& c : cases) {
    // The -1 has to stay as it is; adding the box length would turn it into offset 29.
    int expected = c.offset == -1 ? -1 : kBoxLength + c.offset;
    EXPECT_EQ(ParseInBox(c.lines), expected) << c.lines;
  }
}

TEST_F(ElementLineTest, BoxDefinedFurtherDownIsAnError) {
  // Parsed without the box line in front, so 10 counts from the start: it is the "[" behind
  // "#txt(%late".
  EXPECT_EQ(Parse("#txt(%late[x:0],{},x)#ebox[%late](x:0)"), 10);
}

TEST_F(ElementLineTest, ErrorInTheThirdElementKeepsTheFirstTwo) {
  // The first two elements are 18 characters each, and the third fails 13 characters in, where a
  // quote stands instead of the command group: 36 + 13 = 49.
  EXPECT_EQ(ParseInBox("#txt(%b[x:0],{},a)#txt(%b[x:0],{},b)#txt(%b[x:0],\"c\")"), kBoxLength + 49);
  EXPECT_EQ(Created().size(), 2u);
  EXPECT_EQ(Box().placedCount, 2);
}

TEST_F(ElementLineTest, CommandGroupStartingWithoutABraceRunsToTheNextBrace) {
  // The second comma stands where the opening brace belongs and is skipped in its place, so the
  // command is "x" and not ",x".
  ASSERT_EQ(ParseInBox("#btn(%b[x:0],,x},y)"), -1);
  EXPECT_EQ(Created()[0].commands, Texts{"x"});
  EXPECT_EQ(Created()[0].strings, Texts{"y"});
}

}  // namespace
}  // namespace sxpbrowser
