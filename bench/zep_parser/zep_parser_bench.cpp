// Fragment substitution: a page with 10,000 fragment occurrences filled in from the cache, and
// one token replaced throughout a 1 MiB text. Page parsing races its peer in parse_race.cpp.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/page/page.h"
#include "host/heap.h"
#include "platform/testing.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace {

using namespace sxpbrowser;

constexpr int kMiB = 1 << 20;

// 100 fragments, each written 100 times, in a 1 MiB page; every one is in the cache.
void BM_ResolveFragments(benchmark::State& state) {
  platform::testing::TempDir dir;
  sxpbrowser::testing::ScopedGameFolder cwd(dir.path());
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    text += "#txt(%main[x:0],{},\"~f" + std::to_string(i % 100) + "~\")";
    text += std::string(kMiB / 10000 - 40, ' ');
    text += '\n';
  }
  for (int i = 0; i < 100; ++i) {
    platform::testing::WriteBytes(dir / "Internet" / "Cash" / ("~f" + std::to_string(i) + "~.txt"),
                                  "fragment text " + std::to_string(i));
  }
  bench::OnePage page;
  for (auto _ : state) {
    page.SetSource(text);
    page.page->state = 0;
    page.page->Process();
    if (std::strchr(page.page->source, '~') != nullptr) state.SkipWithError("not filled in");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ResolveFragments)->Unit(benchmark::kMillisecond);

// One token written 10,000 times in a 1 MiB text, replaced by a longer text.
void BM_ReplaceAll(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "~name~" + std::string(kMiB / 10000 - 6, 'x');
  for (auto _ : state) {
    int capacity = static_cast<int>(text.size()) + 1;
    char* block = static_cast<char*>(_ExMalloc(capacity));
    std::memcpy(block, text.c_str(), text.size() + 1);
    ReplaceAll(&block, "~name~", "the fragment's text", &capacity);
    _ExFree(block);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);

}  // namespace
