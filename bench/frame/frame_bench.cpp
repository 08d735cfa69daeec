// One frame, at two sizes raced in the same run; what is not visible or not changing must cost
// almost nothing, so each ratio compares a large case with a small one.
//   check boxes per frame, 1,600 vs 100   the page's frame handlers (ZepPage::Process) per
//                                          check box                               goal <= 1.5
//   stacked texts, 5,000 vs 500            the engine host stand-in drawing a dialog set of
//                                          texts 20 px apart, ~38 on the screen    goal <= 2
//   page widgets per frame, 5,000 vs 500   a page of texts in one box, drawn, per widget;
//                                          every widget is on the screen: the ratio shows the
//                                          cost per widget staying flat
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/page/page.h"
#include "bench/race/race.h"
#include "host/engine.h"
#include "outside/engine_host/engine_host.h"
#include "platform/testing.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace {

using namespace sxpbrowser;

constexpr int kPairs = 21;

// A browser with one page, the current one, parsed from `source` in a temporary game folder.
struct PageOnScreen {
  explicit PageOnScreen(const std::string& text) : cwd(dir.path()) {
    pages[0] = on.page;
    on.browser.pages = pages;
    on.browser.pageCount = 1;
    on.browser.pageCapacity = 1;
    on.browser.current = 0;
    on.SetSource(text);
    if (page->Parse() != -1) std::fprintf(stderr, "the page did not parse\n");
    page->state = kPageLoaded | kPageParsed;
  }
  platform::testing::TempDir dir;
  sxpbrowser::testing::ScopedGameFolder cwd;
  bench::OnePage on;  // after the folder: the page ends while the folder is still there
  ZepPage* const page = on.page;
  ZepPage* pages[1];
};

std::string CheckBoxes(int count) {
  std::string text = "#ebox[%b](x:0,y:0,w:100%,h:100%)\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "#chk(%b[x:10,y:" + std::to_string(i % 700) + "],{%v" + n + "},\"box " + n +
            "\",off,on,0)\n";
  }
  return text;
}

std::string Texts(int count) {
  std::string text = "#ebox[%b](x:0,y:0,w:100%,h:100%)\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "#txt(%b[x:" + std::to_string(i % 50 * 20) + ",y:" + std::to_string(i / 50 % 38 * 20) +
            ",w:20,h:20],{},\"t" + n + "\",x)\n";
  }
  return text;
}

double Frames(int frames, const std::function<void()>& frame) {
  return bench::Seconds([&] {
    for (int i = 0; i < frames; ++i) frame();
  });
}

void BM_CheckBoxesPerFrame(benchmark::State& state) {
  PageOnScreen large(CheckBoxes(1600));
  PageOnScreen small(CheckBoxes(100));
  for (auto _ : state) {
    bench::RaceResult result = bench::Race(
        kPairs, {[&] { return Frames(20, [&] { large.page->Process(); }); }, 20 * 1600.0},
        {[&] { return Frames(320, [&] { small.page->Process(); }); }, 320 * 100.0});
    bench::Report(state, "check boxes per frame, 1,600 vs 100, per check box", result, 1.5, 1e9,
                  "ns/box");
  }
}
BENCHMARK(BM_CheckBoxesPerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Texts 20 px apart from the top of the screen down.
void StackTexts(DialogsSystem* set, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string text = "stacked text number " + std::to_string(i);
    set->addTextButton(nullptr, 10, i * 20, text.c_str(), &WhiteFont, &WhiteFont, &WhiteFont, 0);
  }
}

void BM_StackedTexts(benchmark::State& state) {
  engine_host::ResetScreen();
  DialogsSystem large, small;
  StackTexts(&large, 5000);
  StackTexts(&small, 500);
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(kPairs, {[&] { return Frames(10, [&] { large.ProcessDialogs(); }); }, 10},
                    {[&] { return Frames(10, [&] { small.ProcessDialogs(); }); }, 10});
    bench::Report(state, "stand-in frame, 5,000 stacked texts (~38 visible) vs 500", result, 2, 1e3,
                  "ms/frame");
  }
  large.CloseDialogs();
  small.CloseDialogs();
}
BENCHMARK(BM_StackedTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PageWidgets(benchmark::State& state) {
  engine_host::ResetScreen();
  PageOnScreen large(Texts(5000));
  PageOnScreen small(Texts(500));
  auto frame = [](PageOnScreen& on_screen) {
    on_screen.page->Process();
    for (int b = 0; b < on_screen.page->boxCount; ++b) {
      on_screen.page->boxes[b]->dialogs->ProcessDialogs();
    }
  };
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(kPairs, {[&] { return Frames(2, [&] { frame(large); }); }, 2 * 5000.0},
                    {[&] { return Frames(20, [&] { frame(small); }); }, 20 * 500.0});
    bench::Report(state, "page widgets per frame, 5,000 vs 500, per widget", result, 0, 1e9,
                  "ns/widget");
  }
}
BENCHMARK(BM_PageWidgets)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
