#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messaging/debug_log.h"
#include "platform/testing.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/page_limits.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using testing::ChatWState;
using testing::Created;
using testing::PageTest;
using Texts = std::vector<std::string>;

class ParserTest : public PageTest {};

TEST_F(ParserTest, TextAndCommentsBuildNothing) {
  EXPECT_EQ(Parse("plain text // a comment #box[%x]\r\nmore text\n// #ebox[\n"), -1);
  EXPECT_EQ(Parse(""), -1);
  EXPECT_EQ(page_->boxCount, 0);
  EXPECT_TRUE(Created().empty());
}

TEST_F(ParserTest, CommentEndsAfterOneLineBreak) {
  // "\n\r" counts as one break, so the tag right behind it is read.
  EXPECT_EQ(Parse("//c\n\r#large\n"), -1);
  EXPECT_EQ(ChatWState(1), 1);
  EXPECT_EQ(Parse("//c\r\r#small"), -1);
  EXPECT_EQ(ChatWState(0), 1);
  EXPECT_EQ(Parse("//"), -1);
}

TEST_F(ParserTest, ChatWindowStates) {
  EXPECT_EQ(Parse("#large\n#lockresize\r"), -1);
  EXPECT_EQ(parlei::Calls(), (Texts{"SetChatWState 0 0", "SetChatWState 1 0", "SetChatWState 2 0",
                                    "SetChatWState 1 1", "SetChatWState 2 1"}));
  EXPECT_EQ(ChatWState(0), 0);
  EXPECT_EQ(ChatWState(1), 1);
  EXPECT_EQ(ChatWState(2), 1);
  // Every parse starts by setting the three windows back; "#large " is another tag.
  EXPECT_EQ(Parse("#large \n"), -1);
  EXPECT_EQ(ChatWState(1), 0);
  EXPECT_EQ(ChatWState(2), 0);
}

TEST_F(ParserTest, UnknownTagIsSkippedAsText) {
  EXPECT_EQ(Parse("#nosuch(1,2) #txtx(%b[x:0]) #Txt(%b[x:0],{},x)"), -1);
  EXPECT_TRUE(Created().empty());
}

TEST_F(ParserTest, StyleDirectives) {
  ASSERT_EQ(Parse("#def_panel(3,pan,1,2,3,4,5,6,7,8,9,100000)"
                  "#def_panel(16,other,1,2,3,4,5,6,7,8,9,10)"
                  "#def_btn(b.gp,1,2,3,4,5,6)#def_sbtn[x,7,8,9,10,11,12)"
                  "#btn_style(258)#def_box(bx,1,2,3,4,5,6,7,8,9,10,11,12)"
                  "#def_tbl(1,2,3,4,5,6,7,8,9,10,11,12,13,14)"),
            -1);
  EXPECT_STREQ(page_->panelStyles[3].picture, "pan");
  EXPECT_EQ(page_->panelStyles[3].numbers[9], 100000);  // panel numbers keep 32 bits
  for (int i = 0; i < 16; ++i) {
    if (i != 3) {
      EXPECT_EQ(page_->panelStyles[i].picture[0], '\0') << i;
    }
  }
  EXPECT_STREQ(page_->buttonStyle.picture, "b.gp");
  EXPECT_EQ(page_->buttonStyle.numbers[5], 6);
  EXPECT_STREQ(page_->sbuttonStyle.picture, "x");  // the character behind the tag is skipped
  EXPECT_EQ(page_->sbuttonStyle.numbers[0], 7);
  EXPECT_EQ(page_->buttonMode, 2);  // low 8 bits
  EXPECT_STREQ(page_->boxStyle.picture, "bx");
  EXPECT_EQ(page_->boxStyle.numbers[11], 12);
  EXPECT_EQ(page_->tableStyle[13], 14);
}

