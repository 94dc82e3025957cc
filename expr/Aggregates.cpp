/*
 * Folds the single argument of each Accumulate call into a running state that SumResult and
 * Compute read without changing. The average builds on the sum and divides its total by a call
 * count of its own, so both must be reset together. The maximum keeps a whole argument and leaves
 * it to Better whether the sign of a comparison replaces it. Counting works differently: it
 * advances inside GetResult, and only while the list is aggregating.
 */
#include "expr/ExprInternal.h"

namespace {

using K = TVXEvKind;

// Orders by byte value and not by locale, so "Z" comes before "a".
int CompareBytes(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compares instead of subtracting, so two 64-bit integers far apart cannot overflow.
template <class T>
int Sign(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

void TVXEvSumFunction::Accumulate() {
  if (ArgumentCount() != 1) return;
  const TVXEvResultRec& v = Argument(0);
  // The first number is copied whole and so fixes the kind of the total. From then on assigned_
  // separates a sum that has begun from an empty one, which reads as integer 0.
  if (!assigned_) {
    assigned_ = true;
    if (v.IsNumber())
      running_ = v;
    else
      running_ = TVXEvResultRec::Error("");
    return;
  }
  if (running_.IsError()) return;  // stays an error until reset
  switch (v.ValueKind) {
    case K::evkString: running_ = TVXEvResultRec::Error(""); return;
    case K::evkBoolean:
    case K::evkError: return;  // skipped
    case K::evkInteger:
      if (running_.ValueKind == K::evkInteger) {
        // A total that leaves the range of its integers (64 bits once a 64-bit integer
        // took part, else 32) goes on as a float rather than wrapping.
        const bool wide = running_.Integer64 || v.Integer64;
        std::int64_t total = 0;
        // After an overflow total holds a wrapped value, so that branch adds the operands again as
        // floats. In 32 bits, 2147483647 plus 1 gives 2147483648, which fits total but not the
        // range, and the sum goes on as a float.
        if (__builtin_add_overflow(running_.IntegerValue, v.IntegerValue, &total))
          running_ = TVXEvResultRec::Float(static_cast<double>(static_cast<long double>(running_.IntegerValue) +
                                                               static_cast<long double>(v.IntegerValue)));
        else if (wide)
          running_.SetInteger64(total);
        else if (total >= INT32_MIN && total <= INT32_MAX)
          running_.IntegerValue = total;
        else
          running_ = TVXEvResultRec::Float(static_cast<double>(total));
      } else {
        // The total can only be a float here: it began as a number or an error, and errors
        // returned above.
        running_.FloatValue += static_cast<double>(v.IntegerValue);
      }
      return;
    case K::evkFloat:
      // An integer sum meeting a float goes on as a float, as the operators promote.
      if (running_.ValueKind == K::evkFloat) {
        running_.FloatValue += v.FloatValue;
      } else {
        running_.FloatValue = static_cast<double>(running_.IntegerValue) + v.FloatValue;
        running_.ValueKind = K::evkFloat;
      }
      return;
  }
}

void TVXEvSumFunction::SumResult(TVXEvResultRec& result) const {
  if (assigned_)
    result = running_;
  else
    result.SetInteger(0);
}

void TVXEvSumFunction::Compute(TVXEvResultRec& result) { SumResult(result); }

void TVXEvAverageFunction::ResetState() {
  TVXEvSumFunction::ResetState();
  average_ = TVXEvResultRec::Float(0.0);
  count_ = 0;
}

void TVXEvAverageFunction::Accumulate() {
  TVXEvSumFunction::Accumulate();
  ++count_;  // every accumulation counts, a skipped value too
  // Divides the whole total again each time instead of adjusting the last average, so rounding
  // does not build up. Integers 3 and 4 give 7 / 2 = 3.5.
  TVXEvResultRec sum;
  SumResult(sum);
  if (sum.IsNumber())
    average_.SetFloat(sum.NumberValue() / static_cast<double>(count_));
  else
    average_ = TVXEvResultRec::Error("");
}

void TVXEvMaxFunction::Accumulate() {
  if (ArgumentCount() != 1) return;
  const TVXEvResultRec& v = Argument(0);
  if (!assigned_) {
    kept_ = v;
    assigned_ = true;
    return;
  }
  int c = 0;
  // The first value kept decides what can compete: a value of a kind that does not compare with it
  // is ignored. Integers and floats compare with each other.
  switch (kept_.ValueKind) {
    case K::evkInteger:
    case K::evkFloat:
      if (!v.IsNumber()) return;
      if (kept_.ValueKind == K::evkInteger && v.ValueKind == K::evkInteger)
        c = Sign(v.IntegerValue, kept_.IntegerValue);
      else
        c = Sign(v.NumberValue(), kept_.NumberValue());
      break;
    case K::evkString:
      if (v.ValueKind != K::evkString) return;
      c = CompareBytes(v.TextValue(), kept_.TextValue());
      break;
    case K::evkBoolean:
      if (v.ValueKind != K::evkBoolean) return;
      c = Sign(static_cast<int>(v.BooleanValue), static_cast<int>(kept_.BooleanValue));
      break;
    case K::evkError: return;  // kept until reset
  }
  if (Better(c)) kept_ = v;
}

void TVXEvMaxFunction::Compute(TVXEvResultRec& result) {
  result = assigned_ ? kept_ : TVXEvResultRec::Integer(0);
}

void TVXEvCountFunction::GetResult(TVXFiFo& list, TVXEvResultRec& result) {
  CollectArguments(list);
  // An argument makes the call an error and leaves count_ as it was. Both paths must reach
  // ReleaseArguments, which pairs with CollectArguments.
  if (ArgumentCount() > 0) {
    SetEvError(std::string(evmsg::CountPrefix) + evmsg::TooManyArguments, result);
  } else {
    if (list.Aggregating()) ++count_;
    result.SetInteger(static_cast<std::int32_t>(count_));
  }
  ReleaseArguments();
}
