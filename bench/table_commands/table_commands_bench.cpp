// LW_dtbl against a table: 2,000 rows and 1 MiB of listed checksums raced against 200 rows and
// 100 KiB, in alternating pairs of the same run. Each side is ten times the other in both
// lists, so matching them row by row against the list would show as a ratio near 100; reading
// the list once against the rows keeps it near 10.
//   LW_dtbl 2,000 rows x 1 MiB of checksums vs 200 rows x 100 KiB   goal <= 15
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/race/race.h"
#include "messaging/command_list.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/page_data.h"

namespace {

using namespace sxpbrowser;

constexpr int kPairs = 15;
constexpr int kKiB = 1024;

// Browser 2 gets a fresh one-column table "T" of `rows` rows.
void FillTable(int rows) {
  CloseAllBrowsers();
  BrowserByNumber(2)->AddTable("T")->SetColumns(1);
  messaging::CommandList rows_answer;
  rows_answer.AddCommand("LW_tbl");
  rows_answer.AddArgument("T", 1);
  const std::string count = std::to_string(rows);
  rows_answer.AddArgument(count.c_str(), static_cast<int>(count.size()));
  for (int row = 0; row < rows; ++row) {
    const std::string cell = "row " + std::to_string(row);
    rows_answer.AddArgument(cell.c_str(), static_cast<int>(cell.size()));
  }
  rows_answer.AddArgument("2", 1);
  ProcessAnswerCommands(rows_answer);
}

// Seconds of one LW_dtbl whose list of `bytes` names no row of a `rows`-row table: the list is
// read to its end.
double DeleteSeconds(int rows, const std::string& list) {
  FillTable(rows);
  messaging::CommandList answer;
  answer.AddCommand("LW_dtbl");
  answer.AddArgument("T", 1);
  answer.AddArgument(list.data(), static_cast<int>(list.size()));
  answer.AddArgument("2", 1);
  const double seconds = bench::Seconds([&] { ProcessAnswerCommands(answer); });
  if (BrowserByNumber(2)->FindTable("T")->rows != rows) std::abort();
  return seconds;
}

// `bytes` of checksums that name none of the rows "row 0" .. "row N".
std::string Checksums(int bytes) {
  std::string list;
  for (std::uint32_t k = 0; list.size() < static_cast<std::size_t>(bytes); ++k) {
    const std::uint32_t sum = 0x9E3779B9u * k | 1u;
    list.append(reinterpret_cast<const char*>(&sum), 4);
  }
  return list;
}

void BM_DtblRowsAgainstList(benchmark::State& state) {
  const std::string large = Checksums(1024 * kKiB);
  const std::string small = Checksums(100 * kKiB);
  for (auto _ : state) {
    const bench::RaceResult result =
        bench::Race(kPairs, {[&] { return DeleteSeconds(2000, large); }},
                    {[&] { return DeleteSeconds(200, small); }});
    bench::Report(state, "LW_dtbl 2,000 rows x 1 MiB of checksums vs 200 rows x 100 KiB", result,
                  15, 1e3, "ms");
  }
  CloseAllBrowsers();
}
BENCHMARK(BM_DtblRowsAgainstList)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
