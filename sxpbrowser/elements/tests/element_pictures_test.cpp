// Picture, button, hint, timer, named font and label elements, parsed from page lines through
// the registry onto the engine stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine.h"
#include "outside/engine_host/gp_format.h"
#include "platform/clock.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/elements/element_def_gp_btn.h"
#include "sxpbrowser/elements/element_gpbtn.h"
#include "sxpbrowser/elements/element_hint.h"
#include "sxpbrowser/elements/element_hintparam.h"
#include "sxpbrowser/elements/element_label.h"
#include "sxpbrowser/elements/element_nfont.h"
#include "sxpbrowser/elements/element_pix.h"
#include "sxpbrowser/elements/element_time.h"
#include "sxpbrowser/elements/element_ubtn.h"
#include "sxpbrowser/elements/value_cells.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using testing::PageTest;

class PictureElementsTest : public PageTest {
 protected:
  // Puts the real create functions into the shared type table. The base fixture is constructed
  // first, so the table can be patched here; a tag it does not know would give a null pointer.
  // #pix and #cpix share one function and are told apart by the align text of their table rows.
  PictureElementsTest() {
    const struct {
      const char* tag;
      ElementCreateFn create;
    } kinds[] = {
        {"#pix", CreatePicture},
        {"#cpix", CreatePicture},
        {"#ubtn", CreateSpriteTextButton},
        {"#gpbtn", CreateStyledButton},
        {"#def_gp_btn", DefineButtonStyle},
        {"#hint", CreateHint},
        {"#hintparam", CreateHintParam},
        {"#time", CreateTimer},
        {"#nfont", CreateNamedFont},
        {"#label", CreateLabel},
        {"#clabel", CreateLabel},
    };
    for (const auto& kind : kinds)
      const_cast<ElementType*>(FindElementType(kind.tag))->create = kind.create;
  }

  // The box %b at (0, 0)-(99, 99) ahead of `lines`; the page counts as parsed afterwards, so
  // that a poll runs only its timers and frame handlers.
  void ParseInBox(const std::string& lines) {
    // A failed assertion leaves only this helper, not the test that called it, and gtest allows it
    // only in a function returning void.
    ASSERT_EQ(Parse("#ebox[%b](x:0,y:0,x1:99,y1:99)" + lines), -1);
    page_->state = kPageLoaded | kPageParsed;
  }
  PageBox& Box(int index = 0) { return *page_->boxes[index]; }
  int WidgetCount(int box = 0) { return Box(box).dialogs->widgets.NValues; }
  template <class W>
  W* Widget(int index, int box = 0) {
    auto* widget = dynamic_cast<W*>(Box(box).dialogs->widgets[index]);
    // The function returns a value, so it can only record the failure; the caller then gets null
    // and must not go on to use it.
    EXPECT_NE(widget, nullptr) << "widget " << index;
    return widget;
  }

  // A sprite package whose frame f is (10 + 10 f) × (5 + f) pixels.
  int WriteSized(const std::string& name, int frames = 20) {
    std::vector<engine_host::gp::Frame> list;
    for (int f = 0; f < frames; ++f) {
      int w = 10 + 10 * f, h = 5 + f;
      list.push_back({w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), 0)});
    }
    // Page lines write the name with backslashes, the file on disk needs slashes. The engine is
    // still given the name as the page spells it, and its package index is returned. A package has
    // to be written before the line that uses it is parsed.
    std::string path = name;
    for (char& c : path) c = c == '\\' ? '/' : c;
    platform::testing::WriteBytes(dir_ / (path + ".gp"), engine_host::gp::Encode(list));
    return GPS.PreLoadGPImage(name.c_str());
  }

  // Handlers and timers run first and the boxes are drawn afterwards, so a drawing shows the
  // values of the same poll.
  void Frame() {
    page_->Process();
    ShowBoxes();
  }
};

// --- pictures and buttons --------------------------------------------------------------------

