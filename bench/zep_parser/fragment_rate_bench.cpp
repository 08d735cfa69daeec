// Page load with a fragment token every 200 bytes: time per byte of a 1 MiB page against a
// 256 KiB page, measured in alternating pairs in the same run. The fragment pass must be
// linear: the printed per_byte_ratio (median of the pairs) should stay at or below 1.3.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/page/page.h"
#include "bench/race/race.h"
#include "platform/testing.h"
#include "sxpbrowser/pages/zep_page.h"

namespace {

using namespace sxpbrowser;

constexpr int kKiB = 1024;
constexpr int kTokenSpacing = 200;
constexpr int kFragments = 100;  // distinct fragments in the cache, each written many times

std::string MakeFragmentPage(int bytes) {
  std::string text;
  text.reserve(static_cast<std::size_t>(bytes) + kTokenSpacing);
  for (int i = 0; text.size() < static_cast<std::size_t>(bytes); ++i) {
    std::string token = "~f" + std::to_string(i % kFragments) + "~";
    text += token;
    text += std::string(kTokenSpacing - token.size() - 1, 'x');
    text += '\n';
  }
  return text;
}

// Seconds for one page load: the polls until the fragments are filled in and the page loaded.
double LoadSeconds(bench::OnePage& on, const std::string& text) {
  on.SetSource(text);
  on.page->state = 0;
  return bench::Seconds([&] {
    for (int poll = 0; poll < 4 && !(on.page->state & kPageLoaded); ++poll) on.page->Process();
  });
}

void BM_FragmentPageLoadPerByte(benchmark::State& state) {
  platform::testing::TempDir dir;
  platform::testing::ScopedCurrentDir cwd(dir.path());
  for (int i = 0; i < kFragments; ++i) {
    platform::testing::WriteBytes(dir / "Internet" / "Cash" / ("~f" + std::to_string(i) + "~.txt"),
                                  "fragment text " + std::to_string(i));
  }
  const std::string small = MakeFragmentPage(256 * kKiB);
  const std::string large = MakeFragmentPage(1024 * kKiB);
  bench::OnePage page;

  std::vector<double> ratios, small_ms, large_ms;
  for (auto _ : state) {
    const double s = LoadSeconds(page, small);
    const double l = LoadSeconds(page, large);
    if (std::strchr(page.page->source, '~') != nullptr) state.SkipWithError("not filled in");
    small_ms.push_back(s * 1e3);
    large_ms.push_back(l * 1e3);
    ratios.push_back((l / static_cast<double>(large.size())) /
                     (s / static_cast<double>(small.size())));
  }
  if (!ratios.empty()) {
    state.counters["small_ms"] = bench::Median(small_ms);
    state.counters["large_ms"] = bench::Median(large_ms);
    state.counters["per_byte_ratio"] = bench::Median(ratios);
  }
}
BENCHMARK(BM_FragmentPageLoadPerByte)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
