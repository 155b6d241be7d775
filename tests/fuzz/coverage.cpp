// Coverage feed for libFuzzer when the code under test is built by GCC: GCC's trace-pc calls
// land here and bump one 8-bit counter per (hashed) call site, in a table registered with
// libFuzzer like the inline counters clang would emit. Built without instrumentation.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

namespace {

constexpr unsigned kSlotBits = 18;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

alignas(64) std::uint8_t counters[kSlots];
// One (pc, flags) pair per counter; the slot number stands in for the pc.
std::uintptr_t pc_table[2 * kSlots];

__attribute__((constructor)) void register_counters() {
  for (std::size_t i = 0; i < kSlots; ++i) pc_table[2 * i] = i + 1;
  __sanitizer_cov_8bit_counters_init(counters, counters + kSlots);
  __sanitizer_cov_pcs_init(pc_table, pc_table + 2 * kSlots);
}

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  ++counters[(pc * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
}

// GCC also traces floating-point comparisons, which libFuzzer has no use for.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
