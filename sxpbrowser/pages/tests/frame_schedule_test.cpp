// Which frame handlers a pass runs: only what can have changed, in the page's order.
#include "sxpbrowser/pages/frame_schedule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

using Runs = std::vector<int>;

class FrameScheduleTest : public ::testing::Test {
 protected:
  FrameScheduleTest() {
    std::memset(static_cast<void*>(&page_), 0, sizeof page_);
    page_.frameHandlers = handlers_;
    page_.frameHandlerCount = 4;
  }

  // Stand-ins for widgets: the schedule only compares their addresses.
  const SimpleDialog* Widget(int i) { return reinterpret_cast<const SimpleDialog*>(&slots_[i]); }

  // One pass with those widgets handed out; `during` runs as each handler would.
  Runs Pass(std::vector<const SimpleDialog*> handedOut = {},
            const std::function<void(int)>& during = nullptr) {
    Runs runs;
    schedule_.Begin(&page_, handedOut);
    for (int h = schedule_.Next(); h >= 0; h = schedule_.Next()) {
      runs.push_back(h);
      if (during) during(h);
    }
    return runs;
  }

  ZepPage page_;
  FrameHandler handlers_[4] = {};
  FrameSchedule schedule_;
  char slots_[8] = {};
  char values_[4][8] = {};
};

TEST_F(FrameScheduleTest, TiedHandlersRunWhenMadeAndThenOnlyWhileTheirWidgetIsHandedOut) {
  for (int h = 0; h < 4; ++h) schedule_.Added(h);
  for (int h = 0; h < 3; ++h) schedule_.Tie(h, Widget(h), nullptr);
  EXPECT_EQ(Pass(), (Runs{0, 1, 2, 3}));  // every new handler once
  EXPECT_EQ(Pass(), (Runs{3}));           // then only the one tied to nothing
  EXPECT_EQ(Pass({Widget(2), Widget(0)}), (Runs{0, 2, 3}));
  EXPECT_EQ(Pass({Widget(7)}), (Runs{3}));
  EXPECT_EQ(schedule_.Pass(), 4u);
}

TEST_F(FrameScheduleTest, AWrittenVariableRunsItsWatchersInTheOrderOfThePage) {
  for (int h = 0; h < 3; ++h) {
    schedule_.Added(h);
    schedule_.Tie(h, Widget(h), nullptr);
    schedule_.Watch(h, values_[0], false);
  }
  Pass();
  EXPECT_EQ(Pass(), Runs{});

  // Written between passes: all of them, in the next pass.
  schedule_.Written(values_[0]);
  EXPECT_EQ(Pass(), (Runs{0, 1, 2}));

  // Written by the middle one: the later one still sees it in this pass, the earlier one in the
  // next; the writer is not run again for its own write.
  const auto middle_writes = [&](int h) {
    if (h == 1) schedule_.Written(values_[0]);
  };
  EXPECT_EQ(Pass({Widget(1)}, middle_writes), (Runs{1, 2}));
  EXPECT_EQ(Pass(), (Runs{0}));
  EXPECT_EQ(Pass(), Runs{});

  // A variable someone outside holds is written whenever they like: its watchers run each pass.
  schedule_.Expose(values_[0]);
  EXPECT_EQ(Pass(), (Runs{0, 1, 2}));
  EXPECT_EQ(Pass(), (Runs{0, 1, 2}));
}

TEST_F(FrameScheduleTest, AnEditFieldHandedOutCountsAsAWriteAndMarksSpreadInTheSamePass) {
  schedule_.Added(0);
  schedule_.Tie(0, Widget(0), nullptr);
  schedule_.Watch(0, values_[1], true);
  schedule_.TieEdit(Widget(5), values_[1]);
  // Handler 1's widget, handed out, may have changed handler 2's.
  static FrameSchedule* spreading;
  static const SimpleDialog* other;
  spreading = &schedule_;
  other = Widget(2);
  schedule_.Added(1);
  schedule_.Tie(1, Widget(1), [](ZepPage*, void*) { spreading->MarkDue(other); });
  schedule_.Added(2);
  schedule_.Tie(2, Widget(2), nullptr);
  Pass();

  EXPECT_EQ(Pass({Widget(5)}), (Runs{0}));
  EXPECT_EQ(Pass({Widget(1)}), (Runs{1, 2}));
  EXPECT_EQ(schedule_.RefresherOf(values_[1]), 0);
  EXPECT_EQ(schedule_.RefresherOf(values_[2]), -1);

  // A new layout forgets the handlers.
  schedule_.DropHandlers();
  EXPECT_EQ(Pass({Widget(5), Widget(1)}), Runs{});
  EXPECT_EQ(schedule_.RefresherOf(values_[1]), -1);
}

}  // namespace
}  // namespace sxpbrowser
