#pragma once
// Rounding to the nearest integer with halves to the even neighbour, in extended precision.
// This is the one rounding rule of the system (lengths to pixels, floats to integers);
// std::round and friends round halves away from zero and must not be used in its place.
#include <cstdint>

// Rounds v; values outside the 64-bit range saturate. NaN gives 0.
std::int64_t RoundHalfEven(long double v);
// Rounds v to a long double holding an integral value (no range limit).
long double RoundHalfEvenExtended(long double v);
