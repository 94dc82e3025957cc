/*
 * Turns floating-point values into text and text back into doubles. Writing goes through
 * ToDecimal, which rounds once and leaves decimal digits with an exponent; General lays these out
 * in plain or E notation, while FormatSection fits them to one mask section, measured by Analyse,
 * before Render walks the mask and writes. FormatFloat picks the section by sign and by whether
 * the rounded result is zero. Reading checks and normalises the text, then leaves the conversion
 * to std::from_chars.
 */
#include "FloatFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace {

// A finite value as decimal digits: value = 0.Digits x 10^Exponent. Digits hold no
// trailing zeros; an empty Digits is zero.
struct TDecimal {
  bool Negative = false;
  // Where the point falls: 123.4 is Digits "1234" with Exponent 3, and 0.05 is "5" with Exponent
  // -1.
  int Exponent = 0;
  std::string Digits;
};

// Rounds to at most `precision` significant digits and to at most `decimals` digits after
// the decimal point, halves away from zero, from the 18-digit form of the value.
TDecimal ToDecimal(long double value, int precision, int decimals) {
  TDecimal d;
  d.Negative = std::signbit(value);
  long double a = std::fabs(value);
  if (a == 0) return d;
  char buf[64];
  // Seventeen decimals after the leading digit make 18 significant digits. The double 1.005 prints
  // as 1.00499999999999989, so at two decimals it becomes 1, not 1.01.
  std::snprintf(buf, sizeof buf, "%.17Le", a);  // "d.ddddddddddddddddde+XX"
  std::string digits;
  // Skipping everything but digits makes the loop independent of the point character the C locale
  // prints.
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exp10 = std::atoi(p + 1);
  d.Exponent = exp10 + 1;
  // 123.456 has Exponent 3, so two decimals allow 5 digits unless precision is smaller. For 0.006
  // the count is 0: no digit is kept, yet the 6 still rounds up to 0.01.
  long long keep = std::min<long long>(precision, static_cast<long long>(d.Exponent) + decimals);
  // The first digit lies more than one place past the last decimal, as in 0.0001 at two decimals,
  // so the result is zero.
  if (keep < 0) {
    d.Digits.clear();
    return d;
  }
  if (keep < static_cast<long long>(digits.size())) {
    bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      // Carries the round-up leftward through nines: 1.996 at two decimals keeps "199", becomes
      // "200" and ends as "2".
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
      } else {
        // All nines: 0.999 becomes 0.1 x 10^(Exponent + 1).
        digits.assign(1, '1');
        ++d.Exponent;
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  d.Digits = digits;
  return d;
}

std::string NonFinite(long double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

std::string General(long double value, int precision, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  TDecimal d = ToDecimal(value, precision, std::numeric_limits<int>::max() / 2);
  // Returns before the sign is written, so negative zero is "0" too.
  if (d.Digits.empty()) return "0";
  std::string out = d.Negative ? "-" : "";
  // Plain notation holds while the integer digits fit precision and at most three zeros follow the
  // point. At precision 15, 0.0001 stays plain, 0.00001 becomes 1E-5 and 10^15 becomes 1E15.
  if (d.Exponent > precision || d.Exponent < -3) {
    out += d.Digits[0];
    if (d.Digits.size() > 1) {
      out += fs.DecimalSeparator;
      out += d.Digits.substr(1);
    }
    out += 'E';
    int e = d.Exponent - 1;
    if (e < 0) out += '-';
    out += std::to_string(std::abs(e));
    return out;
  }
  if (d.Exponent <= 0) {
    out += '0';
    out += fs.DecimalSeparator;
    out += std::string(static_cast<std::size_t>(-d.Exponent), '0');
    out += d.Digits;
    return out;
  }
  std::size_t intLen = static_cast<std::size_t>(d.Exponent);
  if (d.Digits.size() <= intLen) {
    out += d.Digits;
    out += std::string(intLen - d.Digits.size(), '0');
  } else {
    out += d.Digits.substr(0, intLen);
    out += fs.DecimalSeparator;
    out += d.Digits.substr(intLen);
  }
  return out;
}

// ---- FormatFloat

// The sections of a mask, split at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view mask) {
  // The views point into mask and must not outlive it. At least one is returned, so FormatFloat
  // can take sections[0] unchecked.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    char c = mask[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out.push_back(mask.substr(start, i - start));
      start = i + 1;
      if (out.size() == 2) break;
    }
  }
  out.push_back(mask.substr(start));
  return out;
}

