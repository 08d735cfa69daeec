// The frame handlers of elements far below the screen of a tall scrolling page, run by the
// library's frame loop: what the page observes of them (variables, change commands, what a
// picture shows once scrolled to) is what it was when every handler ran every frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/engine.h"
#include "host/heap.h"
#include "outside/engine_host/engine_host.h"
#include "outside/engine_host/gp_format.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/elements/value_cells.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/browser_fixture.h"

namespace sxpbrowser {
namespace {

using testing::BrowserTest;
using Texts = std::vector<std::string>;

constexpr int kFar = 200000;  // a place far below the screen

class FrameHandlersTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    RecordedNeighbourCalls().commands.clear();
    const std::vector<engine_host::gp::Frame> frames(40, {4, 4, std::vector<std::uint16_t>(16)});
    for (const char* name : {"Internet/pix/i_bor0.gp", "Interface/_Slider.gp", "anim.gp"}) {
      platform::testing::WriteBytes(folder_.path() / name, engine_host::gp::Encode(frames));
    }
    BuildElementRegistry();
    browser_.SetRect(0, 0, RealLx - 1, RealLy - 1);
    page_ = browser_.CreatePage("TW|open", "21");
  }

  // A scrolling box with `lines` and a text at kFar + 1000 that makes the page tall; loaded
  // and parsed by two polls.
  void Show(const std::string& lines) {
    std::string text = "#def_scroll(Interface\\_Slider,5,2)#sbox[%b](x:0,y:0,w:100%,h:100%)\n" +
                       lines + "#txt(%b[x:0,y:" + std::to_string(kFar + 1000) +
                       ",w:100,h:19],{},\"end\",x)\n";
    LoadAndParse(page_, text);
    ASSERT_EQ(page_->state & kPageParsed, kPageParsed);
    box_ = page_->boxes[0];
    ASSERT_NE(box_->scrollBar, nullptr);
  }

