// Filling in a click command's references: time per reference of a command with 100,000
// references raced against one with 10,000, in alternating pairs of the same run. Each reference
// once searched the whole command again; filling in is linear when the ratio stays near 1.
//   filling in references per reference, 100,000 vs 10,000   goal <= 1.5
// The allocator is asked to keep what is freed: by default it hands the megabytes of the large
// command's output back to the system after each call and the next call touches fresh pages
// (page faults, up to twice the time of the filling-in), while the small one's output is reused;
// the row measures the filling-in.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include "bench/page/page.h"
#include "bench/race/race.h"
#include "sxpbrowser/commands/fill_references.h"

namespace {

using namespace sxpbrowser;

constexpr int kPairs = 15;
constexpr int kSmall = 10000;
constexpr int kLarge = 100000;

// A command of `references` triples: a page variable from a hundred, one shared value and the
// window's width.
std::string Command(int references) {
  std::string text = "TW|x";
  for (int i = 0; i < references; ++i) {
    text += "&<%n" + std::to_string(i % 100) + "><%v><#WinW#>";
  }
  return text;
}

void BM_FillReferencesPerReference(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  bench::OnePage on;
  ZepPage* pages[1] = {on.page};
  on.browser.pages = pages;
  on.browser.pageCount = 1;
  on.browser.pageCapacity = 1;
  on.browser.current = 0;
  std::strcpy(on.page->GetOrAddVariable("%v", 16), "value");
  const std::string small = Command(kSmall);
  const std::string large = Command(kLarge);
  auto fill = [&](const std::string& text) {
    return bench::Seconds([&] { benchmark::DoNotOptimize(FillReferences(&on.browser, text)); });
  };
  for (auto _ : state) {
    const bench::RaceResult result = bench::Race(kPairs, {[&] { return fill(large); }, kLarge},
                                                 {[&] { return fill(small); }, kSmall});
    bench::Report(state, "filling in references per reference, 100,000 vs 10,000", result, 1.5, 1e9,
                  "ns/reference");
  }
}
BENCHMARK(BM_FillReferencesPerReference)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
