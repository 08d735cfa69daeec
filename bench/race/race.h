// Races a measurement of ours against its peer in one run: the two alternate pair by pair (the
// order flips every pair, so neither always meets a warm or a cold cache first), and the
// medians give the ratio. A benchmark reports each race as one Google Benchmark case whose
// counters carry both medians, the ratio and its goal, and prints one line per row:
//   RATIO <row>: <ours> <unit> vs <peer> <unit> = <ratio> (goal <= <goal>) met|MISSED
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Side {
  std::function<double()> measure;  // one measurement (seconds, bytes, ...) of a run
  double work = 1;                  // what the measurement is divided by (bytes, elements, ...)
};

struct RaceResult {
  double ours;  // median of ours per unit of work
  double peer;  // median of the peer per unit of work
  double ratio;
};

// Runs one pair to warm up, then `pairs` pairs of ours and the peer, alternating.
RaceResult Race(int pairs, const Side& ours, const Side& peer);

// The median of `values` (0 for none).
double Median(std::vector<double> values);

// Seconds one call of `run` takes.
double Seconds(const std::function<void()>& run);

// A row shown for what it tells, with no verdict.
inline constexpr double kNoGoal = -1;

// Puts the result into the case's counters and prints its RATIO line; `scale` and `unit`
// say how the medians are shown (1e3, "ms"). A goal of 0 asks for nothing at all (bytes left
// behind); a row without a goal passes kNoGoal.
void Report(benchmark::State& state, const std::string& row, const RaceResult& result, double goal,
            double scale, const char* unit);

}  // namespace bench