// For "#,##0.0#" Analyse finds 4 integer placeholders with IntZeros 1, and 2 decimal ones with
// DecZeros 1.
struct TSectionInfo {
  int IntPlaceholders = 0;   // digit placeholders before the decimal point
  int IntZeros = 0;          // from the first "0" before the decimal point to it
  int DecPlaceholders = 0;   // after the decimal point
  int DecZeros = 0;          // up to the last "0" after the decimal point
  bool Thousands = false;
  bool Scientific = false;
  bool HasDigits = false;
};

// An E with no sign after it is literal text, so "0 EUR" is not scientific.
bool IsExponentAt(std::string_view s, std::size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Uses the same quote rule as SplitSections and Render. The three must agree, or a quoted 0 would
// be counted as a placeholder but written as text.
TSectionInfo Analyse(std::string_view s) {
  TSectionInfo info;
  bool afterPoint = false;
  int firstZero = -1;  // index among integer placeholders
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '0' || c == '#') {
      info.HasDigits = true;
      if (afterPoint) {
        ++info.DecPlaceholders;
        if (c == '0') info.DecZeros = info.DecPlaceholders;
      } else {
        if (c == '0' && firstZero < 0) firstZero = info.IntPlaceholders;
        ++info.IntPlaceholders;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      info.Thousands = true;
    } else if (IsExponentAt(s, i)) {
      info.Scientific = true;
      break;  // the placeholders after it are the exponent's
    }
  }
  if (firstZero >= 0) info.IntZeros = info.IntPlaceholders - firstZero;
  return info;
}

// Writes one section for the absolute value a (digits already rounded by the caller).
std::string Render(std::string_view s, const TSectionInfo& info, const std::string& intDigits,
                   const std::string& decDigits, int exponent, const TFormatSettings& fs) {
  std::string out;
  // The integer digits padded to the "0" placeholders, grouped when asked.
  std::string integer = intDigits;
  if (static_cast<int>(integer.size()) < info.IntZeros)
    integer.insert(0, static_cast<std::size_t>(info.IntZeros - static_cast<int>(integer.size())), '0');
  auto grouped = [&](std::size_t pos) {
    // A separator after integer digit `pos` when whole groups of three follow it.
    std::size_t rest = integer.size() - pos - 1;
    return info.Thousands && rest > 0 && rest % 3 == 0;
  };
  int intSeen = 0, decSeen = 0;
  std::size_t intNext = 0;  // next integer digit to write
  bool afterPoint = false;
  bool pointWritten = false;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if ((c == '0' || c == '#') && !afterPoint) {
      // With "00-00" and 1234 the first placeholder has 3 more to its right and writes only the 1,
      // so the literal lands in the middle: 12-34.
      ++intSeen;
      // The placeholder that stands for integer digit k counted from the right.
      int fromRight = info.IntPlaceholders - intSeen;
      // The first placeholder writes every digit beyond the placeholders too.
      while (intNext < integer.size() &&
             static_cast<int>(integer.size() - intNext) > fromRight) {
        out += integer[intNext];
        if (grouped(intNext)) out += fs.ThousandSeparator;
        ++intNext;
      }
    } else if ((c == '0' || c == '#') && afterPoint) {
      if (decSeen < static_cast<int>(decDigits.size())) {
        // The separator waits for the first decimal digit, so "0.##" shows 3 without a trailing
        // point.
        if (!pointWritten) {
          out += fs.DecimalSeparator;
          pointWritten = true;
        }
        out += decDigits[static_cast<std::size_t>(decSeen)];
      }
      ++decSeen;
    } else if (c == '.') {
      if (!afterPoint) {
        afterPoint = true;
        // A mask without integer placeholders (".00") still shows the integer digits.
        while (intNext < integer.size()) {
          out += integer[intNext];
          if (grouped(intNext)) out += fs.ThousandSeparator;
          ++intNext;
        }
      }
    } else if (c == ',') {
      // grouping is written between the digits
    } else if (IsExponentAt(s, i)) {
      out += c;
      char sign = s[i + 1];
      if (exponent < 0)
        out += '-';
      else if (sign == '+')
        out += '+';
      // Zeros after the sign set the exponent's least width, up to four: "E+00" writes 3 as E+03.
      std::size_t j = i + 2;
      int width = 0;
      while (j < s.size() && s[j] == '0' && width < 4) {
        ++width;
        ++j;
      }
      std::string e = std::to_string(std::abs(exponent));
      if (static_cast<int>(e.size()) < width) e.insert(0, static_cast<std::size_t>(width) - e.size(), '0');
      out += e;
      i = j - 1;
      // Literals after the exponent follow as usual.
      afterPoint = true;
      // Marks the decimals as used up, so a later 0 or # writes nothing.
      decSeen = info.DecPlaceholders;
    } else {
      out += c;
    }
  }
  return out;
}

