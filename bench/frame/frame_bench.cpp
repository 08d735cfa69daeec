// One frame, at two sizes raced in the same run; what is not visible or not changing must cost
// almost nothing, so each ratio compares a large case with a small one.
//   check boxes, ~100,000 vs one screen    ProcessSXP of a page of check boxes in a scrolling
//                                          box against a page of only the check boxes one
//                                          screen shows                       goal <= 2
//   stacked texts, 5,000 vs 500            the engine host stand-in drawing a dialog set of
//                                          texts 20 px apart, ~38 on the screen    goal <= 2
//   page widgets per frame, 5,000 vs 500   a page of texts in one box, drawn, per widget;
//                                          every widget is on the screen: the ratio shows the
//                                          cost per widget staying flat
//   page frame, 4 MiB of small texts vs    ProcessSXP of a page of ~93,000 texts in a
//   the texts of one screen                scrolling box against a page of only the texts
//                                          that one screen shows              goal <= 2
//   page frame, 20,000 boxes vs the 500    ProcessSXP of a page of 20,000 boxes of one text
//   boxes of one screen                    each, 500 of them on the screen, against a page
//                                          of only those 500                  goal <= 2
//   one text element, 16 MiB vs 1 MiB,     a page of one text element in a scrolling box,
//   per byte, first frame                  parsed and shown once, per byte of its text: the
//                                          layout stays linear         goal <= 1.5
//   one text element, 16 MiB vs 1 MiB,     ProcessSXP of the same pages once shown: a frame
//   later frames                           costs what the screen shows    goal <= 2
//   table frame, 100,000 rows vs the rows  ProcessSXP of a page whose table element shows a
//   of one screen                          sorted, filtered table of 100,000 rows (the most a
//                                          table takes) against the same page over only the
//                                          rows one screen shows;
//                                          nothing changes between frames     goal <= 2
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/page/page.h"
#include "bench/race/race.h"
#include "host/engine.h"
#include "host/heap.h"
#include "outside/engine_host/engine_host.h"
#include "outside/engine_host/gp_format.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/control_commands.h"
#include "sxpbrowser/elements/element_dbtbl.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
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
    bench::Report(state, "page widgets per frame, 5,000 vs 500, per widget", result, bench::kNoGoal,
                  1e9, "ns/widget");
  }
}
BENCHMARK(BM_PageWidgets)->Iterations(1)->Unit(benchmark::kMillisecond);

// A page of browser `number` (one of the library's eight), parsed from `text` and shown by the
// library's own frame loop, ProcessSXP.
struct ShownPage {
  ShownPage(int number, const std::string& text, bool scrolls = true) : number(number) {
    Browser& browser = g_Browsers[number];
    browser.number = number;
    browser.SetRect(0, 0, RealLx - 1, RealLy - 1);
    ZepPage* page = browser.CreatePage("TW|open", std::to_string(number).c_str());
    page->sourceCapacity = static_cast<int>(text.size()) + 1;
    page->source = static_cast<char*>(_ExMalloc(page->sourceCapacity));
    std::memcpy(page->source, text.c_str(), text.size() + 1);
    if (page->Parse() != -1) std::fprintf(stderr, "the page did not parse\n");
    if (scrolls && (page->boxCount != 1 || page->boxes[0]->scrollBar == nullptr)) {
      std::fprintf(stderr, "the page's box does not scroll\n");
    }
    page->state = kPageLoaded | kPageParsed;
  }
  ~ShownPage() { CloseSXP(number); }
  const int number;
};

// What a frame of a shown page needs: a fresh screen, a game folder holding the pictures of a
// scrolling box (its border and scroll bar) and the table element's, and the element registry.
struct ShowingFolder {
  ShowingFolder() : cwd(dir.path()) {
    const std::vector<engine_host::gp::Frame> frames(12, {1, 1, {0}});
    for (const char* picture :
         {"Internet/pix/i_bor0.gp", "Internet/pix/int_elem.gp", "Interface/_Slider.gp"}) {
      platform::testing::WriteBytes(dir / picture, engine_host::gp::Encode(frames));
    }
  }
  int screen = (engine_host::ResetScreen(), 0);
  platform::testing::TempDir dir;
  sxpbrowser::testing::ScopedGameFolder cwd;
  bench::OnePage registry;
};

