#pragma once
// CPU time of the whole process (so work on worker threads counts) and the median of a
// benchmark's samples.
#include <time.h>

#include <algorithm>
#include <vector>

namespace bench_timing {

// The CPU seconds of the whole process that f takes.
template <class F>
double CpuSeconds(F&& f) {
  timespec a{}, b{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  f();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench_timing
