/*
 * Checks how day numbers are encoded, formatted by pattern, read back from text and converted to
 * and from ISO text. A TDateTime counts whole days from 30 December 1899 and holds the time of day
 * as a fraction, so the tests build a moment by adding EncodeDate and EncodeTime. Two fixed
 * settings, one American and one German, are passed to the formatting and reading calls, which
 * keeps those expectations apart from the machine's locale. The last test does take its settings
 * from the environment, and puts the environment back before it checks anything.
 */
#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

namespace {

// LongDateFormat and the month and day names are left at the TFormatSettings defaults, and the
// expected "Tuesday, March 5, 2024" rests on those.
TFormatSettings Us() {
  TFormatSettings s;
  s.ShortDateFormat = "m/d/yyyy";
  s.LongTimeFormat = "h:nn:ss AMPM";
  s.ShortTimeFormat = "h:nn AMPM";
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  return s;
}

TFormatSettings German() {
  TFormatSettings s;
  // The slash stands for DateSeparator, so this pattern prints 05.03.2024 once the separator is a
  // dot.
  s.ShortDateFormat = "dd/mm/yyyy";
  s.LongDateFormat = "dddd, d. mmmm yyyy";
  s.LongTimeFormat = "hh:nn:ss";
  s.ShortTimeFormat = "hh:nn";
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.DecimalSeparator = ',';
  // Only the two names that the table prints are replaced. Months count from January at 0 and days
  // from Sunday at 0, so index 2 is March in one and Tuesday in the other. The short names stay
  // English, hence "05 Mar 2024" under both settings.
  s.LongMonthNames[2] = "März";
  s.LongDayNames[2] = "Dienstag";
  return s;
}

TEST(DateTime, EncodeDecodeAroundTheEpoch) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_DOUBLE_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  int y, m, d, h, n, s, ms;
  // 36526 is 1 January 2000, and 0.75 of 24 hours is 18:00.
  DecodeDate(36526.75, y, m, d);
  DecodeTime(36526.75, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}), (std::vector<int>{2000, 1, 1, 18, 0, 0, 0}));
  // Before the epoch the fraction still counts forward from midnight.
  DecodeDate(-1.25, y, m, d);
  // -1.25 is day -1, 29 December, plus a quarter of a day, which gives 6:00.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1899, 12, 29, 6}));
  // Days of the week are numbered from Sunday as 1.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // a Tuesday
  EXPECT_EQ(DayOfWeek(0), 7);                       // a Saturday
  TDateTime r;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, r));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, r));
  // EncodeDate raises where TryEncodeDate would return false.
  EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
}