// Races frames of browser `large` against frames of browser `small`, and reports them as `row`.
void RaceFrames(benchmark::State& state, int large, int small, const std::string& row) {
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(kPairs, {[&] { return Frames(5, [&] { ProcessSXP(large, nullptr); }); }, 5},
                    {[&] { return Frames(5, [&] { ProcessSXP(small, nullptr); }); }, 5});
    bench::Report(state, row, result, 2, 1e3, "ms/frame");
  }
}

// `count` small texts in a box as high as the screen, 50 to a row 20 px apart, row under row:
// the first 1,900 fill the screen, the rest lie below it.
std::string SmallTexts(int count) {
  std::string text = "#def_scroll(Interface\\_Slider,5,2)#sbox[%b](x:0,y:0,w:100%,h:100%)\n";
  for (int i = 0; i < count; ++i) {
    text += "#txt(%b[x:" + std::to_string(i % 50 * 20) + ",y:" + std::to_string(i / 50 * 20) +
            ",w:20,h:20],{},\"t\",x)\n";
  }
  return text;
}

void BM_PageFrameVisiblePart(benchmark::State& state) {
  ShowingFolder folder;
  int large_count = 0;
  while (SmallTexts(large_count).size() < 4u << 20) large_count += 1000;
  ShownPage large(1, SmallTexts(large_count));
  ShownPage small(2, SmallTexts(50 * RealLy / 20));
  RaceFrames(state, 1, 2, "page frame, 4 MiB of small texts vs the texts of one screen");
}
BENCHMARK(BM_PageFrameVisiblePart)->Iterations(1)->Unit(benchmark::kMillisecond);

// `count` check boxes, each bound to a variable with a change command, 25 to a row 40 px apart,
// row under row in a box as high as the screen.
std::string CheckBoxes(int count) {
  std::string text = "#def_scroll(Interface\\_Slider,5,2)#sbox[%b](x:0,y:0,w:100%,h:100%)\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "#chk(%b[x:" + std::to_string(i % 25 * 40) + ",y:" + std::to_string(i / 25 * 20) +
            ",w:40,h:20],{%v" + n + "}{TW|changed&" + n + "},\"\",off,on,0)\n";
  }
  return text;
}

void BM_CheckBoxesVisiblePart(benchmark::State& state) {
  ShowingFolder folder;
  ShownPage large(3, CheckBoxes(100000));
  ShownPage small(4, CheckBoxes(25 * RealLy / 20));
  for (int i = 0; i < 3; ++i) {  // every handler publishes its first value once
    ProcessSXP(3, nullptr);
    ProcessSXP(4, nullptr);
  }
  RaceFrames(state, 3, 4, "page frame, ~100,000 check boxes vs the check boxes of one screen");
}
BENCHMARK(BM_CheckBoxesVisiblePart)->Iterations(1)->Unit(benchmark::kMillisecond);

// `count` boxes of one text each, 20 px apart, 50 to a row: the first 500 on the screen, the
// others in rows far below it.
std::string Boxes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int y = i < 500 ? i / 50 * 20 : 2000 + (i - 500) / 50 * 20;
    const std::string name = "%b" + std::to_string(i);
    text += "#ebox[" + name + "](x:" + std::to_string(i % 50 * 20) + ",y:" + std::to_string(y) +
            ",w:20,h:20)#txt(" + name + "[x:0,y:0,w:20,h:19],{},t,x)\n";
  }
  return text;
}

void BM_BoxesVisiblePart(benchmark::State& state) {
  ShowingFolder folder;
  ShownPage large(7, Boxes(20000), false);
  ShownPage small(0, Boxes(500), false);
  RaceFrames(state, 7, 0, "page frame, 20,000 boxes vs the 500 boxes of one screen");
}
BENCHMARK(BM_BoxesVisiblePart)->Iterations(1)->Unit(benchmark::kMillisecond);

