/*
 * Turns text into integers and floating-point values and back. The integer readers share
 * ParseInteger, which takes the sign and base by hand, lets from_chars read an unsigned magnitude
 * and then checks it against the caller's range. The Try forms report failure as an empty
 * optional, and the raising and fallback forms are built on them. The float reader saturates
 * values out of range, and the float writer spells non-finite values as words.
 */
#include "Numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Exceptions.h"
#include "Format.h"

namespace {

std::optional<std::int64_t> ParseInteger(std::string_view s, std::int64_t lo, std::int64_t hi) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Blank text, or a sign or prefix with nothing after it such as "-" or "$", is no number.
  if (i >= s.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  auto r = std::from_chars(first, last, magnitude, base);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "12a"
  // and "12 ".
  if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
  // Hexadecimal texts may spell the two's complement of a negative value ($FFFFFFFF).
  if (base == 16 && !negative && hi == std::numeric_limits<std::int32_t>::max() &&
      magnitude <= 0xFFFFFFFFull)
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  if (negative) {
    // The bound is built without negating `lo` itself, which would overflow for the smallest
    // 64-bit value; for 32 bits it is 2147483647 + 1 = 2147483648.
    if (magnitude > static_cast<std::uint64_t>(-(lo + 1)) + 1) return std::nullopt;
    // Taking one off before the cast keeps a magnitude of 2^63 inside the signed type; zero goes
    // separately because 0 - 1 would wrap.
    return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
  }
  if (magnitude > static_cast<std::uint64_t>(hi)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view s) {
  auto v = ParseInteger(s, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> TryStrToInt64(std::string_view s) {
  return ParseInteger(s, std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max());
}

std::int32_t StrToInt(std::string_view s) {
  if (auto v = TryStrToInt(s)) return *v;
  throw EConvertError(Format(rtl_messages::InvalidInteger, s));
}

std::int64_t StrToInt64(std::string_view s) {
  if (auto v = TryStrToInt64(s)) return *v;
  throw EConvertError(Format(rtl_messages::InvalidInteger, s));
}

std::int32_t StrToIntDef(std::string_view s, std::int32_t fallback) {
  return TryStrToInt(s).value_or(fallback);
}

std::string IntToStr(std::int64_t v) { return std::to_string(v); }

std::optional<long double> TryParseFloatInvariant(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string_view body = s;
  bool negative = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // The first sign was taken by hand because from_chars refuses a leading "+"; without this check
  // "--5" would be read as 5.
  if (body.empty() || body[0] == '+' || body[0] == '-') return std::nullopt;
  long double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves v alone here: saturate like the platform's conversion.
    bool tiny = false;
    for (char c : body)
      if (c == '-') tiny = true;
    // A "-" left in the body can only belong to the exponent, so "1E-9999" becomes 0 and "1E9999"
    // infinity.
    v = tiny ? 0.0L : std::numeric_limits<long double>::infinity();
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::string FloatToTextInvariant(long double v, int digits) {
  // Handled before printing, since "%Lg" would write these in lower case.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[64];
  // %.*Lg gives `digits` significant digits with trailing zeros removed.
  std::snprintf(buf, sizeof buf, "%.*Lg", digits, v);
  std::string s = buf;
  // Normalise the exponent to the platform's form: "1e-05" -> "1E-5".
  auto e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string ex = s.substr(e + 1);
    char sign = '+';
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
      sign = ex[0];
      ex.erase(0, 1);
    }
    while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
    // A positive exponent keeps its sign too: "1e+20" becomes "1E+20".
    s = mant + "E" + (sign == '-' ? "-" : "+") + ex;
  }
  return s;
}
