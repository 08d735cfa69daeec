// Commands that take lists, each raced against the same command with a tenth of the list on a
// tenth of the page or cache, per listed item, in alternating pairs of the same run. Matching
// every listed name against every element (or every source against every earlier one) would
// show as a ratio near 10; an index by name (a set of file identities) keeps it near 1. The
// third row lists the names one per command: commands that walked the page each would show 10.
//   LW_vis of 60,000 names on 20,000 elements vs 6,000 on 2,000, per name      goal <= 1.5
//   LW_compose of 6,000 sources vs 600, per source                           goal <= 1.5
//   LW_cfile of 6,000 files vs 600, per file                                 goal <= 1.5
//   6,000 one-name LW_vis on 20,000 elements vs 600 on 2,000, per command      goal <= 1.5
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/race/race.h"
#include "messaging/command_list.h"
#include "platform/testing.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace {

using namespace sxpbrowser;
namespace fs = std::filesystem;

constexpr int kPairs = 11;

// Page "<browser>5" of `elements` named text elements in one box, parsed.
ZepPage* OpenElementPage(int browser_number, int elements) {
  std::string text = "#ebox[%b](x:0,y:0,x1:1023,y1:767)\n";
  for (int i = 0; i < elements; ++i) {
    text += "#txt[%e" + std::to_string(i) + "](%b[x:" + std::to_string(i % 50 * 20) +
            ",y:" + std::to_string(i / 50 * 20) + ",w:20,h:20],{},\"t\")\n";
  }
  Browser* browser = BrowserByNumber(browser_number);
  const std::string gid = std::to_string(browser_number) + "5";
  ZepPage* page = browser->CreatePage("TW|open&a.zep", gid.c_str());
  browser->current = browser->pageCount - 1;
  messaging::CommandList whole;
  whole.AddCommand("LW_show");
  whole.AddArgument(text.data(), static_cast<int>(text.size()));
  whole.AddArgument(gid.data(), static_cast<int>(gid.size()));
  ProcessAnswerCommands(whole);
  page->Rebuild();
  int placed = 0;
  for (int b = 0; b < page->boxCount; ++b) placed += page->boxes[b]->placedCount;
  if (placed != elements) std::abort();
  return page;
}

// LW_vis 0 with `names` names that no element of the page "<browser>5" has.
void FillVisAnswer(messaging::CommandList& answer, int browser_number, int names) {
  answer.AddCommand("LW_vis");
  answer.AddArgument("0", 1);
  for (int i = 0; i < names; ++i) {
    const std::string name = "%absent" + std::to_string(i);
    answer.AddArgument(name.data(), static_cast<int>(name.size()));
  }
  const std::string gid = std::to_string(browser_number) + "5";
  answer.AddArgument(gid.data(), static_cast<int>(gid.size()));
}

void BM_VisNamesOnElements(benchmark::State& state) {
  CloseAllBrowsers();
  BuildElementRegistry();
  OpenElementPage(2, 20000);
  OpenElementPage(3, 2000);
  messaging::CommandList large;
  messaging::CommandList small;
  FillVisAnswer(large, 2, 60000);
  FillVisAnswer(small, 3, 6000);
  for (auto _ : state) {
    const bench::RaceResult result = bench::Race(
        kPairs, {[&] { return bench::Seconds([&] { ProcessAnswerCommands(large); }); }, 60000},
        {[&] { return bench::Seconds([&] { ProcessAnswerCommands(small); }); }, 6000});
    bench::Report(state, "LW_vis of 60,000 names on 20,000 elements vs 6,000 on 2,000, per name",
                  result, 1.5, 1e9, "ns");
  }
  CloseAllBrowsers();
  FreeElementRegistry();
}
BENCHMARK(BM_VisNamesOnElements)->Iterations(1)->Unit(benchmark::kMillisecond);

// An answer of `commands` LW_vis commands, each naming one element of page "<browser>5".
void FillOneNameAnswers(messaging::CommandList& answer, int browser_number, int commands) {
  const std::string gid = std::to_string(browser_number) + "5";
  for (int i = 0; i < commands; ++i) {
    const std::string name = "%e" + std::to_string(i);
    answer.AddCommand("LW_vis");
    answer.AddArgument(i % 2 ? "1" : "0", 1);
    answer.AddArgument(name.data(), static_cast<int>(name.size()));
    answer.AddArgument(gid.data(), static_cast<int>(gid.size()));
  }
}

