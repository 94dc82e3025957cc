/*
 * Computes the built-in functions for logic, numbers, text, date and time. Each Compute finds its
 * arguments already evaluated, checks their number and kinds first, and then writes either a value
 * or an error into result, keeping nothing between calls. Positions in text count bytes from 1.
 * EvByteType tells COPY which bytes belong to a longer character, so that a cut can be moved to a
 * character's edge.
 */
#include <cmath>

#include "expr/ExprInternal.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Rounding.h"

namespace {

using K = TVXEvKind;

void Wrong(const char* name, TVXEvResultRec& result) { SetEvError(Format(evmsg::WrongArguments, name), result); }

void SetString(std::string_view text, TVXEvResultRec& result) {
  result.ValueKind = K::evkString;
  result.SetTextValue(text);
}

// 2^63: a truncated or rounded float is a 64-bit integer when it lies within [-2^63, 2^63).
constexpr long double kTwo63 = 9223372036854775808.0L;

// The range is tested before the cast, because casting a float that does not fit is undefined. The
// upper bound is excluded since 2^63 itself is one too large, while -2^63 fits. On false, out is
// left untouched.
bool ToInt64(long double v, std::int64_t& out) {
  if (!std::isfinite(v) || v < -kTwo63 || v >= kTwo63) return false;
  out = static_cast<std::int64_t>(v);
  return true;
}

// Keeps the low 32 bits and drops the rest, so 4294967297 becomes 1.
std::int32_t Low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// UPPER, LOWER and PRETTY: one string argument; an error argument passes its message on.
template <class F>
void CaseFunction(const TVXEvElementFunction& f, const char* name, TVXEvResultRec& result, F convert) {
  if (f.ArgumentCount() != 1) return SetEvError(Format(evmsg::MissingArgument, name), result);
  const TVXEvResultRec& a = f.Argument(0);
  if (a.ValueKind == K::evkString) return SetString(convert(a.TextValue()), result);
  // A number or boolean is not converted to text: it gives an error with an empty message.
  SetEvError(a.IsError() ? a.TextValue() : std::string_view(), result);
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

TVXByteType EvByteType(std::string_view text, std::int64_t pos) {
  const std::int64_t n = static_cast<std::int64_t>(text.size());
  // A position outside the text answers Single, so COPY may ask about a start or end it has not
  // yet checked.
  if (pos < 1 || pos > n) return TVXByteType::Single;
  auto at = [&](std::int64_t p) { return static_cast<unsigned char>(text[static_cast<std::size_t>(p - 1)]); };
  switch (SystemCodePage().Kind) {
    case TCodePageKind::SingleByte: return TVXByteType::Single;
    case TCodePageKind::DoubleByte: {
      if (pos == 1) return IsLeadByte(at(1)) ? TVXByteType::Lead : TVXByteType::Single;
      // In a double-byte code page a trail byte can have the value of a lead byte, so one byte
      // alone does not tell. The run of lead values just before pos starts at a character's edge
      // and pairs off from there. An odd run leaves its last byte waiting for pos as its trail;
      // with an even run, pos begins a new character.
      std::int64_t run = 0;
      for (std::int64_t p = pos - 1; p >= 1 && IsLeadByte(at(p)); --p) ++run;
      if (run % 2 == 1) return TVXByteType::Trail;
      return IsLeadByte(at(pos)) ? TVXByteType::Lead : TVXByteType::Single;
    }
    case TCodePageKind::Utf8: {
      // Walk the characters from the start: a byte inside a character of several bytes
      // is its lead or a trail byte.
      std::size_t p = 0, target = static_cast<std::size_t>(pos - 1);
      while (p < text.size()) {
        std::size_t len = CharLength(text, p);
        bool whole = true;
        for (std::size_t k = 1; k < len; ++k) whole = whole && IsContinuation(static_cast<unsigned char>(text[p + k]));
        // A sequence with a wrong continuation byte counts as one single byte, so the walk resumes
        // at the very next byte.
        if (!whole) len = 1;
        if (target < p + len) {
          if (len == 1) return TVXByteType::Single;
          // With "a" followed by a two-byte character, position 2 is Lead and position 3 is Trail.
          return target == p ? TVXByteType::Lead : TVXByteType::Trail;
        }
        p += len;
      }
      return TVXByteType::Single;
    }
  }
  return TVXByteType::Single;
}

void TVXEvTrue::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 0) return SetEvError(evmsg::TooManyArguments, result);
  result.SetBoolean(true);
}

void TVXEvFalse::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 0) return SetEvError(evmsg::TooManyArguments, result);
  result.SetBoolean(false);
}

