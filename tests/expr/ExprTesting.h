#pragma once
// Helpers of the expression tests: evaluating a text, and checking a value against an
// expectation written as kind and text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "expr/VXExpr.h"
#include "platform/rtl/FormatSettings.h"

inline TVXEvResultRec Evaluate(const std::string& text, const TVXDataSetList* dataSets = nullptr,
                               TVXEvEnvironment* env = nullptr) {
  TVXEvaluator ev;
  ev.AssignDataSets(dataSets);
  ev.SetLocalEnvironment(env);
  ev.Compile(text);
  TVXEvResultRec r;
  ev.ComputeResult(r);
  return r;
}

inline const char* KindName(TVXEvKind k) {
  static const char* const names[] = {"integer", "float", "string", "boolean", "error"};
  return names[static_cast<int>(k)];
}

// Value: decimal for integers, a number for floats (compared as doubles), the text for
// strings and errors, "true" / "false" for booleans.
inline ::testing::AssertionResult IsValue(const TVXEvResultRec& r, TVXEvKind kind, const std::string& value) {
  if (r.ValueKind != kind)
    return ::testing::AssertionFailure() << "kind " << KindName(r.ValueKind) << " (" << std::string(r.TextValue())
                                         << ") instead of " << KindName(kind);
  switch (kind) {
    case TVXEvKind::evkInteger:
      if (std::to_string(r.IntegerValue) != value) return ::testing::AssertionFailure() << "integer " << r.IntegerValue;
      break;
    case TVXEvKind::evkFloat: {
      double want = std::strtod(value.c_str(), nullptr);
      if (!(r.FloatValue == want || std::abs(r.FloatValue - want) <= 1e-12 * std::abs(want)))
        return ::testing::AssertionFailure() << "float " << r.FloatValue;
      break;
    }
    case TVXEvKind::evkBoolean:
      if ((r.BooleanValue ? "true" : "false") != value)
        return ::testing::AssertionFailure() << "boolean " << r.BooleanValue;
      break;
    default:
      if (r.TextValue() != value) return ::testing::AssertionFailure() << "text «" << std::string(r.TextValue()) << "»";
  }
  return ::testing::AssertionSuccess();
}

// Replaces the format settings for one test and puts them back.
class TScopedFormatSettings {
 public:
  explicit TScopedFormatSettings(char decimalSeparator) : saved_(FormatSettings()) {
    TFormatSettings s = saved_;
    s.DecimalSeparator = decimalSeparator;
    s.ThousandSeparator = decimalSeparator == ',' ? '.' : ',';
    SetFormatSettings(s);
  }
  explicit TScopedFormatSettings(const TFormatSettings& s) : saved_(FormatSettings()) { SetFormatSettings(s); }
  ~TScopedFormatSettings() { SetFormatSettings(saved_); }

 private:
  TFormatSettings saved_;
};