TEST_F(ParserTest, BlanksAreEmptyNumbersAndPartialStylesKeepTheRest) {
  ASSERT_EQ(Parse("#def_scroll(pic, 3, 4)"), -1);
  EXPECT_STREQ(page_->scrollStyle.picture, "pic");
  EXPECT_EQ(page_->scrollStyle.numbers[0], 0);
  EXPECT_EQ(page_->scrollStyle.numbers[1], 3);
  ASSERT_EQ(Parse("#def_combo2(pic2,1,2,3,4,5)#def_combo(pic,7,8)"), -1);
  EXPECT_STREQ(page_->comboStyle.picture, "pic");
  const short expected[5] = {7, 8, 3, 4, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(page_->comboStyle.numbers[i], expected[i]) << i;
}

TEST_F(ParserTest, ExecFontAndResize) {
  ASSERT_EQ(Parse("#exec(TW|open&a.zep)#font(YF,SWF,XXRF)#resize(TW|open&b,c.zep)"), -1);
  EXPECT_EQ(RecordedNeighbourCalls().commands, Texts{"TW|open&a.zep"});
  EXPECT_STREQ(browser_.font1, "YF");
  EXPECT_STREQ(browser_.font2, "SWF");
  EXPECT_STREQ(browser_.font3, "XXRF");
  EXPECT_STREQ(page_->resizeCommand, "TW|open&b,c.zep");
}

TEST_F(ParserTest, BlockFileHoldsTheTextUpToItsMarkerUnparsed) {
  ASSERT_EQ(Parse("#block(a.txt,x)line #large\r\n#end(x)#small"), -1);
  EXPECT_EQ(ReadCache("a.txt"), "line #large\r\n");
  EXPECT_EQ(ChatWState(1), 0);
  EXPECT_EQ(ChatWState(0), 1);
  // Without its marker the block is parsed as page text and nothing is written.
  ASSERT_EQ(Parse("#block(b.txt,y)#large"), -1);
  EXPECT_EQ(ChatWState(1), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Internet" / "Cash" / "b.txt"));
}

TEST_F(ParserTest, HexBlockDecodesCapitalDigitPairs) {
  ASSERT_EQ(Parse("#hblock(b.bin,y)41 42 43\n#end(y)"), -1);
  EXPECT_EQ(ReadCache("b.bin"), "ABC");
  ASSERT_EQ(Parse("#hblock(c.bin,y)4-1ff0Aa\nF#end(y)"), -1);
  EXPECT_EQ(ReadCache("c.bin"), std::string("\x41\x0a", 2));  // "ff", "a" skipped; "F" dropped
}

TEST_F(ParserTest, SaveWritesTheSectionBetweenItsMarkersAndParsesIt) {
  ASSERT_EQ(Parse("#save(c.txt,z) head <z>#large\n</z> <z> tail"), -1);
  EXPECT_EQ(ReadCache("c.txt"), "<z>#large\n</z> <z>");
  EXPECT_EQ(ChatWState(1), 1);
}

TEST_F(ParserTest, FileNamesLeavingTheCacheAreRefused) {
  for (const char* name :
       {"..\\evil.dll", "../evil.dll", "\\evil.dll", "C:\\evil.dll", "sub\\..\\..\\evil.dll"}) {
    std::string source = std::string("#hblock(") + name + ",t)4142#end(t)#small";
    EXPECT_EQ(Parse(source), -1) << name;
    EXPECT_EQ(ChatWState(0), 1) << name;  // the block is still skipped
    source = std::string("#save(") + name + ",t)<t><t>";
    EXPECT_EQ(Parse(source), -1) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Internet" / "evil.dll"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "evil.dll"));
}

TEST_F(ParserTest, DirectiveErrorOffsets) {
  struct Case {
    std::string text;
    int offset;
  } cases[] = {
      {"ab #" + std::string(32, 'x'), 3},  // a tag of 33 characters
      {"#" + std::string(31, 'x') + "(", -1},
      {"#def_box\nx", 8},
      {"#def_tbl", 8},
      {"#exec[", 5},
      {"#def_box(" + std::string(121, 'p') + ",1)", 9},
      {"#def_box(" + std::string(120, 'p') + ",1)", -1},
      {"#exec(" + std::string(511, 'c') + ")", 6},
      {"#block(a.txt)", 12},
      {"#block(" + std::string(65, 'f') + ",t)", 7},
      {"#block(a,12345678901234567)", 9},
      {"#font(a)", 7},
      {"#font(a,b,c,d)", 11},
      {"#font(YF,1234567890123,c)", 9},
      {"#resize\n", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.offset) << c.text;
}

TEST_F(ParserTest, CutOffDirectivesStopAtTheEnd) {
  for (const char* text :
       {"#def_panel", "#def_panel(", "#def_panel(1", "#def_panel(1,p,", "#def_sbtn", "#btn_style",
        "#def_tbl(1,", "#def_box(", "#block(a,", "#block(a,t", "#hblock(a,t)4", "#save(a,",
        "#font(", "#font(a,b,", "#resize(", "#exec(", "#ebox[%a](x:", "#", "/"}) {
    Parse(text);  // must not read past the end (checked under the address sanitizer)
  }
  SUCCEED();
}

}  // namespace
}  // namespace sxpbrowser

namespace sxpbrowser {
namespace {

// Page numbers may be anything: every element kind placed at the ends of the number range is
// built and drawn without a signed overflow (the sanitizer build aborts on one).
TEST_F(ParserTest, ElementsAtTheEndsOfTheNumberRangeDoNotOverflow) {
  FreeElementRegistry();
  BuildElementRegistry();  // the real create functions, not the recording ones
  WritePicture("Internet\\pix\\i_bor0");
  WritePicture("Internet\\pix\\int_elem");
  const char* placements[] = {
      "x:-2000000000,x1:2000000000,y:-2000000000,y1:2000000000",
      "x:2147483647,w:2147483647,y:2147483647,h:2147483647",
      "x:-2147483648,w:-2147483648,y:-2147483648,h:-2147483648",
      "x:2147483000,x1:-2147483000,y:10,h:30",
  };
  const char* elements[] = {
      "#txt(%s[P],{c},\"{a} b |Internet/pix/i_bor0.gp,2147483647,2147483647,0,0|c\")",
      "#ctxt(%s[P],{c},\"centred {text}\")",
      "#btn(%s[P],{c},Button)",
      "#edit(%s[P],{%e},5)",
      "#cbb(%s[P],{%v},A,B,0)",
      "#chk(%s[P],{%c},L,no,yes)",
      "#label(%s[P],{},\"%d\",1ED)",
      "#pix(%s[P],{},Internet\\pix\\i_bor0)",
      "#stbl(%s[P],{c},1,1,100,0,20,x)",
      "#DBTBL(%s[P],{t}{x},1000,TBL_SF,1,0,100,N,STR,\"INT:All|<1\",STR,%n)",
  };
  for (const char* placement : placements) {
    for (const char* element : elements) {
      std::string line = std::string("#sbox[%s](") + placement + ")" + element;
      for (std::size_t at = line.find("[P]"); at != std::string::npos; at = line.find("[P]")) {
        line.replace(at, 3, std::string("[") + placement + "]");
      }
      SCOPED_TRACE(line);
      page_->Clear();
      page_->browser = &browser_;
      page_->ApplyStyleDefaults();
      Parse(line);
      for (int i = 0; i < page_->boxCount; ++i) page_->boxes[i]->dialogs->ProcessDialogs();
    }
  }
  for (int i = 0; i < browser_.tableCount; ++i) {  // the table outlives its pages
    browser_.tables[i]->DropRows();
    _ExFree(browser_.tables[i]);
  }
  _ExFree(browser_.tables);
}

// A page past the element limit keeps its first elements and everything before the one past
// it; nothing behind that is read (no directive runs), the parse succeeds and s.log says why.
TEST_F(ParserTest, ElementsPastThePageLimitAreNotRead) {
  platform::testing::WriteBytes(dir_ / "dolog.dat", "");
  messaging::GlobalLog().CheckSwitch();
  std::string text = "#ebox[%b](x:0,y:0,w:10,h:10)";
  for (int i = 0; i < kMaxPageElements; ++i) text += "#txt(%b[x:0,y:0],{},t,x)";
  text += "#font(F1,F2,F3)";  // still read: a directive, not an element
  const std::string last = "#txt(%b[x:0,y:0],{},last,x)#font(F4,F5,F6)#txt(%b[x:0,y:0],{},,x)";
  EXPECT_EQ(Parse(text + last), -1);
  ASSERT_EQ(Created().size(), static_cast<std::size_t>(kMaxPageElements));
  EXPECT_EQ(Created().back().strings, std::vector<std::string>({"t", "x"}));
  EXPECT_STREQ(browser_.font1, "F1");
  EXPECT_EQ(BoxWidgetCount(page_->boxes[0]), kMaxPageElements);
  EXPECT_NE(platform::testing::ReadBytes(dir_ / "s.log").find("at most 100000 elements"),
            std::string::npos);

  // One element fewer ahead: the first element behind it is read, and the directive after it.
  Created().clear();
  page_->DropLayout();
  EXPECT_EQ(Parse(text.substr(0, text.size() - 15 - 24) + last), -1);
  EXPECT_EQ(Created().size(), static_cast<std::size_t>(kMaxPageElements));
  EXPECT_EQ(Created().back().strings, std::vector<std::string>({"last", "x"}));
  EXPECT_STREQ(browser_.font1, "F4");
}

}  // namespace
}  // namespace sxpbrowser