// Expects a non-negative value, as no sign is written here. isZero reports whether it is zero
// after this section's rounding, which FormatFloat needs to choose sign and section.
std::string FormatSection(std::string_view s, long double a, const TFormatSettings& fs,
                          bool& isZero) {
  TSectionInfo info = Analyse(s);
  std::string intDigits, decDigits;
  int exponent = 0;
  // A section of literals only does no rounding, so only an exact zero counts as zero.
  if (!info.HasDigits) {
    isZero = a == 0;
    return Render(s, info, "", "", 0, fs);
  }
  if (info.Scientific) {
    int precision = std::clamp(info.IntPlaceholders + info.DecPlaceholders, 1, 18);
    TDecimal d = ToDecimal(a, precision, std::numeric_limits<int>::max() / 2);
    isZero = d.Digits.empty();
    int intCount = info.IntPlaceholders;
    // Under "0.00E+00", 1234 rounds to "123" with Exponent 4; one digit goes before the point, so
    // the exponent is 3 and the text 1.23E+03.
    if (!d.Digits.empty()) exponent = d.Exponent - intCount;
    std::string all = d.Digits;
    if (all.size() < static_cast<std::size_t>(intCount)) all.append(static_cast<std::size_t>(intCount) - all.size(), '0');
    intDigits = all.substr(0, static_cast<std::size_t>(intCount));
    // Digits of a nonzero value never start with 0, so this only thins the padding of a zero:
    // "##0E+0" keeps one.
    while (!intDigits.empty() && intDigits[0] == '0' && info.IntZeros < static_cast<int>(intDigits.size()))
      intDigits.erase(0, 1);
    decDigits = all.substr(static_cast<std::size_t>(intCount));
  } else {
    TDecimal d = ToDecimal(a, 18, info.DecPlaceholders);
    isZero = d.Digits.empty();
    // 10^18 has Exponent 19, so the mask is dropped, literals included, and the text is 1E18.
    if (d.Exponent > 18) return General(a, 15, fs);  // too large for fixed digits
    if (!d.Digits.empty()) {
      if (d.Exponent > 0) {
        std::size_t n = static_cast<std::size_t>(d.Exponent);
        intDigits = d.Digits.substr(0, std::min(n, d.Digits.size()));
        if (intDigits.size() < n) intDigits.append(n - intDigits.size(), '0');
        if (d.Digits.size() > n) decDigits = d.Digits.substr(n);
      } else {
        // 0.05 gives "05" here; intDigits stays empty, and a 0 before the point comes from
        // Render's padding.
        decDigits = std::string(static_cast<std::size_t>(-d.Exponent), '0') + d.Digits;
      }
    }
  }
  while (!decDigits.empty() && decDigits.back() == '0' &&
         static_cast<int>(decDigits.size()) > info.DecZeros)
    decDigits.pop_back();
  if (static_cast<int>(decDigits.size()) > info.DecPlaceholders)
    decDigits.resize(static_cast<std::size_t>(info.DecPlaceholders));
  if (static_cast<int>(decDigits.size()) < info.DecZeros)
    decDigits.append(static_cast<std::size_t>(info.DecZeros) - decDigits.size(), '0');
  return Render(s, info, intDigits, decDigits, exponent, fs);
}

