/*
 * Turns a long double into ten stored bytes and back, either by a plain copy or by arithmetic on
 * sign, exponent and significand. Both routes use the same byte layout, so a value written by one
 * kind of build can be read by the other.
 */
#include "Extended.h"

#include <cmath>
#include <cstring>
#include <limits>

// long double is the x87 format on x86-64; elsewhere it is converted through its parts.
static constexpr bool kNativeX87 =
    std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10;

TExtendedBytes EncodeExtended(long double v) {
  TExtendedBytes out{};
  if constexpr (kNativeX87) {
    // Only the first 10 bytes carry the value; the rest of a long double is padding.
    std::memcpy(out.data(), &v, 10);
  } else {
    std::uint16_t signExp = std::signbit(v) ? 0x8000 : 0;
    std::uint64_t mant = 0;
    long double a = std::fabs(v);
    if (std::isnan(v)) {
      signExp |= 0x7FFF;
      mant = 0xC000000000000000ull;
    } else if (std::isinf(v)) {
      signExp |= 0x7FFF;
      mant = 0x8000000000000000ull;
    } else if (a != 0) {
      int e = 0;
      long double m = std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
      mant = static_cast<std::uint64_t>(std::ldexp(m, 64));
      // For 1.0, m is 0.5 and e is 1, so mant is 2^63 and the stored exponent is 16383.
      signExp |= static_cast<std::uint16_t>(e - 1 + 16383);
    }
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(mant >> (8 * i));
    out[8] = static_cast<std::uint8_t>(signExp);
    out[9] = static_cast<std::uint8_t>(signExp >> 8);
  }
  return out;
}

long double DecodeExtended(const std::uint8_t* bytes) {
  if constexpr (kNativeX87) {
    long double v = 0;
    std::memcpy(&v, bytes, 10);
    return v;
  } else {
    std::uint64_t mant = 0;
    for (int i = 0; i < 8; ++i) mant |= std::uint64_t(bytes[i]) << (8 * i);
    std::uint16_t signExp = std::uint16_t(bytes[8] | (bytes[9] << 8));
    bool negative = signExp & 0x8000;
    int e = signExp & 0x7FFF;
    long double v;
    // The shift drops the explicit integer bit; what remains is nonzero for a NaN and zero for an
    // infinity.
    if (e == 0x7FFF)
      v = (mant << 1) ? std::numeric_limits<long double>::quiet_NaN()
                      : std::numeric_limits<long double>::infinity();
    else
      v = std::ldexp(static_cast<long double>(mant), (e == 0 ? 1 : e) - 16383 - 63);
    return negative ? -v : v;
  }
}

long double DecodeExtended(const TExtendedBytes& bytes) { return DecodeExtended(bytes.data()); }
