#pragma once

// Single-call latencies for benchmarks: collect one duration per call, then report the median and
// the 95th percentile in microseconds (p50_us, p95_us) beside Google Benchmark's mean.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace vantorel::bench {

class Latencies {
 public:
  using Clock = std::chrono::steady_clock;

  void add(Clock::duration d) {
    micros_.push_back(std::chrono::duration<double, std::micro>(d).count());
  }
  void add_all(const Latencies& other) {
    micros_.insert(micros_.end(), other.micros_.begin(), other.micros_.end());
  }

  // Sets p50_us and p95_us on `state`; nothing when no call was measured.
  void report(benchmark::State& state) {
    if (micros_.empty()) return;
    std::sort(micros_.begin(), micros_.end());
    auto at = [&](double q) {
      return micros_[static_cast<std::size_t>(q * static_cast<double>(micros_.size() - 1))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p95_us"] = at(0.95);
  }

 private:
  std::vector<double> micros_;
};

}  // namespace vantorel::bench
