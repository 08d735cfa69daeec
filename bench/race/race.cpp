/*
 * Times two sides in turn and reduces each to a median cost per unit of work, so a few disturbed
 * runs barely move the ratio. Race collects the samples and calls Median; Seconds is the stopwatch
 * a side's measure can wrap, and Report publishes the finished result.
 */
#include "bench/race/race.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // For 1, 2, 4, 9 this gives (2 + 4) / 2 = 3.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

RaceResult Race(int pairs, const Side& ours, const Side& peer) {
  // One pair unmeasured: first touches of code and data belong to neither side.
  ours.measure();
  peer.measure();
  std::vector<double> a, b;
  for (int i = 0; i < pairs; ++i) {
    if (i % 2 == 0) {
      a.push_back(ours.measure() / ours.work);
      b.push_back(peer.measure() / peer.work);
    } else {
      b.push_back(peer.measure() / peer.work);
      a.push_back(ours.measure() / ours.work);
    }
  }
  RaceResult result{Median(a), Median(b), 0};
  // A peer median of zero gives ratio 0 instead of a division by zero.
  result.ratio = result.peer > 0 ? result.ours / result.peer : 0;
  return result;
}

double Seconds(const std::function<void()>& run) {
  // The steady clock is monotonic, so setting the system time cannot distort a measurement.
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, const std::string& row, const RaceResult& result, double goal,
            double scale, const char* unit) {
  state.counters["ours"] = result.ours * scale;
  state.counters["peer"] = result.peer * scale;
  state.counters["ratio"] = result.ratio;
  state.counters["goal"] = goal;
  // A negative goal such as kNoGoal prints no verdict, while 0 still gets one.
  if (goal >= 0) {
    std::printf("RATIO %s: %.4g %s vs %.4g %s = %.3f (goal <= %.3g) %s\n", row.c_str(),
                result.ours * scale, unit, result.peer * scale, unit, result.ratio, goal,
                result.ratio <= goal ? "met" : "MISSED");
  } else {
    std::printf("RATIO %s: %.4g %s vs %.4g %s = %.3f\n", row.c_str(), result.ours * scale, unit,
                result.peer * scale, unit, result.ratio);
  }
  // Flushing gets the row out even if a later case aborts.
  std::fflush(stdout);
}

}  // namespace bench
