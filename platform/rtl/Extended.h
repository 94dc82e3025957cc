#pragma once
// The platform's 10-byte extended float: the x87 80-bit format, little-endian
// (64-bit significand with explicit integer bit, 15-bit exponent, sign).
#include <array>
#include <cstdint>

using TExtendedBytes = std::array<std::uint8_t, 10>;

TExtendedBytes EncodeExtended(long double v);
long double DecodeExtended(const TExtendedBytes& bytes);
long double DecodeExtended(const std::uint8_t* bytes);
