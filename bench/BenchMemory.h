#pragma once
// Peak memory of a benchmark, from /proc/self/status: ResetPeak before the measured loop,
// ReportPeak after it adds the counters peak_MiB and peak_over_start_MiB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench_memory {

inline long StatusKiB(const char* key) {
  long value = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, key, n) == 0) value = std::strtol(line + n, nullptr, 10);
    std::fclose(f);
  }
  return value;
}

// Starts a fresh peak count (writing 5 to clear_refs resets VmHWM); returns the resident size.
inline long ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  return StatusKiB("VmRSS:");
}

inline void ReportPeak(benchmark::State& state, long rssBefore) {
  const long peak = StatusKiB("VmHWM:");
  state.counters["peak_MiB"] = peak / 1024.0;
  state.counters["peak_over_start_MiB"] = (peak - rssBefore) / 1024.0;
}

}  // namespace bench_memory