TEST_F(PictureElementsTest, PixStepsBothFramesThroughTheirRanges) {
  int anim = WriteSized("anim");
  // The first pair of numbers, 5 to 2, drives the active frame and the second pair, 2 to 5, the
  // normal one. Each starts at its first number, steps towards the second and jumps back instead
  // of showing it: 2, 3, 4, 2 and 5, 4, 3, 5.
  ParseInBox("#pix[%p](%b[x:10,y:20,w:50,h:5],{},anim,5,2,2,5)");
  ASSERT_EQ(WidgetCount(), 1);
  auto* button = Widget<GP_Button>(0);
  EXPECT_EQ(button->package, anim);
  EXPECT_EQ((std::vector<int>{button->x, button->y, button->frame, button->active_frame}),
            (std::vector<int>{10, 20, 2, 5}));
  EXPECT_EQ(Box().placed[0].y1, 20 + 7);  // the height of frame 2
  std::vector<int> first, second;
  for (int i = 0; i < 6; ++i) {
    Frame();
    first.push_back(button->frame);
    second.push_back(button->active_frame);
  }
  EXPECT_EQ(first, (std::vector<int>{3, 4, 2, 3, 4, 2}));
  EXPECT_EQ(second, (std::vector<int>{4, 3, 5, 4, 3, 5}));
}

TEST_F(PictureElementsTest, CpixCentresItsFirstFrameAndEqualEndsStayStill) {
  WriteSized("anim");
  ParseInBox("#cpix(%b[x:10,y:0,w:100,h:5],{},anim,1,1,3,3)");  // frame 3 is 40 wide
  auto* button = Widget<GP_Button>(0);
  // Centred by the width of the starting frame: 10 + (100 - 40) / 2 = 40.
  EXPECT_EQ(button->x, 40);
  Frame();
  Frame();
  EXPECT_EQ(button->frame, 3);
  EXPECT_EQ(button->active_frame, 1);
}

TEST_F(PictureElementsTest, PicturesThatAreMissingOrShortOfStringsMakeNothing) {
  WriteSized("anim");
  // The first #ubtn has six strings and lacks the seventh, its text. The other two lines name a
  // package that does not exist. No frame handler may be left behind for a picture that was not
  // made.
  ParseInBox(
      "#pix(%b[x:0],{},nosuch,1,2,3,4)#ubtn(%b[x:0],{},anim,1,2,3,4,5)"
      "#ubtn(%b[x:0],{},nosuch,1,2,3,4,5,text)");
  EXPECT_EQ(WidgetCount(), 0);
  EXPECT_EQ(page_->frameHandlerCount, 0);
  ParseInBox("#pix(%b[x:0,y:0],{},anim)");  // no frame numbers: frame 0, still
  ASSERT_EQ(WidgetCount(), 1);
  EXPECT_EQ(Widget<GP_Button>(0)->frame, 0);
}

TEST_F(PictureElementsTest, UbtnMakesItsPicturesAndAClickableTextButton) {
  int pic = WriteSized("pic");
  // The strings are package, first picture frame, offset x and y, button frame, second picture
  // frame and text. The second picture and the button are moved by the offset: 10 + 5 = 15 and 20
  // + 6 = 26. Pictures are added before the button, and a frame of -1 leaves that picture out, so
  // the second line adds just widget 3.
  ParseInBox(
      "#ubtn(%b[x:10,w:1,y:20,h:1],{TW|go},pic,2,5,6,7,8,Play)"
      "#ubtn(%b[x:0,y:0],{},pic,-1,1,1,3,-1,Solo)");
  ASSERT_EQ(WidgetCount(), 4);
  auto* first = Widget<GPPicture>(0);
  EXPECT_EQ((std::vector<int>{first->x, first->y, first->frame}), (std::vector<int>{10, 20, 2}));
  auto* second = Widget<GPPicture>(1);
  EXPECT_EQ((std::vector<int>{second->x, second->y, second->frame}), (std::vector<int>{15, 26, 8}));
  auto* button = Widget<GP_TextButton>(2);
  EXPECT_EQ((std::vector<int>{button->x, button->y, button->package, button->frame}),
            (std::vector<int>{15, 26, pic, 7}));
  EXPECT_STREQ(button->caption, "Play");
  EXPECT_STREQ(button->text, "TW|go");
  EXPECT_EQ(button->on_click, OnCommandClick);
  // Both picture frames -1: only the text button; an empty command is bound all the same.
  auto* solo = Widget<GP_TextButton>(3);
  EXPECT_STREQ(solo->caption, "Solo");
  EXPECT_EQ((std::vector<int>{solo->x, solo->y}), (std::vector<int>{1, 1}));
  EXPECT_STREQ(solo->text, "");
}

