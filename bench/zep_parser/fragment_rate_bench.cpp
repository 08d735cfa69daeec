// Page load with a fragment token every 200 bytes: time per byte of a 1 MiB page raced against
// a 256 KiB page in alternating pairs of the same run. The fragment pass is linear when the
// ratio stays at or below 1.3, whether the tokens name a few fragments again and again or every
// token names a fragment of its own (a cache file read per token).
//   fragments every 200 bytes, 1 MiB vs 256 KiB, 100 fragments          goal <= 1.3
//   fragments every 200 bytes, 1 MiB vs 256 KiB, a fragment per token   goal <= 1.3
//   unclosed "~" every 200 bytes, 1 MiB vs 256 KiB                      goal <= 1.3
//     (each "~" opens a token of 128 characters that no cache file holds: one request names
//     them all)
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bench/page/page.h"
#include "bench/race/race.h"
#include "host/heap.h"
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

// A page of `bytes` with a "~" every 200 bytes and no closing "~" anywhere.
std::string MakeUnclosedPage(int bytes) {
  std::string text;
  text.reserve(static_cast<std::size_t>(bytes) + kTokenSpacing);
  for (int i = 0; text.size() < static_cast<std::size_t>(bytes); ++i) {
    std::string line = "~about " + std::to_string(i) + " ";
    line += std::string(kTokenSpacing - line.size() - 1, 'x');
    text += line;
    text += '\n';
  }
  return text;
}

// Seconds for one page load whose tokens are all missing: the pass that asks the page's server
// for them, then the poll that loads the page.
double UnclosedLoadSeconds(benchmark::State& state, bench::OnePage& on, const std::string& text) {
  on.SetSource(text);
  on.page->state = 0;
  on.page->fragmentRequest = 0;
  const double seconds = bench::Seconds([&] {
    for (int poll = 0; poll < 4 && !(on.page->state & kPageLoaded); ++poll) {
      on.page->Process();
      on.page->fragmentRequest = 0;  // no server here: the answer counts as come
    }
  });
  if (!(on.page->state & kPageLoaded)) state.SkipWithError("not loaded");
  return seconds;
}

void BM_UnclosedTokenPageLoadPerByte(benchmark::State& state) {
  platform::testing::TempDir dir;
  platform::testing::ScopedCurrentDir cwd(dir.path());
  std::filesystem::create_directories(dir / "Internet" / "Cash");
  const std::string small = MakeUnclosedPage(256 * kKiB);
  const std::string large = MakeUnclosedPage(1024 * kKiB);
  bench::OnePage page;
  static const char kRequest[] = "TW|open&start";
  page.page->requestText = static_cast<char*>(_ExMalloc(sizeof kRequest));
  std::memcpy(page.page->requestText, kRequest, sizeof kRequest);
  for (auto _ : state) {
    bench::RaceResult result = bench::Race(kPairs,
                                           {[&] { return UnclosedLoadSeconds(state, page, large); },
                                            static_cast<double>(large.size())},
                                           {[&] { return UnclosedLoadSeconds(state, page, small); },
                                            static_cast<double>(small.size())});
    bench::Report(state, "unclosed ~ every 200 bytes, 1 MiB vs 256 KiB", result, 1.3, 1e9,
                  "ns/byte");
  }
}
BENCHMARK(BM_UnclosedTokenPageLoadPerByte)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
