// Coverage feedback for libFuzzer from g++'s instrumentation. g++ offers only trace-pc (a call
// at every basic block) and trace-cmp, not the inline 8-bit counters libFuzzer reads, so each
// call here turns the pair (previous block, this block) into one byte of a counter array that is
// registered with libFuzzer as if a compiler had emitted it. Edges rather than blocks tell
// libFuzzer when a known block is reached along a new path. This file itself is built without
// coverage instrumentation, or every hook would call itself.

#include <cstddef>
#include <cstdint>

namespace {

// 256 KiB of counters: edges that collide in the hash only lose a little guidance.
constexpr std::size_t kCounters = std::size_t{1} << 18;

alignas(4096) std::uint8_t counters[kCounters];
thread_local std::uintptr_t previous_block = 0;

}  // namespace

extern "C" {

void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);

__attribute__((constructor)) static void vantorel_register_counters() {
  __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
}

__attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uintptr_t block = (pc ^ (pc >> 17)) * 0x9E3779B97F4A7C15u >> 40;
  // A counter that wraps skips zero, or a hot edge would look unvisited after 256 passes.
  std::uint8_t& counter = counters[(block ^ previous_block) & (kCounters - 1)];
  counter = static_cast<std::uint8_t>(counter + 1 + (counter == 255));
  previous_block = block >> 1;
}

// g++ also reports floating-point comparisons, which libFuzzer has no hooks for.
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}

}  // extern "C"