// Every character must be used up, so thousand separators are refused. value is written only on
// success.
bool ParseFloat(std::string_view text, double& value, char sep) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  std::string_view s = text.substr(b, e - b);
  std::string norm;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    norm += s[i++];
    ++digits;
  }
  if (i < s.size() && s[i] == sep) {
    norm += '.';
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      norm += s[i++];
      ++digits;
    }
  }
  // A number may start or end with the separator, but a lone sign or separator fails. This also
  // guarantees that norm is not empty when its first character is read.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    std::string exp;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp += s[i++];
    std::size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      exp += s[i++];
      ++expDigits;
    }
    // An E without digits is dropped, so "1E" and "1E+" read as 1.
    if (expDigits > 0) norm += "e" + exp;
  }
  if (i != s.size()) return false;
  const char* first = norm.data();
  if (*first == '+') ++first;
  double v = 0;
  auto r = std::from_chars(first, norm.data() + norm.size(), v);
  if (r.ptr != norm.data() + norm.size()) return false;
  // from_chars reports overflow and underflow alike and leaves v at 0, so the sign of the written
  // exponent decides: "1e-400" gives 0, "1e400" fails.
  if (r.ec == std::errc::result_out_of_range) {
    // Too small is zero; too large is no number.
    if (std::fabs(v) >= 1.0 || std::isinf(v)) return false;
    bool tiny = norm.find("e-") != std::string::npos;
    if (!tiny) return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

std::string FloatToStr(long double value) { return FloatToStr(value, FormatSettings()); }

std::string FloatToStr(long double value, const TFormatSettings& settings) {
  // Fifteen digits hide binary noise: the double sum 0.1 + 0.2 shows as 0.3.
  return General(value, 15, settings);
}

std::string FloatToStrGeneral(long double value, int precision, const TFormatSettings& settings) {
  return General(value, precision, settings);
}

std::string FormatFloat(std::string_view mask, long double value) {
  return FormatFloat(mask, value, FormatSettings());
}

std::string FormatFloat(std::string_view mask, long double value, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (mask.empty()) return General(value, 15, fs);
  std::vector<std::string_view> sections = SplitSections(mask);
  long double a = std::fabs(value);
  bool isZero = false;
  // Rendered first even for a negative value, because its rounding decides what counts as zero:
  // -0.001 under "0.00" gives "0.00" with no minus.
  std::string positive = FormatSection(sections[0], a, fs, isZero);
  if (isZero) {
    if (sections.size() > 2 && !sections[2].empty()) {
      bool unused = false;
      return FormatSection(sections[2], a, fs, unused);
    }
    return positive;  // a value that rounds to zero carries no sign
  }
  if (value < 0) {
    // This section gets the absolute value and must supply its own sign: "0.00;(0.00)" shows -1.5
    // as (1.50). If it is absent or empty, the first section's text gets a minus.
    if (sections.size() > 1 && !sections[1].empty()) {
      bool unused = false;
      return FormatSection(sections[1], a, fs, unused);
    }
    return "-" + positive;
  }
  return positive;
}

bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator) {
  return ParseFloat(text, value, decimalSeparator);
}

bool TryStrToFloat(std::string_view text, double& value) {
  return ParseFloat(text, value, FormatSettings().DecimalSeparator);
}

double StrToFloat(std::string_view text) {
  double v = 0;
  // The message quotes the text as passed in, surrounding blanks included.
  if (!TryStrToFloat(text, v)) throw EConvertError(Format(rtl_messages::InvalidFloat, text));
  return v;
}