void BM_OneNameCommandsOnElements(benchmark::State& state) {
  CloseAllBrowsers();
  BuildElementRegistry();
  OpenElementPage(2, 20000);
  OpenElementPage(3, 2000);
  messaging::CommandList large;
  messaging::CommandList small;
  FillOneNameAnswers(large, 2, 6000);
  FillOneNameAnswers(small, 3, 600);
  for (auto _ : state) {
    const bench::RaceResult result = bench::Race(
        kPairs, {[&] { return bench::Seconds([&] { ProcessAnswerCommands(large); }); }, 6000},
        {[&] { return bench::Seconds([&] { ProcessAnswerCommands(small); }); }, 600});
    bench::Report(state, "6,000 one-name LW_vis on 20,000 elements vs 600 on 2,000, per command",
                  result, 1.5, 1e9, "ns");
  }
  CloseAllBrowsers();
  FreeElementRegistry();
}
BENCHMARK(BM_OneNameCommandsOnElements)->Iterations(1)->Unit(benchmark::kMillisecond);

// Seconds of one LW_compose of `sources` cache files of 100 bytes each, made before it.
double ComposeSeconds(const fs::path& cache, int sources) {
  messaging::CommandList answer;
  answer.AddCommand("LW_compose");
  answer.AddArgument("joined", 6);
  const std::string bytes(100, 'c');
  for (int i = 0; i < sources; ++i) {
    const std::string name = "src" + std::to_string(i);
    std::ofstream(cache / name, std::ios::binary) << bytes;
    answer.AddArgument(name.data(), static_cast<int>(name.size()));
  }
  answer.AddArgument("25", 2);
  const double seconds = bench::Seconds([&] { ProcessAnswerCommands(answer); });
  std::error_code error;
  if (fs::file_size(cache / "joined", error) != 100u * sources || fs::exists(cache / "src0"))
    std::abort();
  return seconds;
}

void BM_ComposeSources(benchmark::State& state) {
  platform::testing::TempDir dir;
  const fs::path cache = dir.path() / "Internet" / "Cash";
  fs::create_directories(cache);
  sxpbrowser::testing::ScopedGameFolder folder(dir.path());
  for (auto _ : state) {
    const bench::RaceResult result =
        bench::Race(kPairs, {[&] { return ComposeSeconds(cache, 6000); }, 6000},
                    {[&] { return ComposeSeconds(cache, 600); }, 600});
    bench::Report(state, "LW_compose of 6,000 sources vs 600, per source", result, 1.5, 1e6, "us");
  }
}
BENCHMARK(BM_ComposeSources)->Iterations(1)->Unit(benchmark::kMillisecond);

// An LW_cfile of `files` cache files of 100 bytes each, for the page "25".
void FillCfileAnswer(messaging::CommandList& answer, int files) {
  answer.AddCommand("LW_cfile");
  const std::string bytes(100, 'f');
  for (int i = 0; i < files; ++i) {
    const std::string name = "cf" + std::to_string(i);
    answer.AddArgument(bytes.data(), static_cast<int>(bytes.size()));
    answer.AddArgument(name.data(), static_cast<int>(name.size()) + 1);
  }
  answer.AddArgument("25", 2);
}

void BM_CfileFiles(benchmark::State& state) {
  platform::testing::TempDir dir;
  const fs::path cache = dir.path() / "Internet" / "Cash";
  fs::create_directories(cache);
  sxpbrowser::testing::ScopedGameFolder folder(dir.path());
  CloseAllBrowsers();
  BuildElementRegistry();
  OpenElementPage(2, 1);
  messaging::CommandList large;
  messaging::CommandList small;
  FillCfileAnswer(large, 6000);
  FillCfileAnswer(small, 600);
  for (auto _ : state) {
    const bench::RaceResult result = bench::Race(
        kPairs, {[&] { return bench::Seconds([&] { ProcessAnswerCommands(large); }); }, 6000},
        {[&] { return bench::Seconds([&] { ProcessAnswerCommands(small); }); }, 600});
    bench::Report(state, "LW_cfile of 6,000 files vs 600, per file", result, 1.5, 1e6, "us");
  }
  std::error_code error;
  if (fs::file_size(cache / "cf5999", error) != 100u) std::abort();
  CloseAllBrowsers();
  FreeElementRegistry();
}
BENCHMARK(BM_CfileFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
