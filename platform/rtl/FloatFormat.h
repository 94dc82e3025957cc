#pragma once
// The platform's float texts for people: FloatToStr, FormatFloat and StrToFloat, with the
// decimal and thousand separators of the format settings (FormatSettings.h). Files and
// streams never use these; they use the invariant texts of Numbers.h.
//
// Digits come from the value's 18 significant decimal digits, correctly rounded from its
// binary value, and are then rounded to the digits asked for with halves away from zero:
// FormatFloat("0", 2.5) is "3", FormatFloat("0.00", 1.005) is "1.00" (the double 1.005
// lies below the half).
#include <string>
#include <string_view>

#include "platform/rtl/FormatSettings.h"

// The general format with 15 significant digits: plain notation when the decimal exponent
// lies between -4 and 15 ("0.0001", "123456789012345"), else "1.5E-5", "1E20"; no trailing
// zeros; "NAN", "INF", "-INF" for values that are not finite.
std::string FloatToStr(long double value);
std::string FloatToStr(long double value, const TFormatSettings& settings);
// The general format with `precision` significant digits (1 to 18).
std::string FloatToStrGeneral(long double value, int precision, const TFormatSettings& settings);

// Formats with a mask of up to three sections "positive;negative;zero": "0" a digit,
// "#" a digit when there is one, "." the decimal separator, "," thousand grouping,
// "E+0" / "E-0" (or "e") an exponent, '...' and "..." literal text; everything else is
// copied. An empty mask gives FloatToStr. Never raises.
std::string FormatFloat(std::string_view mask, long double value);
std::string FormatFloat(std::string_view mask, long double value, const TFormatSettings& settings);

// Blanks around, an optional sign, digits with an optional decimal separator and digits,
// an optional exponent "E" or "e" with an optional sign and digits (no digits: exponent 0).
// A value out of the double's range is not a number.
bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator);
bool TryStrToFloat(std::string_view text, double& value);
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text);
