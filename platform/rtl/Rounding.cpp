#include "Rounding.h"

#include <cfenv>
#include <cmath>
#include <limits>

long double RoundHalfEvenExtended(long double v) {
  if (!std::isfinite(v)) return v;
  // In the default rounding mode the processor rounds halves to even itself, in one
  // instruction: pages convert every position through here.
  if (std::fegetround() == FE_TONEAREST) return std::rint(v);
  long double f = std::floor(v);
  long double diff = v - f;
  if (diff > 0.5L) return f + 1;
  if (diff < 0.5L) return f;
  // Exactly half: take the even neighbour.
  return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

std::int64_t RoundHalfEven(long double v) {
  if (std::isnan(v)) return 0;
  long double r = RoundHalfEvenExtended(v);
  constexpr long double lo = static_cast<long double>(std::numeric_limits<std::int64_t>::min());
  constexpr long double hi = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
  if (r <= lo) return std::numeric_limits<std::int64_t>::min();
  if (r >= hi) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(r);
}