TEST_F(PictureElementsTest, GpbtnUsesThePageDefaultsUntilDefGpBtnChangesThem) {
  int border = WriteSized("Internet\\pix\\i_bor0");
  int other = WriteSized("other");
  // Each #gpbtn adds a background and then a text button, so backgrounds have even indexes and
  // text buttons odd ones. A #def_gp_btn affects only the lines after it, which is why the first
  // button still has the default frames.
  ParseInBox(
      "#gpbtn(%b[x:0,y:0,x1:99,y1:49],{TW|ok},OK)"
      "#def_gp_btn(other,3,4,5,6)#gpbtn(%b[x:0,y:0,x1:99,y1:49],{},Next)"
      "#def_gp_btn(Internet\\pix\\i_bor0,2)#gpbtn(%b[x:0,y:0,x1:99,y1:49],{},Last)");
  ASSERT_EQ(WidgetCount(), 6);
  // Frame 17 is 180 × 22: centred in (0, 0)-(99, 49).
  auto* back = Widget<GP_Button>(0);
  EXPECT_EQ((std::vector<int>{back->x, back->y, back->package, back->frame, back->active_frame}),
            (std::vector<int>{49 - 90, 24 - 11, border, 17, 17}));
  auto* text = Widget<GP_TextButton>(1);
  EXPECT_EQ((std::vector<int>{text->x, text->y, text->frame, text->text_dx, text->text_dy}),
            (std::vector<int>{49 - 90, 24 - 11, 11, 0, -1}));
  EXPECT_STREQ(text->text, "TW|ok");
  // Both parts are placed by the size of the background: its frame 4 is 50 wide, so x is 49 - 25 =
  // 24, although the text button's own frame 3 is only 40 wide.
  auto* next = Widget<GP_TextButton>(3);
  EXPECT_EQ((std::vector<int>{next->package, next->frame, next->x, next->text_dx, next->text_dy}),
            (std::vector<int>{other, 3, 49 - 25, 5, 6}));
  EXPECT_EQ(Widget<GP_Button>(2)->frame, 4);
  // A shorter #def_gp_btn keeps the numbers it does not name.
  auto* last = Widget<GP_TextButton>(5);
  EXPECT_EQ((std::vector<int>{last->package, last->frame, Widget<GP_Button>(4)->frame}),
            (std::vector<int>{border, 2, 4}));
}

// --- hints and timers ------------------------------------------------------------------------

TEST_F(PictureElementsTest, HintReachesEveryEarlierElementOfThatName) {
  WriteSized("anim");
  // The name is looked up in both boxes. The later text replaces "First", and the #hint without a
  // text changes nothing. The #ubtn leaves out its second picture with -1, so it owns widgets 0
  // and 1 of the first box, #pix[%z] has index 2 and the last %a index 3.
  ASSERT_EQ(Parse("#ebox[%b](x:0,y:0,x1:99,y1:99)#ebox[%c](x:0,y:0,x1:99,y1:99)"
                  "#ubtn[%a](%b[x:0],{},anim,1,0,0,2,-1,A)#pix[%a](%c[x:0],{},anim)"
                  "#pix[%z](%b[x:0],{},anim)#hint(%a,\"First\")#hint(%a,Go here)#hint(%a)"
                  "#pix[%a](%b[x:0],{},anim)"),
            -1);
  // Gives the hint text with a "+" if the widget is also flagged to show it, so one comparison
  // covers both. A null hint is replaced first, because a std::string must not be made from a null
  // pointer.
  auto hint = [&](int box, int index) {
    SimpleDialog* widget = Box(box).dialogs->widgets[index];
    return std::string(widget->hint ? widget->hint : "<none>") +
           ((widget->flags2 & ::engine::kShowHint) ? "+" : "");
  };
  EXPECT_EQ(hint(0, 0), "Go here+");  // the #ubtn's picture and its text button
  EXPECT_EQ(hint(0, 1), "Go here+");
  EXPECT_EQ(hint(1, 0), "Go here+");
  EXPECT_EQ(hint(0, 2), "<none>");  // %z
  EXPECT_EQ(hint(0, 3), "<none>");  // placed after the hints
}

