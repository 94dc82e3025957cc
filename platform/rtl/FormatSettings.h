#pragma once
// The format settings that number and date texts follow: separators, date and time
// formats, and the names of months and days. They are read once from the locale (the
// numeric settings from LC_NUMERIC, the rest from LC_TIME, as Qt's system locale reports
// them) at the first use, and a test or the program's start-up may replace them. Replace
// them only while no other thread formats: readers take them without a lock.
//
// Formats use the platform's format letters (see DateTime.h): "m/d/yyyy", "h:nn:ss AMPM";
// "/" and ":" in a format stand for DateSeparator and TimeSeparator.
#include <array>
#include <string>

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "m/d/yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  // Sunday first, as DayOfWeek counts.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // A two-digit year read by StrToDate lies within this many years before or after the
  // current year (0: the current century).
  int TwoDigitYearCenturyWindow = 50;
};

// The settings in force (read from the locale at the first call unless replaced).
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
// What the locale of the environment says, in the system code page.
TFormatSettings LocaleFormatSettings();

// The locale name the environment gives for a category ("LC_MEASUREMENT"): LC_ALL, then
// the category, then LANG, the first that is set, without its code set or modifier
// ("de_DE"); empty for the C and POSIX locales or when none is set.
std::string EnvironmentLocaleName(const char* category);
