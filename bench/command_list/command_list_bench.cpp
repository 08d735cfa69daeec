// Codec throughput of CommandList: one large argument (MB/s), and many small arguments (the
// cost per argument must stay flat as the count grows: growth is linear, not quadratic).
// Each large case is also raced against memcpy of the same bytes in the same run:
//   <case> 4 MiB vs memcpy    time of the codec / time of copying the argument once; the
//                              ratio says how far the codec is from plain bandwidth
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>

#include "bench/race/race.h"
#include "messaging/command_list.h"

namespace {

using messaging::CommandList;

constexpr int kLarge = 4 << 20;

std::string LargeArgument() {
  std::string bytes(kLarge, '\0');
  for (int i = 0; i < kLarge; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + 3);
  return bytes;
}

void FillSmall(CommandList& list, int arguments) {
  list.AddCommand("tbl");
  for (int i = 0; i < arguments; ++i) list.AddArgument("cell-text", 9);
}

void BM_WriteBinaryLarge(benchmark::State& state) {
  CommandList list;
  list.AddCommand("cfile");
  std::string arg = LargeArgument();
  list.AddArgument(arg.data(), kLarge);
  std::string out(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  for (auto _ : state)
    benchmark::DoNotOptimize(list.WriteBinary(out.data(), static_cast<int>(out.size())));
  state.SetBytesProcessed(state.iterations() * kLarge);
}
BENCHMARK(BM_WriteBinaryLarge);

void BM_ReadBinaryLarge(benchmark::State& state) {
  CommandList source;
  source.AddCommand("cfile");
  std::string arg = LargeArgument();
  source.AddArgument(arg.data(), kLarge);
  std::string bytes(static_cast<size_t>(source.WriteBinary(nullptr, 0)), '\0');
  source.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  CommandList list;
  for (auto _ : state) list.ReadBinary(bytes.data(), static_cast<int>(bytes.size()));
  state.SetBytesProcessed(state.iterations() * kLarge);
}
BENCHMARK(BM_ReadBinaryLarge);

void BM_WriteTextLarge(benchmark::State& state) {
  CommandList list;
  list.AddCommand("cfile");
  std::string arg = LargeArgument();
  list.AddArgument(arg.data(), kLarge);
  std::string out(static_cast<size_t>(list.WriteText(nullptr, 0)), '\0');
  for (auto _ : state)
    benchmark::DoNotOptimize(list.WriteText(out.data(), static_cast<int>(out.size())));
  state.SetBytesProcessed(state.iterations() * kLarge);
}
BENCHMARK(BM_WriteTextLarge);

void BM_ParseTextLarge(benchmark::State& state) {
  CommandList source;
  source.AddCommand("cfile");
  std::string arg = LargeArgument();
  source.AddArgument(arg.data(), kLarge);
  std::string text(static_cast<size_t>(source.WriteText(nullptr, 0)), '\0');
  source.WriteText(text.data(), static_cast<int>(text.size()));
  CommandList list;
  for (auto _ : state) list.ParseText(text.c_str());
  state.SetBytesProcessed(state.iterations() * kLarge);
}
BENCHMARK(BM_ParseTextLarge);

// Building and decoding lists of n small arguments; time per argument should not grow with n.
void BM_SmallArguments(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  CommandList source;
  FillSmall(source, n);
  std::string bytes(static_cast<size_t>(source.WriteBinary(nullptr, 0)), '\0');
  source.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  for (auto _ : state) {
    CommandList built;
    FillSmall(built, n);
    CommandList decoded;
    decoded.ReadBinary(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(decoded.count);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
// 65535 is the most a command can hold; 100,000 small arguments are spread over two commands
// in BM_HundredThousandArguments.
BENCHMARK(BM_SmallArguments)->RangeMultiplier(4)->Range(1024, 65535)->Complexity();

void BM_HundredThousandArguments(benchmark::State& state) {
  for (auto _ : state) {
    CommandList list;
    FillSmall(list, 50000);
    FillSmall(list, 50000);
    std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
    list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
    CommandList decoded;
    decoded.ReadBinary(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(decoded.count);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_HundredThousandArguments);

// The four large cases, each against memcpy of the argument's 4 MiB.
void BM_LargeVsMemcpy(benchmark::State& state) {
  const std::string arg = LargeArgument();
  CommandList list;
  list.AddCommand("cfile");
  list.AddArgument(arg.data(), kLarge);
  std::string binary(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(binary.data(), static_cast<int>(binary.size()));
  std::string text(static_cast<size_t>(list.WriteText(nullptr, 0)), '\0');
  list.WriteText(text.data(), static_cast<int>(text.size()));
  std::string out(std::max(binary.size(), text.size()), '\0');
  CommandList decoded;
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"WriteBinary", [&] { list.WriteBinary(out.data(), static_cast<int>(out.size())); }},
      {"ReadBinary", [&] { decoded.ReadBinary(binary.data(), static_cast<int>(binary.size())); }},
      {"WriteText", [&] { list.WriteText(out.data(), static_cast<int>(out.size())); }},
      {"ParseText", [&] { decoded.ParseText(text.c_str()); }},
  };
  const Case& c = cases[state.range(0)];
  std::string copy(kLarge, '\0');
  for (auto _ : state) {
    bench::RaceResult result = bench::Race(21, {[&] { return bench::Seconds(c.run); }}, {[&] {
                                             return bench::Seconds([&] {
                                               std::memcpy(copy.data(), arg.data(), kLarge);
                                               benchmark::ClobberMemory();
                                             });
                                           }});
    bench::Report(state, std::string(c.name) + " 4 MiB vs memcpy", result, bench::kNoGoal, 1e3,
                  "ms");
  }
}
BENCHMARK(BM_LargeVsMemcpy)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
