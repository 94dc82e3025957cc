#pragma once
// Integer conversions of the platform, and number text that never depends on the locale
// (streams, component text and files always write "." as the decimal point).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Leading blanks, an optional sign, decimal digits or a hexadecimal number written
// "$FF" or "0xFF"; nothing may follow. Out of the 32-bit range is not a number.
std::optional<std::int32_t> TryStrToInt(std::string_view s);
std::optional<std::int64_t> TryStrToInt64(std::string_view s);
// Raises EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view s);
std::int64_t StrToInt64(std::string_view s);
std::int32_t StrToIntDef(std::string_view s, std::int32_t fallback);
std::string IntToStr(std::int64_t v);

// "-12.5", "1E-3", "2.5e+2", ".5": the whole text must be a number.
std::optional<long double> TryParseFloatInvariant(std::string_view s);
// Shortest round-trip form with at most `digits` significant digits, plain decimal
// notation where it is no longer than the exponent form ("105.833333333333", "1E-20").
std::string FloatToTextInvariant(long double v, int digits = 15);