  void Frame() {
    ProcessSXP(2, nullptr);
    engine_host::EndFrame();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  void ClickOn(const SimpleDialog* widget) {
    engine_host::InjectClick(widget->x + 2, widget->y + 2);
    Frame();
  }
  template <class W>
  W* Content(int index) {
    return dynamic_cast<W*>(box_->dialogs->widgets[box_->firstScrolled + index]);
  }
  std::string Variable(const char* name) {
    const char* value = page_->FindVariable(name);
    return value != nullptr ? value : "<none>";
  }
  // The change commands sent since the last call, by the word after "changed ".
  Texts Sent() {
    Texts sent;
    for (const std::string& request : testing::Server("TW").requests) {
      const std::size_t at = request.find("changed ");
      if (at != std::string::npos)
        sent.push_back(request.substr(at + 8, request.find('&') - at - 8));
    }
    testing::Server("TW").requests.clear();
    return sent;
  }
  // The name of the page's label variable.
  std::string LabelVariable() {
    for (int i = 0; i < page_->variableCount; ++i) {
      if (std::strncmp(page_->variables[i].name, "LV_01ED67_", 10) == 0) {
        return page_->variables[i].name;
      }
    }
    return "<none>";
  }
  static std::string At(int y) { return "%b[x:10,y:" + std::to_string(y) + ",w:100,h:19]"; }

  Browser& browser_ = g_Browsers[2];
  ZepPage* page_ = nullptr;
  PageBox* box_ = nullptr;
};

TEST_F(FrameHandlersTest, CheckBoxesOnAndOffTheScreenKeepTheirVariablesAndSendEachChangeOnce) {
  Show("#chk(" + At(10) + ",{%near}{TW|changed near},\"near\",no,yes,0)\n" + "#chk(" + At(kFar) +
       ",{%far}{TW|changed far},\"far\",no,yes,1)\n");
  auto* near = Content<CheckBox>(0);
  ASSERT_NE(near, nullptr);
  Frames(3);
  // Each publishes its initial value once, the one far off the screen too.
  EXPECT_EQ(Variable("%near"), "no");
  EXPECT_EQ(Variable("%far"), "yes");
  EXPECT_EQ(Sent().size(), 2u);

  // A click on the one the screen shows: its variable and one command, in the next frame.
  ClickOn(near);
  Frames(3);
  EXPECT_EQ(Variable("%near"), "yes");
  EXPECT_EQ(Sent().size(), 1u);

  // A command, or the game, writes the variables of both: each box puts its own value back and
  // sends its command once, wherever it is.
  for (const char* writer : {"command", "game"}) {
    if (std::strcmp(writer, "command") == 0) {
      RouteRequest(&browser_, "TW|LW_gvar&%far&maybe&%near&maybe", false);
      Router().ProcessAnswers();
    } else {
      SXP_SetVar(2, "%far", "perhaps");
      SXP_SetVar(2, "%near", "perhaps");
    }
    Frames(3);
    EXPECT_EQ(Variable("%far"), "yes") << writer;
    EXPECT_EQ(Variable("%near"), "yes") << writer;
    EXPECT_EQ(Sent(), (Texts{"near", "far"})) << writer;
  }
}

TEST_F(FrameHandlersTest, ARadioClickClearsItsGroupOffTheScreenInTheSameFrame) {
  // The far button comes first in the page, so its handler runs first, as before.
  Show("#rad(" + At(kFar) + ",{%far}{TW|changed far},\"far\",7,off,on,1)\n" + "#rad(" + At(10) +
       ",{%near}{TW|changed near},\"near\",7,off,on,0)\n");
  auto* far = Content<CheckBox>(0);
  auto* near = Content<CheckBox>(1);
  ASSERT_TRUE(far && near);
  Frames(3);
  EXPECT_EQ(Variable("%far"), "on");
  EXPECT_EQ(Variable("%near"), "off");
  Sent();

  ClickOn(near);
  EXPECT_EQ(far->state, 0);
  Frame();
  EXPECT_EQ(Variable("%far"), "off");
  EXPECT_EQ(Variable("%near"), "on");
  EXPECT_EQ(Sent(), (Texts{"far", "near"}));
  Frames(3);
  EXPECT_TRUE(Sent().empty());
}

// Each kind far off the screen: a variable a command wrote is set right again, as every frame
// did before; a label's text is fresh whenever the page hands it out by name.
TEST_F(FrameHandlersTest, HandlerKindsOffTheScreenStillKeepWhatThePageSees) {
  std::int32_t cell = 5;
  RegisterValueCell(0x4000, &cell);
  const struct {
    const char* line;
    const char* variable;
    const char* wanted;
  } kinds[] = {
      {"#chk(%s,{%v}{TW|changed v},\"c\",no,yes,1)", "%v", "yes"},
      {"#rad(%s,{%v}{TW|changed v},\"r\",3,no,yes,1)", "%v", "yes"},
      {"#sort(%s,{%v},\"s\",1,up,down,none,2)", "%v", "none"},
      {"#label(%s,{},\"cell %d\",4000)", "", "cell 5"},
  };
  for (const auto& kind : kinds) {
    std::string line = kind.line;
    line.replace(line.find("%s"), 2, At(kFar));
    Show(line + "\n");
    const std::string name = kind.variable[0] != '\0' ? kind.variable : LabelVariable();
    Frames(2);
    EXPECT_EQ(Variable(name.c_str()), kind.wanted) << kind.line;
    RouteRequest(&browser_, ("TW|LW_gvar&" + name + "&other").c_str(), false);
    Frames(2);
    EXPECT_EQ(Variable(name.c_str()), kind.wanted) << kind.line;
    page_->Clear();
    page_->browser = &browser_;
  }
  cell = 6;
  Show("#label(" + At(kFar) + ",{},\"cell %d\",4000)\n");
  Frames(2);
  cell = 7;
  Frames(2);
  EXPECT_EQ(Variable(LabelVariable().c_str()), "cell 7");
  UnregisterValueCell(0x4000);
}

TEST_F(FrameHandlersTest, APictureOffTheScreenShowsWhatItWouldHaveWhenScrolledTo) {
  // Frames 2 to 5 in steps, one a frame; two pictures, one on the screen and one far below.
  Show("#pix(" + At(10) + ",{},anim,0,0,2,5)\n#pix(" + At(kFar) + ",{},anim,0,0,2,5)\n");
  auto* near = Content<GP_Button>(0);
  auto* far = Content<GP_Button>(1);
  ASSERT_TRUE(near && far);
  Frames(7);
  box_->scrollBar->position = kFar;
  Frame();
  EXPECT_EQ(far->frame, near->frame);
  EXPECT_EQ(near->frame, 2 + 8 % 3);
}

}  // namespace
}  // namespace sxpbrowser
