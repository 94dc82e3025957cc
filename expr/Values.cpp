/*
 * Builds the tagged values of expression results and reads them back as numbers or text. The kind
 * tag decides which field a reader uses, so the factories set both together. Strings and error
 * messages share one bounded buffer, filled through SetTextValue.
 */
#include <cstring>

#include "expr/ExprInternal.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"

void TVXEvResultRec::SetTextValue(std::string_view text) {
  if (text.size() > MaxText) {
    // The cut can be shorter than MaxText where a character would be split, so its own size is
    // stored.
    std::string cut = CutAtCharBoundary(text, MaxText);
    textLength_ = static_cast<std::uint8_t>(cut.size());
    std::memcpy(text_, cut.data(), cut.size());
    return;
  }
  textLength_ = static_cast<std::uint8_t>(text.size());
  // The view may point into this same buffer, hence memmove; an empty view may carry a null
  // pointer.
  if (!text.empty()) std::memmove(text_, text.data(), text.size());
}

TVXEvResultRec TVXEvResultRec::Integer(std::int32_t v) {
  TVXEvResultRec r;
  r.ValueKind = TVXEvKind::evkInteger;
  r.IntegerValue = v;
  return r;
}

TVXEvResultRec TVXEvResultRec::Float(double v) {
  TVXEvResultRec r;
  r.ValueKind = TVXEvKind::evkFloat;
  r.FloatValue = v;
  return r;
}

TVXEvResultRec TVXEvResultRec::String(std::string_view v) {
  TVXEvResultRec r;
  r.ValueKind = TVXEvKind::evkString;
  r.SetTextValue(v);
  return r;
}

TVXEvResultRec TVXEvResultRec::Boolean(bool v) {
  TVXEvResultRec r;
  r.ValueKind = TVXEvKind::evkBoolean;
  r.BooleanValue = v;
  return r;
}

TVXEvResultRec TVXEvResultRec::Error(std::string_view message) {
  TVXEvResultRec r;
  SetEvError(message, r);
  return r;
}

double TVXEvResultRec::NumberValue() const {
  if (ValueKind == TVXEvKind::evkInteger) return static_cast<double>(IntegerValue);
  if (ValueKind == TVXEvKind::evkFloat) return FloatValue;
  // Booleans, strings and errors also give 0; only ValueKind tells them from a real zero.
  return 0;
}

std::string EvResultToText(const TVXEvResultRec& value) {
  switch (value.ValueKind) {
    case TVXEvKind::evkInteger: return IntToStr(value.IntegerValue);
    case TVXEvKind::evkFloat: return FloatToStr(value.FloatValue);
    case TVXEvKind::evkBoolean: return value.BooleanValue ? evmsg::True : evmsg::False;
    case TVXEvKind::evkString:
    // An error yields its bare message, just as a string would.
    case TVXEvKind::evkError: return std::string(value.TextValue());
  }
  return {};
}

void SetEvError(std::string_view message, TVXEvResultRec& value) {
  value.ValueKind = TVXEvKind::evkError;
  value.SetTextValue(message);
}
