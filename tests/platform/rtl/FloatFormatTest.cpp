/*
 * Checks how floating-point values become text, in general form and through masks, and how text
 * becomes a value again. The two formatting tables run each row under a pair of settings whose
 * separators are swapped, so a separator written as a constant would show up in one of them.
 * Reading takes the decimal separator as an argument instead of a whole settings object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

namespace {

TFormatSettings Dot() {
  TFormatSettings s;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ',';
  return s;
}

// The mirror image of Dot: each separator takes the other's place.
TFormatSettings Comma() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  return s;
}

TEST(FloatToStr, GeneralFormatTable) {
  // General form keeps at most 15 significant digits, so 0.1 + 0.2 prints as 0.3. It turns to an
  // exponent from 1E15 upward and for small values: 0.0001 is still written out, 0.00001 becomes
  // 1E-5.
  struct Case {
    long double Value;
    const char* Dot;
    const char* Comma;
  } cases[] = {
      {0, "0", "0"},
      {100, "100", "100"},
      {-1.5, "-1.5", "-1,5"},
      {2.5, "2.5", "2,5"},
      {0.1 + 0.2, "0.3", "0,3"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {2.0 / 3, "0.666666666666667", "0,666666666666667"},
      {0.0001, "0.0001", "0,0001"},
      {0.00001, "1E-5", "1E-5"},
      {1.5e-5, "1.5E-5", "1,5E-5"},
      {999999999999999.0, "999999999999999", "999999999999999"},
      {1e15, "1E15", "1E15"},
      {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
      {1e20, "1E20", "1E20"},
      {-1e-20, "-1E-20", "-1E-20"},
      {99999999999.0, "99999999999", "99999999999"},
      {1000.0, "1000", "1000"},
      // The double lies just below ...0785, but its 18 digits are ...078500: the platform
      // rounds those, so the half goes up.
      {0.6284056584830785, "0.628405658483079", "0,628405658483079"},
      {0.1234567890123455, "0.123456789012345", "0,123456789012345"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.Value, Dot()), c.Dot) << static_cast<double>(c.Value);
    EXPECT_EQ(FloatToStr(c.Value, Comma()), c.Comma) << static_cast<double>(c.Value);
  }
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN(), Dot()), "NAN");
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity(), Dot()), "INF");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity(), Dot()), "-INF");
}

TEST(FormatFloat, MaskTable) {
  // In a mask, 0 prints a digit in any case and # only a significant one, so 0.5 under "#.##" is
  // ".5". Integer digits beyond the mask still print. The comma and dot in the mask stand for the
  // separators in the settings. Semicolons split it into positive, negative and zero sections,
  // chosen with rounding in mind: -0.4 under "0;-0;'nil'" rounds to 0 and prints "nil". "E+"
  // writes the plus of a positive exponent, "E-" omits it.
  struct Case {
    const char* Mask;
    double Value;
    const char* Dot;
    const char* Comma;
  } cases[] = {
      {"0.00", 3, "3.00", "3,00"},
      {"0.00", 1234.567, "1234.57", "1234,57"},
      {"#,##0.00", 1234567.891, "1,234,567.89", "1.234.567,89"},
      {"#,##0", 999, "999", "999"},
      {"#,##0", 1000, "1,000", "1.000"},
      {"0,000", 5, "0,005", "0.005"},
      {"#.##", 0.5, ".5", ",5"},
      {"0.##", 1, "1", "1"},
      {"0.0#", 1.25, "1.25", "1,25"},
      {"#", 0, "", ""},
      {"000", 7, "007", "007"},
      {"0", 123456, "123456", "123456"},
      {".00", 12.5, "12.50", "12,50"},
      {"$#,##0.00", -1234.5, "-$1,234.50", "-$1.234,50"},
      {"0.00;(0.00)", -3.5, "(3.50)", "(3,50)"},
      {"0.00;(0.00);\"zero\"", 0, "zero", "zero"},
      {"0;-0;'nil'", -0.4, "nil", "nil"},
      {"0", -0.4, "0", "0"},
      {"0.00E+00", 1234.5, "1.23E+03", "1,23E+03"},
      {"0.00E-00", 1234.5, "1.23E03", "1,23E03"},
      {"0.0E+0", 0.00015, "1.5E-4", "1,5E-4"},
      {"0 \"units\"", 12, "12 units", "12 units"},
      {"", 2.5, "2.5", "2,5"},
      // Halves round away from zero on the decimal digits of the value.
      {"0", 0.5, "1", "1"},
      {"0", 1.5, "2", "2"},
      {"0", 2.5, "3", "3"},
      {"0", -2.5, "-3", "-3"},
      {"0.0", 0.25, "0.3", "0,3"},
      {"0.00", 1.005, "1.00", "1,00"},     // the double lies below 1.005
      {"0.00", 2.675, "2.67", "2,67"},     // likewise
      {"0.00", 1.125, "1.13", "1,13"},     // exactly representable: away from zero
      {"0", 999.5, "1000", "1000"},
      {"#,##0", 999999.5, "1,000,000", "1.000.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.Mask, c.Value, Dot()), c.Dot) << c.Mask << " " << c.Value;
    EXPECT_EQ(FormatFloat(c.Mask, c.Value, Comma()), c.Comma) << c.Mask << " " << c.Value;
  }
}

TEST(FormatFloat, HugeValuesAndNonFiniteValuesNeverFail) {
  // A value this large drops the mask and prints in general form.
  EXPECT_EQ(FormatFloat("0.00", 1e300, Dot()), "1E300");
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN(), Dot()), "NAN");
  EXPECT_EQ(FormatFloat("#,##0", -std::numeric_limits<double>::infinity(), Dot()), "-INF");
}

TEST(StrToFloat, AcceptsTheDecimalSeparatorGiven) {
  // Blanks around the number are allowed, other trailing text is not. An exponent without digits
  // counts as none, so "1E" is 1. Overflow (1e400) is a failure, while underflow (1e-400) reads as
  // 0.
  struct Case {
    const char* Text;
    char Separator;
    bool Ok;
    double Value;
  } cases[] = {
      {"1.5", '.', true, 1.5},   {"1,5", ',', true, 1.5},  {"1.5", ',', false, 0},
      {" -2.5E+2 ", '.', true, -250}, {"1E", '.', true, 1},   {"1E-3", '.', true, 0.001},
      {"5-", '.', false, 0},     {"", '.', false, 0},      {".5", '.', true, 0.5},
      {"1.", '.', true, 1},      {"1e400", '.', false, 0}, {"1e-400", '.', true, 0},
      {"12abc", '.', false, 0},  {"+3", '.', true, 3},     {".", '.', false, 0},
  };
  for (const auto& c : cases) {
    // No row expects -1, so a call that reports success without storing a value fails the check
    // below.
    double v = -1;
    EXPECT_EQ(TryStrToFloat(c.Text, v, c.Separator), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
    }
  }
  EXPECT_THROW(StrToFloat("x"), EConvertError);
}

}  // namespace