TEST_F(PictureElementsTest, HintParamSetsBoxesThatHoldPlacedElements) {
  WriteSized("anim");
  ASSERT_EQ(Parse("#ebox[%b](x:0,y:0,x1:99,y1:99)#ebox[%c](x:200,y:0,x1:299,y1:99)"
                  "#pix(%b[x:0],{},anim)#hintparam(%c[x:5,w:1,y:7,h:1],SWF)"),
            -1);
  // The position comes from the line's own box, 200 + 5 = 205, but is given to the box that
  // already holds an element.
  EXPECT_EQ(Box(0).dialogs->hint_x, 205);
  EXPECT_EQ(Box(0).dialogs->hint_y, 7);
  EXPECT_EQ(Box(0).dialogs->hint_font, &SmallWhiteFont);
  EXPECT_EQ(Box(1).dialogs->hint_font, nullptr);  // its own line is placed only afterwards
}

TEST_F(PictureElementsTest, TimeArmsOneOfEightTimers) {
  platform::clock::FakeTicks ticks(1000);
  const std::string long_action(200, 'a');
  // The strings are delay, action and timer index, with 0 as the default index. The due tick is
  // the current tick plus the delay, 1000 + 250 = 1250, so the fake clock has to stand before
  // parsing. Indexes 8 and -1 are outside the eight timers and are dropped. So is #time(7), which
  // has a delay but no action; timer 0 keeps its 1250.
  ParseInBox(
      "#time(250,first)#time(250,com:TW|go,3)#time(5,never,8)#time(9,never,-1)"
      "#time(7)#time(40,second,3)#time(1,\"" +
      long_action + "\",6)");
  EXPECT_EQ(page_->timerDue[0], 1250);
  EXPECT_STREQ(page_->timerAction[0], "first");
  EXPECT_EQ(page_->timerDue[3], 1040);  // armed again: tick and action replaced
  EXPECT_STREQ(page_->timerAction[3], "second");
  // The action is cut to 159 characters, and the terminator follows them.
  EXPECT_EQ(page_->timerAction[6], long_action.substr(0, 159));
  for (int i : {1, 2, 4, 5, 7}) EXPECT_EQ(page_->timerDue[i], 0) << i;
}

TEST_F(PictureElementsTest, TimerWithNoDelayFiresAtTheNextPollAfterTheTickMoves) {
  platform::clock::FakeTicks ticks(5000);
  // The timer is due at 5000 and fires only once the tick is greater, so the first Frame at 5000
  // does nothing and the one at 5001 runs the command without its "com:". Firing sets the due tick
  // back to 0, which marks a free timer.
  ParseInBox("#time(0,com:TW|go)");
  Frame();
  EXPECT_TRUE(RecordedNeighbourCalls().commands.empty());
  ticks.Advance(1);
  Frame();
  EXPECT_EQ(RecordedNeighbourCalls().commands, std::vector<std::string>{"TW|go"});
  EXPECT_EQ(page_->timerDue[0], 0);
}

// --- named fonts and labels ------------------------------------------------------------------