void TVXEvIfFunction::Compute(TVXEvResultRec& result) {
  // Both branches were evaluated already; the chosen one is copied whole.
  if (ArgumentCount() != 3 || Argument(0).ValueKind != K::evkBoolean) return Wrong("IF", result);
  // An error in the branch not chosen has no effect on the result.
  result = Argument(0).BooleanValue ? Argument(1) : Argument(2);
}

void TVXEvTypeOfFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 1) return Wrong("TypeOf", result);
  // Indexed by the numeric value of the kind, so the names must stay in the order of TVXEvKind.
  static const char* const names[] = {"INTEGER", "FLOAT", "STRING", "BOOLEAN", "ERROR"};
  SetString(names[static_cast<int>(Argument(0).ValueKind)], result);
}

void TVXEvIntFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 1) return Wrong("INT", result);
  const TVXEvResultRec& a = Argument(0);
  if (a.ValueKind == K::evkInteger) {
    result = a;  // of 32 or of 64 bits, as it was
    return;
  }
  std::int64_t v = 0;
  // Truncates toward zero, so -2.7 gives -2. A float that is not finite or lies beyond 64 bits is
  // an error.
  if (a.ValueKind != K::evkFloat || !ToInt64(std::trunc(static_cast<long double>(a.FloatValue)), v))
    return Wrong("INT", result);
  result = TVXEvResultRec::Integer(Low32(v));
}

void TVXEvFracFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() == 1 && Argument(0).ValueKind == K::evkInteger) {
    result = TVXEvResultRec::Float(0.0);
    return;
  }
  if (ArgumentCount() == 1 && Argument(0).ValueKind == K::evkFloat) {
    double x = Argument(0).FloatValue;
    // The fraction keeps the sign of the number: -2.75 gives -0.75.
    result = TVXEvResultRec::Float(x - std::trunc(x));
    return;
  }
  SetEvError("", result);
}

void TVXEvSQRTFunction::Compute(TVXEvResultRec& result) {
  // The kind is tested before NumberValue is read, so the order of these conditions matters. Zero
  // is accepted.
  if (ArgumentCount() != 1 || !Argument(0).IsNumber() || Argument(0).NumberValue() < 0)
    return SetEvError(evmsg::InvalidSqrt, result);
  result = TVXEvResultRec::Float(std::sqrt(Argument(0).NumberValue()));
}

void TVXEvDivFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 2 || !Argument(0).IsNumber() || !Argument(1).IsNumber()) return Wrong("DIV", result);
  // In 64 bits when a 64-bit integer takes part, else in 32.
  const bool wide = Argument(0).Integer64 || Argument(1).Integer64;
  std::int64_t operands[2];
  // Floats are rounded to integers before dividing, halves to the even neighbour: 7.5 DIV 2
  // becomes 8 / 2 = 4, and 2.5 becomes 2.
  for (int i = 0; i < 2; ++i) {
    const TVXEvResultRec& a = Argument(i);
    if (a.ValueKind == K::evkInteger) {
      operands[i] = a.IntegerValue;
      continue;
    }
    std::int64_t v = 0;
    if (!ToInt64(RoundHalfEvenExtended(a.FloatValue), v)) return Wrong("DIV", result);
    operands[i] = wide ? v : Low32(v);
  }
  // Tested after rounding, so a divisor of 0.4 counts as zero too.
  if (operands[1] == 0) return SetEvError(evmsg::DivisionByZero, result);
  // The one quotient that does not fit.
  if (operands[0] == (wide ? INT64_MIN : INT32_MIN) && operands[1] == -1) return Wrong("DIV", result);
  // The quotient is cut toward zero: -7 DIV 2 gives -3.
  if (wide)
    result.SetInteger64(operands[0] / operands[1]);
  else
    result = TVXEvResultRec::Integer(static_cast<std::int32_t>(operands[0] / operands[1]));
}

void TVXEvStrFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() == 1) {
    const TVXEvResultRec& a = Argument(0);
    switch (a.ValueKind) {
      case K::evkInteger: return SetString(IntToStr(a.IntegerValue), result);
      case K::evkFloat: return SetString(FloatToStr(a.FloatValue), result);
      case K::evkBoolean: return SetString(a.BooleanValue ? evmsg::True : evmsg::False, result);
      default: break;
    }
  }
  // Reached with a wrong number of arguments, and also for a string or an error argument, which
  // have no case above.
  SetEvError(evmsg::ConversionError, result);
}

// Texts are cased by the user's locale; names elsewhere only by their ASCII letters.
void TVXEvUpperFunction::Compute(TVXEvResultRec& result) {
  CaseFunction(*this, "UPPER", result, [](std::string_view s) { return LocaleUpperCase(s); });
}

