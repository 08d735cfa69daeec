// An answer of tagged LW_show commands on a 1 MiB page: 2,000 of them raced against 200 on the
// same page, per command, in alternating pairs of the same run. Each command replaces one part
// of the source; the page is rebuilt and its source copy written once for the whole answer, so
// the cost per command falls as the answer grows. Rebuilding per command would keep it flat at a
// whole parse of the page each.
//   2,000 tagged LW_show vs 200 on a 1 MiB page, per command   goal <= 1.5
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/race/race.h"
#include "messaging/command_list.h"
#include "platform/testing.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace {

using namespace sxpbrowser;

constexpr int kPairs = 11;
constexpr std::size_t kPageBytes = 1 << 20;
constexpr int kParts = 20;  // the page's tagged parts, which the commands update in turn

// Page "25" of browser 2: kParts tagged parts, then small texts in a scrolling box up to 1 MiB.
std::string PageText() {
  std::string text = "#sbox[%b](x:0,y:0,w:100%,h:100%)\n";
  for (int part = 0; part < kParts; ++part) {
    const std::string marker = "<p" + std::to_string(part) + ">";
    text += marker + "#txt(%b[x:0,y:" + std::to_string(part * 20) + ",w:200,h:20],{},\"0\",x)" +
            marker + "\n";
  }
  for (int i = 0; text.size() < kPageBytes; ++i) {
    text += "#txt(%b[x:" + std::to_string(i % 50 * 20) + ",y:" + std::to_string(400 + i / 50 * 20) +
            ",w:20,h:20],{},\"t" + std::to_string(i) + "\",x)\n";
  }
  return text;
}

// An answer of `count` tagged LW_show commands for page "25", each giving one part a new text.
void FillTaggedAnswer(messaging::CommandList& answer, int count) {
  for (int i = 0; i < count; ++i) {
    const int part = i % kParts;
    const std::string marker = "<p" + std::to_string(part) + ">";
    const std::string text = marker + "#txt(%b[x:0,y:" + std::to_string(part * 20) +
                             ",w:200,h:20],{},\"" + std::to_string(i) + "\",x)" + marker;
    answer.AddCommand("LW_show");
    answer.AddArgument(text.data(), static_cast<int>(text.size()));
    answer.AddArgument("25", 2);
  }
}

// Seconds of running `answer` on a freshly parsed page.
double AnswerSeconds(const std::string& page_text, messaging::CommandList& answer) {
  CloseAllBrowsers();
  Browser* browser = BrowserByNumber(2);
  ZepPage* page = browser->CreatePage("TW|open&a.zep", "25");
  browser->current = browser->pageCount - 1;
  messaging::CommandList whole;
  whole.AddCommand("LW_show");
  whole.AddArgument(page_text.data(), static_cast<int>(page_text.size()));
  whole.AddArgument("25", 2);
  ProcessAnswerCommands(whole);
  page->Rebuild();
  const double seconds = bench::Seconds([&] { ProcessAnswerCommands(answer); });
  if (!(page->state & kPageParsed)) std::abort();
  return seconds;
}

void BM_TaggedShowsPerCommand(benchmark::State& state) {
  platform::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Internet" / "Cash");
  sxpbrowser::testing::ScopedGameFolder folder(dir.path());
  const std::string page_text = PageText();
  messaging::CommandList large;
  messaging::CommandList small;
  FillTaggedAnswer(large, 2000);
  FillTaggedAnswer(small, 200);
  for (auto _ : state) {
    const bench::RaceResult result =
        bench::Race(kPairs, {[&] { return AnswerSeconds(page_text, large); }, 2000},
                    {[&] { return AnswerSeconds(page_text, small); }, 200});
    bench::Report(state, "2,000 tagged LW_show vs 200 on a 1 MiB page, per command", result, 1.5,
                  1e3, "ms");
  }
  CloseAllBrowsers();
}
BENCHMARK(BM_TaggedShowsPerCommand)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