TEST_F(PictureElementsTest, NamedFontsComeBeforeTheHostCodes) {
  int glyphs = WriteSized("glyphs");
  int shade = WriteSized("shade");
  // The strings are name, package, hexadecimal colour and shadow, where "std" gives kind 1, a
  // package name kind 2 with its offsets, and "none" or nothing kind 0. "lost" has no package and
  // "short" no colour, so six of the eight lines count, the second "gold" among them.
  ParseInBox(
      "#nfont(gold,glyphs,FF00FF00,std)#nfont(YF,glyphs,zz)#nfont(plain,glyphs,0x12)"
      "#nfont(dark,glyphs,1,shade,3,4)#nfont(flat,glyphs,1,none)#nfont(lost,nosuch,1)"
      "#nfont(gold,glyphs,1)#nfont(short,glyphs)");
  ASSERT_EQ(page_->namedFontCount, 6);
  RLCFont* gold = FindFont(&browser_, "gold");
  EXPECT_EQ(gold, page_->namedFonts[0].font);  // the first of two with the name
  EXPECT_EQ(gold->gp_index, glyphs);
  EXPECT_EQ(gold->color, 0xFF00FF00u);
  EXPECT_EQ(gold->shadow, 1);
  RLCFont* yellow = FindFont(&browser_, "YF");
  // A font of the page hides the host font of the same code. A name found in neither place falls
  // back to YellowFont, as "lost" does below.
  EXPECT_NE(yellow, &YellowFont);
  EXPECT_EQ(yellow->color, 0xFFFFFFFFu);  // no hexadecimal digit
  EXPECT_EQ(FindFont(&browser_, "plain")->color, 0x12u);
  EXPECT_EQ(FindFont(&browser_, "plain")->shadow, 0);
  RLCFont* dark = FindFont(&browser_, "dark");
  EXPECT_EQ((std::vector<int>{dark->shadow, dark->shadow_gp, dark->shadow_dx, dark->shadow_dy}),
            (std::vector<int>{2, shade, 3, 4}));
  EXPECT_EQ(FindFont(&browser_, "flat")->shadow, 0);
  EXPECT_EQ(FindFont(&browser_, "lost"), &YellowFont);
}

TEST_F(PictureElementsTest, ThePageHoldsAtMost64NamedFonts) {
  WriteSized("glyphs");
  std::string lines;
  // The last of the 65 lines finds the table full. It is dropped without a parse error, and its
  // name falls back like an unknown one.
  for (int i = 0; i < 65; ++i) lines += "#nfont(f" + std::to_string(i) + ",glyphs,1)";
  ParseInBox(lines);
  EXPECT_EQ(page_->namedFontCount, 64);
  EXPECT_EQ(FindFont(&browser_, "f64"), &YellowFont);
  EXPECT_EQ(FindFont(&browser_, "f63"), page_->namedFonts[63].font);
}

class LabelTest : public PictureElementsTest {
 protected:
  ~LabelTest() override {
    // The cells point at members of this object and must be gone before it is. A test that
    // registers another address has to add it here.
    for (std::uint32_t address : {0x1EDu, 0x2Au}) UnregisterValueCell(address);
  }
  std::string Shown(const char* variable) { return page_->FindVariable(variable); }
  std::int32_t hp_ = 42;
  std::int32_t mask_ = 255;
};