// A page of one text element in a scrolling box: `bytes` of words, as one paragraph.
std::string OneText(std::size_t bytes) {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  std::string text =
      "#def_scroll(Interface\\_Slider,5,2)#sbox[%b](x:0,y:0,w:100%,h:100%)\n"
      "#txt(%b[x:0,y:0,w:100%,h:100%],{},\"";
  for (unsigned i = 0; text.size() < bytes; i = i * 1103515245u + 12345u) {
    text += kWords[(i >> 16) % 6];
    text += ' ';
  }
  text += "\",x)\n";
  return text;
}

void BM_OneTextFirstFrame(benchmark::State& state) {
  ShowingFolder folder;
  const std::string large = OneText(16u << 20), small = OneText(1u << 20);
  // The page is made, parsed and shown once per measurement; closing it is not timed.
  auto first_frame = [](int number, const std::string& text) {
    std::unique_ptr<ShownPage> page;
    const double seconds = bench::Seconds([&] {
      page = std::make_unique<ShownPage>(number, text);
      ProcessSXP(number, nullptr);
    });
    page.reset();
    return seconds;
  };
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(5, {[&] { return first_frame(1, large); }, static_cast<double>(large.size())},
                    {[&] { return first_frame(2, small); }, static_cast<double>(small.size())});
    bench::Report(state, "one text element, 16 MiB vs 1 MiB, per byte, first frame", result, 1.5,
                  1e9, "ns/byte");
  }
}
BENCHMARK(BM_OneTextFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneTextLaterFrames(benchmark::State& state) {
  ShowingFolder folder;
  ShownPage large(3, OneText(16u << 20));
  ShownPage small(4, OneText(1u << 20));
  ProcessSXP(3, nullptr);
  ProcessSXP(4, nullptr);
  RaceFrames(state, 3, 4, "one text element, 16 MiB vs 1 MiB, later frames");
}
BENCHMARK(BM_OneTextLaterFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// A table element filling the screen: rows sorted ascending by name, a drop-down filter on
// the score with its first line (no filter) chosen, the selected row copied into variables.
constexpr char kTablePage[] =
    "#def_scroll(Interface\\_Slider,5,2)#sbox[%b](x:0,y:0,w:100%,h:100%)\n"
    "#DBTBL(%b[x:0,y:0,w:100%,h:100%],{players}{x},3600000,TBL_SF,2,1,"
    "50,Name,STR,STR,STR,%name,50,Score,INT,\"INT:All|<100|>100\",INT,%score)\n";

// `count` rows as the server's LW_tbl answer brings them to browser `number`, in no order.
void AnswerRows(int number, int count) {
  std::vector<std::string> texts{"players", std::to_string(count)};
  for (int i = 0; i < count; ++i) {
    texts.push_back("player " + std::to_string(i * 7919 % count));
    texts.push_back(std::to_string(i % 1000));
  }
  texts.push_back(std::to_string(number));
  std::vector<char*> args;
  std::vector<int> lens;
  for (std::string& text : texts) {
    args.push_back(text.data());
    lens.push_back(static_cast<int>(text.size()));
  }
  LwTbl(static_cast<int>(args.size()), args.data(), lens.data());
}

void BM_TableVisiblePart(benchmark::State& state) {
  ShowingFolder folder;
  ShownPage large(5, kTablePage);
  ShownPage small(6, kTablePage);
  const ZepPage* page = g_Browsers[6].CurrentPage();
  if (page->frameHandlerCount != 1) std::fprintf(stderr, "the page has no table element\n");
  const auto* element = static_cast<const DbTableElement*>(page->frameHandlers[0].data);
  AnswerRows(5, kMaxTableRows);
  if (g_Browsers[5].tables[0]->rows != kMaxTableRows) std::fprintf(stderr, "rows refused\n");
  AnswerRows(6, element->list->visible_lines);
  for (int i = 0; i < 3; ++i) {  // the first frames sort, filter and ask for the table
    ProcessSXP(5, nullptr);
    ProcessSXP(6, nullptr);
  }
  RaceFrames(state, 5, 6, "table frame, 100,000 rows vs the rows of one screen");
}
BENCHMARK(BM_TableVisiblePart)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
