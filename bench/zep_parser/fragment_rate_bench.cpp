// Page load with a fragment token every 200 bytes: time per byte of a 1 MiB page raced against
// a 256 KiB page in alternating pairs of the same run. The fragment pass is linear when the
// ratio stays at or below 1.3, whether the tokens name a few fragments again and again or every
// token names a fragment of its own (a cache file read per token).
//   fragments every 200 bytes, 1 MiB vs 256 KiB, 100 fragments          goal <= 1.3
//   fragments every 200 bytes, 1 MiB vs 256 KiB, a fragment per token   goal <= 1.3
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/page/page.h"
#include "bench/race/race.h"
#include "platform/testing.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace {

using namespace sxpbrowser;

constexpr int kKiB = 1024;
constexpr int kTokenSpacing = 200;
constexpr int kPairs = 15;

// A page of `bytes` with a token every 200 bytes; the tokens cycle through `fragments` names.
std::string MakeFragmentPage(int bytes, int fragments) {
  std::string text;
  text.reserve(static_cast<std::size_t>(bytes) + kTokenSpacing);
  for (int i = 0; text.size() < static_cast<std::size_t>(bytes); ++i) {
    std::string token = "~f" + std::to_string(i % fragments) + "~";
    text += token;
    text += std::string(kTokenSpacing - token.size() - 1, 'x');
    text += '\n';
  }
  return text;
}

// Seconds for one page load: the polls until the fragments are filled in and the page loaded.
double LoadSeconds(benchmark::State& state, bench::OnePage& on, const std::string& text) {
  on.SetSource(text);
  on.page->state = 0;
  const double seconds = bench::Seconds([&] {
    for (int poll = 0; poll < 4 && !(on.page->state & kPageLoaded); ++poll) on.page->Process();
  });
  if (std::strchr(on.page->source, '~') != nullptr) state.SkipWithError("not filled in");
  return seconds;
}

// `fragments` 0: every token of the larger page names a fragment of its own.
void BM_FragmentPageLoadPerByte(benchmark::State& state) {
  const int fragments = static_cast<int>(state.range(0));
  const int large_bytes = 1024 * kKiB, small_bytes = 256 * kKiB;
  const int names = fragments > 0 ? fragments : large_bytes / kTokenSpacing + 1;
  platform::testing::TempDir dir;
  sxpbrowser::testing::ScopedGameFolder cwd(dir.path());
  for (int i = 0; i < names; ++i) {
    platform::testing::WriteBytes(dir / "Internet" / "Cash" / ("~f" + std::to_string(i) + "~.txt"),
                                  "fragment text " + std::to_string(i));
  }
  const std::string small = MakeFragmentPage(small_bytes, names);
  const std::string large = MakeFragmentPage(large_bytes, names);
  bench::OnePage page;
  for (auto _ : state) {
    bench::RaceResult result = bench::Race(
        kPairs,
        {[&] { return LoadSeconds(state, page, large); }, static_cast<double>(large.size())},
        {[&] { return LoadSeconds(state, page, small); }, static_cast<double>(small.size())});
    bench::Report(state,
                  std::string("fragments every 200 bytes, 1 MiB vs 256 KiB, ") +
                      (fragments > 0 ? std::to_string(fragments) + " fragments"
                                     : std::string("a fragment per token")),
                  result, 1.3, 1e9, "ns/byte");
  }
}
BENCHMARK(BM_FragmentPageLoadPerByte)
    ->Arg(100)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