TEST_F(LabelTest, LabelsShowTheirCellsAgainEveryFrame) {
  RegisterValueCell(0x1ED, &hp_);
  RegisterValueCell(0x2A, &mask_);
  WriteSized("anim");
  // Addresses are hexadecimal with or without "0x". The number ending the variable name is the
  // element's place: the #pix takes 1, so the second label is 2.
  ParseInBox(
      "#label(%b[x:10,y:20,w:100,h:16],{TW|who},\"HP %d of %04x\",1ED,0x2a)"
      "#pix(%b[x:0],{},anim)#clabel(%b[x:0,y:0,w:10,h:10],{},\"%u\",1ED)");
  Frame();
  EXPECT_EQ(Shown("LV_01ED67_0"), "HP 42 of 00ff");
  EXPECT_EQ(Shown("LV_01ED67_2"), "42");
  hp_ = -7;
  Frame();
  EXPECT_EQ(Shown("LV_01ED67_0"), "HP -7 of 00ff");
  // The cell is signed, but %u shows the same 32 bits unsigned: 4294967296 - 7 = 4294967289.
  EXPECT_EQ(Shown("LV_01ED67_2"), "4294967289");

  auto* box = Widget<InputBox>(0);
  // The pointers are equal: the box shows the variable's own buffer, so a text rewritten by the
  // handler appears without another copy. The box is not enabled, which keeps the player from
  // typing into it.
  EXPECT_EQ(box->buffer, page_->FindVariable("LV_01ED67_0"));
  EXPECT_EQ((std::vector<int>{box->x, box->y, box->max_length, box->centred}),
            (std::vector<int>{10, 20, 500, 0}));
  EXPECT_EQ(box->flags & ::engine::kEnabled, 0);
  EXPECT_STREQ(box->text, "TW|who");
  EXPECT_EQ(Widget<InputBox>(2)->centred, 1);
}

TEST_F(LabelTest, LabelsInDifferentBoxesShowTheirOwnTexts) {
  RegisterValueCell(0x1ED, &hp_);
  // Each label is the first element of its box. If that place alone made the name, both would
  // share one variable and show whichever text was written last.
  ParseInBox(
      "#label(%b[x:0,y:0,w:10,h:10],{},\"first %d\",1ED)"
      "#ebox[%c](x:0,y:0,x1:50,y1:50)"
      "#label(%c[x:0,y:0,w:10,h:10],{},\"second %d\",1ED)");
  Frame();
  ASSERT_EQ(page_->boxCount, 2);
  auto label_of = [&](int box) -> InputBox* {
    for (int i = 0; i < WidgetCount(box); ++i) {
      if (auto* input = dynamic_cast<InputBox*>(Box(box).dialogs->widgets[i])) return input;
    }
    return nullptr;
  };
  InputBox* first = label_of(0);
  InputBox* second = label_of(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->buffer, "first 42");
  EXPECT_STREQ(second->buffer, "second 42");
  EXPECT_EQ(Shown("LV_01ED67_0"), "first 42");
}

TEST_F(LabelTest, BrokenAddressesAndMissingCellsShowWhatWentWrong) {
  RegisterValueCell(0x1ED, &hp_);
  // The 1 in the message is the index of the broken address, counted from zero, as 1ED before it
  // is valid. Its text appears as written, so the "%n" in it must not be taken as a format.
  // Address 99 is well formed but has no cell.
  ParseInBox(
      "#label(%b[x:0,y:0,w:10,h:10],{},%d %d,1ED,Gx%n)"
      "#label(%b[x:0,y:0,w:10,h:10],{},%d,99)");
  Frame();
  EXPECT_EQ(Shown("LV_01ED67_0"), "InvHexValue1:Gx%n");
  EXPECT_EQ(Shown("LV_01ED67_1"), "exception!");
}

TEST_F(LabelTest, FormatsAndVariablesFromThePageAreKeptSafe) {
  RegisterValueCell(0x1ED, &hp_);
  page_->GetOrAddVariable("LV_01ED67_1", 8);  // an older variable with a small buffer
  // Only one address is given, so %s shows its number 42 and %5d, left without a value, shows 0 in
  // five columns. %n, %p and the overlong width stay as plain text.
  ParseInBox(
      "#label(%b[x:0,y:0,w:10,h:10],{},\"%s|%n|%p|%5d|%9999d|100%%\",1ED)"
      "#label(%b[x:0,y:0,w:10,h:10],{},\"HP %d of many\",1ED)");
  Frame();
  EXPECT_EQ(Shown("LV_01ED67_0"), "42|%n|%p|    0|%9999d|100%");
  // The label reuses the older variable and its 8 bytes: seven characters of "HP 42 of many" fit
  // before the terminator.
  EXPECT_EQ(Shown("LV_01ED67_1"), "HP 42 o");
}

}  // namespace
}  // namespace sxpbrowser