TEST(DateTime, FormatTable) {
  // The 45 milliseconds tell "zzz" (045) from "z" (45), and show that "tt" leaves them out.
  TDateTime v = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  // Each pattern is paired with its text under both settings. "mm" right after the hours means
  // minutes, so "hh:mm:ss" gives 14:07:09, while the m in "d/m/yy" is the month. An am/pm marker
  // switches the hours to twelve-hour form, and an empty pattern acts like "c".
  struct Case {
    const char* Format;
    const char* Us;
    const char* German;
  } cases[] = {
      {"c", "3/5/2024 2:07:09 PM", "05.03.2024 14:07:09"},
      {"ddddd", "3/5/2024", "05.03.2024"},
      {"dddddd", "Tuesday, March 5, 2024", "Dienstag, 5. März 2024"},
      {"d/m/yy", "5/3/24", "5.3.24"},
      {"dd mmm yyyy", "05 Mar 2024", "05 Mar 2024"},
      {"ddd dddd", "Tue Tuesday", "Tue Dienstag"},
      {"hh:mm:ss", "14:07:09", "14:07:09"},
      {"h:nn am/pm", "2:07 pm", "2:07 pm"},
      {"h:nn A/P", "2:07 P", "2:07 P"},
      {"t", "2:07 PM", "14:07"},
      {"tt", "2:07:09 PM", "14:07:09"},
      {"s.zzz z", "9.045 45", "9.045 45"},
      {"yyyy\"年\"m'月'", "2024年3月", "2024年3月"},
      {"", "3/5/2024 2:07:09 PM", "05.03.2024 14:07:09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTime(c.Format, v, Us()), c.Us) << c.Format;
    EXPECT_EQ(FormatDateTime(c.Format, v, German()), c.German) << c.Format;
  }
  // Midnight leaves the time out of "c"; 12 at night and noon in 12-hour form.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), Us()), "3/5/2024");
  EXPECT_EQ(FormatDateTime("h AMPM", EncodeTime(0, 30, 0, 0), Us()), "12 AM");
  EXPECT_EQ(FormatDateTime("h AMPM", EncodeTime(12, 30, 0, 0), Us()), "12 PM");
}

TEST(DateTime, ReadingFollowsTheShortDateFormat) {
  // German picks the settings. A Year of -1 leaves the year unchecked, for text such as "3/5" that
  // names none.
  struct Case {
    const char* Text;
    bool German;
    bool Ok;
    int Year, Month, Day;
  } cases[] = {
      {"3/5/2024", false, true, 2024, 3, 5},
      {"05.03.2024", true, true, 2024, 3, 5},
      {" 5.3.2024 ", true, true, 2024, 3, 5},
      {"2/30/2024", false, false, 0, 0, 0},
      {"3/5", false, true, -1, 3, 5},
      {"3-5-2024", false, false, 0, 0, 0},
      {"", false, false, 0, 0, 0},
      {"3/5/2024x", false, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime r = 0;
    bool ok = TryStrToDate(c.Text, r, c.German ? German() : Us());
    EXPECT_EQ(ok, c.Ok) << c.Text;
    // A rejected text has no date to decode.
    if (!ok) continue;
    int y, m, d;
    DecodeDate(r, y, m, d);
    if (c.Year > 0) {
      EXPECT_EQ(y, c.Year) << c.Text;
    }
    EXPECT_EQ(m, c.Month) << c.Text;
    EXPECT_EQ(d, c.Day) << c.Text;
  }
  // Two-digit years fall within the century window around this year.
  TDateTime r = 0;
  ASSERT_TRUE(TryStrToDate("1/2/05", r, Us()));
  int y, m, d;
  DecodeDate(r, y, m, d);
  EXPECT_EQ(y, 2005);
}

TEST(DateTime, ReadingTimesAndDateTimes) {
  TDateTime r = 0;
  ASSERT_TRUE(TryStrToTime("2:07:09 PM", r, Us()));
  EXPECT_DOUBLE_EQ(r, EncodeTime(14, 7, 9, 0));
  ASSERT_TRUE(TryStrToTime("14:07", r, German()));
  EXPECT_DOUBLE_EQ(r, EncodeTime(14, 7, 0, 0));
  // The marker is matched without regard to case, and 12 am is the start of the day.
  ASSERT_TRUE(TryStrToTime("12 am", r, Us()));
  EXPECT_DOUBLE_EQ(r, 0);
  EXPECT_FALSE(TryStrToTime("25:00", r, Us()));
  // A bare number is not a time: it needs minutes or, as in "12 am", a marker.
  EXPECT_FALSE(TryStrToTime("14", r, Us()));
  ASSERT_TRUE(TryStrToDateTime("05.03.2024 14:07:09", r, German()));
  EXPECT_DOUBLE_EQ(r, EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0));
  // A date without a time reads as midnight.
  ASSERT_TRUE(TryStrToDateTime("05.03.2024", r, German()));
  EXPECT_DOUBLE_EQ(r, EncodeDate(2024, 3, 5));
  EXPECT_FALSE(TryStrToDateTime("05.03.2024 x", r, German()));
}

TEST(DateTime, IsoTextsRoundTrip) {
  TDateTime v = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  EXPECT_EQ(DateTimeToIso(v, true, true), "2024-03-05 14:07:09");
  EXPECT_EQ(DateTimeToIso(v, true, false), "2024-03-05");
  EXPECT_EQ(DateTimeToIso(v, false, true), "14:07:09");
  TDateTime r = 0;
  // ".5" is a fraction of a second, so it comes to 500 milliseconds.
  ASSERT_TRUE(TryIsoToDateTime("2024-03-05T14:07:09.5", r));
  EXPECT_DOUBLE_EQ(r, EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 500));
  ASSERT_TRUE(TryIsoToDateTime("2024-03-05", r));
  EXPECT_DOUBLE_EQ(r, EncodeDate(2024, 3, 5));
  // A time alone leaves the day at 0, so the result is just the fraction.
  ASSERT_TRUE(TryIsoToDateTime("08:30", r));
  EXPECT_DOUBLE_EQ(r, EncodeTime(8, 30, 0, 0));
  EXPECT_FALSE(TryIsoToDateTime("2024-02-30", r));
  EXPECT_FALSE(TryIsoToDateTime("yesterday", r));
}

TEST(FormatSettings, TheLocaleGivesOneByteSeparators) {
  // de_DE is generated by scripts/setup; under it the decimal separator is a comma.
  const char* old = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  TFormatSettings s = LocaleFormatSettings();
  // Restored before the checks so that later tests see the former environment. A variable that was
  // not set is removed, since an empty one is not the same.
  if (old)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, '.');
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2024, 3, 5), s), "05.03.2024");
}

}  // namespace
