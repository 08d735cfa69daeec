// A page of one text element holding megabytes of words, parsed and shown by the library's
// frame loop on the engine host stand-in: every word reaches a widget, and the screen shows
// the paragraph's start, or its end once scrolled there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine.h"
#include "outside/engine_host/gp_format.h"
#include "platform/testing.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/box_view.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/browser_fixture.h"

namespace sxpbrowser {
namespace {

class BigTextTest : public testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // The scrolling box's border and bar pictures.
    const std::vector<engine_host::gp::Frame> frames(12, {1, 1, {0}});
    platform::testing::WriteBytes(folder_.path() / "Internet" / "pix" / "i_bor0.gp",
                                  engine_host::gp::Encode(frames));
    platform::testing::WriteBytes(folder_.path() / "Interface" / "_Slider.gp",
                                  engine_host::gp::Encode(frames));
    BuildElementRegistry();
    browser_.SetRect(0, 0, RealLx - 1, RealLy - 1);
    page_ = browser_.CreatePage("TW|open", "22");
  }

  // Shows a page whose scrolling box holds one text element of `paragraph`.
  void Show(const std::string& paragraph) {
    LoadAndParse(page_,
                 "#def_scroll(Interface\\_Slider,5,2)#sbox[%b](x:0,y:0,w:100%,h:100%)\n"
                 "#txt(%b[x:0,y:0,w:100%,h:100%],{},\"" +
                     paragraph + "\",x)\n");
    ASSERT_EQ(page_->state & kPageParsed, kPageParsed);
    ASSERT_EQ(page_->boxCount, 1);
    box_ = page_->boxes[0];
    ASSERT_NE(box_->scrollBar, nullptr);
  }

  // The texts of the box's text buttons from `sets`'s widgets, a line's runs joined as they
  // are and lines joined by the space that wrapping took away.
  static std::string Joined(ParentFrame& set) {
    std::string joined;
    const TextButton* last = nullptr;
    for (int i = 0; i < set.widgets.NValues; ++i) {
      const auto* button = dynamic_cast<const TextButton*>(set.widgets[i]);
      if (button == nullptr) continue;
      if (last != nullptr && last->y != button->y) joined += ' ';
      joined += button->message;
      last = button;
    }
    return joined;
  }

  // The shown text buttons of the last frame, by their place on the screen.
  std::vector<const TextButton*> OnScreen() const {
    std::vector<const TextButton*> shown;
    ParentFrame* set = box_->view->Shown();
    for (int i = 0; i < set->widgets.NValues; ++i) {
      const auto* button = dynamic_cast<const TextButton*>(set->widgets[i]);
      if (button != nullptr && button->y1 >= 0 && button->y < RealLy) shown.push_back(button);
    }
    return shown;
  }

  Browser& browser_ = g_Browsers[3];
  ZepPage* page_ = nullptr;
  PageBox* box_ = nullptr;
};

// Words of varied length, numbered so that no two stretches of the text look alike.
std::string Words(std::size_t bytes) {
  static const char* const kWords[] = {"a", "bb", "ccc", "dddd", "eeeeeeeeeeeeeeeee"};
  std::string text = "FIRSTWORD";
  for (unsigned i = 0; text.size() < bytes; ++i) {
    text += ' ';
    text += kWords[i % 5];
    text += std::to_string(i);
  }
  return text + " LASTWORD";
}

TEST_F(BigTextTest, EveryWordReachesTheWidgetsAndTheScreenShowsTheStartThenTheEnd) {
  const std::string paragraph = Words(8u << 20);
  Show(paragraph);
  EXPECT_EQ(Joined(*box_->dialogs), paragraph);

  ProcessSXP(3, nullptr);
  std::vector<const TextButton*> shown = OnScreen();
  ASSERT_GT(shown.size(), 10u);
  EXPECT_EQ(std::string(shown.front()->message).rfind("FIRSTWORD a0 bb1 ccc2", 0), 0u)
      << shown.front()->message;
  EXPECT_EQ(shown.front()->y, box_->dialogs->widgets[box_->firstScrolled]->y);
  // The screen shows consecutive lines of the paragraph, and far fewer widgets than it holds.
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i]->y, shown[i - 1]->y);
  EXPECT_LT(box_->view->Shown()->widgets.NValues, 200);

  // Scrolled to the end: the last line is on the screen, ending in the last word.
  ASSERT_GT(box_->scrollBar->max_value, 1000000);
  box_->scrollBar->position = box_->scrollBar->max_value;
  ProcessSXP(3, nullptr);
  shown = OnScreen();
  ASSERT_FALSE(shown.empty());
  const std::string last = shown.back()->message;
  ASSERT_GE(last.size(), 8u);
  EXPECT_EQ(last.substr(last.size() - 8), "LASTWORD");
  EXPECT_LT(shown.back()->y1, RealLy);
  EXPECT_EQ(paragraph.rfind(last), paragraph.size() - last.size());
}

}  // namespace
}  // namespace sxpbrowser