void TVXEvLowerFunction::Compute(TVXEvResultRec& result) {
  CaseFunction(*this, "LOWER", result, [](std::string_view s) { return LocaleLowerCase(s); });
}

void TVXEvPrettyFunction::Compute(TVXEvResultRec& result) {
  CaseFunction(*this, "PRETTY", result, [](std::string_view s) {
    if (s.empty()) return std::string();
    // The first character upper case, whole: both bytes of a double-byte character.
    std::size_t first = CharLength(s, 0);
    // Everything after the first character is lowered, not only the rest of the first word: "hELLO
    // wORLD" becomes "Hello world".
    return LocaleUpperCase(s.substr(0, first)) + LocaleLowerCase(s.substr(first));
  });
}

void TVXEvTimeFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 0) return SetEvError("", result);
  // The clock is read at each evaluation, so two evaluations in one run can give different times.
  SetString(TimeToStr(Now()), result);
}

void TVXEvDateFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 0) return SetEvError("", result);
  SetString(DateToStr(Date()), result);
}

void TVXEvCopyFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 3 || Argument(0).ValueKind != K::evkString || Argument(1).ValueKind != K::evkInteger ||
      Argument(2).ValueKind != K::evkInteger)
    return SetEvError("", result);
  std::string_view s = Argument(0).TextValue();
  const std::int64_t n = static_cast<std::int64_t>(s.size());
  std::int64_t st = Argument(1).IntegerValue;
  std::int64_t len = Argument(2).IntegerValue;
  // A start of 0 means the first byte, as 1 does. This comes before the character checks, which
  // count from 1.
  if (st == 0) st = 1;
  if (SystemCodePage().Kind == TCodePageKind::Utf8) {
    // A character of several bytes is never cut: a start inside one moves behind it, an
    // end inside one moves before it.
    if (len > 0 && st >= 1 && st <= n) {
      // The length shrinks as the start moves, so the end stays where it was asked for. If bytes 2
      // and 3 are one character and byte 4 is "b", start 3 with length 2 becomes start 4 with
      // length 1 and gives "b".
      while (len > 0 && st <= n && EvByteType(s, st) == TVXByteType::Trail) {
        ++st;
        --len;
      }
    }
    std::int64_t last = st + len - 1;
    if (len > 0 && last >= 1 && last <= n) {
      std::int64_t p = last;
      while (p > st && EvByteType(s, p) == TVXByteType::Trail) --p;
      // p is the start of the character that holds `last`.
      std::size_t charLen = EvByteType(s, p) == TVXByteType::Lead ? CharLength(s, static_cast<std::size_t>(p - 1)) : 1;
      // In the same text, start 1 with length 2 ends on byte 2, whose character runs to byte 3, so
      // the length drops to 1.
      if (p + static_cast<std::int64_t>(charLen) - 1 > last) len = p - st;
    }
  } else {
    // A double-byte character has one trail byte, so one step is enough at either end. The end is
    // looked up after the start has moved, with the adjusted values.
    if (EvByteType(s, st) == TVXByteType::Trail && len > 0) {
      ++st;
      --len;
    }
    if (EvByteType(s, st + len - 1) == TVXByteType::Lead && len > 0) --len;
  }
  if (s.empty() || len < 0) return SetString("", result);
  // A negative start is moved to 1 without shortening the length: start -5 with length 2 on "abc"
  // gives "ab".
  if (st < 1) st = 1;
  if (st > n) return SetString("", result);
  // A length past the end is cut to what remains: start 2 with length 10 on "abc" leaves 2 bytes.
  std::int64_t count = std::min(len, n - st + 1);
  SetString(s.substr(static_cast<std::size_t>(st - 1), static_cast<std::size_t>(count)), result);
}

void TVXEvFormatNumericFunction::Compute(TVXEvResultRec& result) {
  if (ArgumentCount() != 2 || Argument(0).ValueKind != K::evkString || !Argument(1).IsNumber())
    return SetEvError("", result);
  try {
    // An integer of 64 bits keeps every digit in the extended type.
    const TVXEvResultRec& v = Argument(1);
    const long double value = v.ValueKind == K::evkInteger ? static_cast<long double>(v.IntegerValue) : v.FloatValue;
    SetString(FormatFloat(Argument(0).TextValue(), value), result);
  } catch (const Exception&) {
    // An Exception raised while formatting ends here as an error result and does not leave the
    // evaluation.
    SetEvError(evmsg::InvalidFormat, result);
  }
}
