#pragma once
// The platform's date-time value and its texts. A TDateTime counts days since
// 30 December 1899 with the time of day as the fraction (0.5 is noon); before that day
// the value is negative and its fraction still counts forward from midnight.
//
// Format letters of FormatDateTime (case does not matter): c (short date, then the long
// time unless it is midnight), d dd ddd dddd (day, padded, short name, long name),
// ddddd (short date), dddddd (long date), m mm mmm mmmm (month, padded, short name, long
// name; minutes instead when it follows an hour), yy yyyy, h hh (12-hour when the format
// holds an am/pm marker), n nn (minutes), s ss, z zzz (milliseconds), t (short time),
// tt (long time), am/pm, a/p, ampm (TimeAMString / TimePMString), / (DateSeparator),
// : (TimeSeparator), "..." and '...' literal; anything else is copied.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/FormatSettings.h"

using TDateTime = double;

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime value);
bool IsLeapYear(int year);

// The local date and time of the system clock.
TDateTime Now();
TDateTime Date();  // midnight of today
TDateTime Time();  // the time of day only

std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value);      // ShortDateFormat
std::string TimeToStr(TDateTime value);      // LongTimeFormat
std::string DateTimeToStr(TDateTime value);  // "c"

// Dates in the order of ShortDateFormat's day, month and year, with DateSeparator
// (the year may be left out: this year; a year of one or two digits lies within
// TwoDigitYearCenturyWindow); times "h:n[:s[.z]]" with TimeSeparator and an optional am/pm
// text; a date and time is a date, blanks, then a time.
bool TryStrToDate(std::string_view text, TDateTime& result);
bool TryStrToTime(std::string_view text, TDateTime& result);
bool TryStrToDateTime(std::string_view text, TDateTime& result);
bool TryStrToDate(std::string_view text, TDateTime& result, const TFormatSettings& settings);
bool TryStrToTime(std::string_view text, TDateTime& result, const TFormatSettings& settings);
bool TryStrToDateTime(std::string_view text, TDateTime& result, const TFormatSettings& settings);
// Raise EConvertError "'%s' is not a valid date" / "time" / "date and time".
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);

// ISO 8601 texts, independent of the locale: "2024-03-05", "2024-03-05 14:30:00", "14:30:00"
// (the data layer's form). Reading accepts "T" for the blank and fractions of seconds.
std::string DateTimeToIso(TDateTime value, bool date, bool time);
bool TryIsoToDateTime(std::string_view text, TDateTime& result);
