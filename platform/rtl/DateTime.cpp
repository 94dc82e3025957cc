/*
 * Converts between date and time fields, text and TDateTime, a floating-point count of days from
 * 1899-12-30 whose fraction is the time of day. Formatting splits the value once into fields and
 * then walks the format string, calling itself for specifiers that stand for a whole format from
 * the settings. Reading moves a scanner over the text: the date part is tried first, the time
 * continues from where it stopped, and the encoders check the ranges. The Try functions report
 * failure by returning false, while the StrTo and Encode functions wrap them and raise
 * EConvertError.
 */
#include "DateTime.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Rounding.h"

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixDelta = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February are counted with the year before, so a leap day is the last day of its
  // counting year and the month lengths before it never vary.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years, which keeps yoe within
  // 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The fraction gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
  // April, 308 / 5 = 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the shifted year is 1969, so era is 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// This undoes DaysFromCivil step by step, with the same eras of 400 years and the same years
// starting in March. Day 0 gives yoe 369 and doy 306, then mp 10, which is January 1 of 1969 + 1.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365; otherwise the last days of a long span would
  // land in the following year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// The month must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The day number and the milliseconds of the day; the time of a negative value counts
// forward from midnight as well.
void Split(TDateTime v, std::int64_t& dayNumber, std::int64_t& msec) {
  // NaN and infinities cannot be converted to an integer, so they count as day 0 at midnight.
  if (!std::isfinite(v)) v = 0;
  // Truncation goes towards zero and the fraction loses its sign: -1.25 is day -1 at 06:00, not
  // day -2 at 18:00.
  long double whole = std::trunc(static_cast<long double>(v));
  long double frac = std::fabs(static_cast<long double>(v) - whole);
  dayNumber = static_cast<std::int64_t>(whole);
  msec = RoundHalfEven(frac * kMSecsPerDay);
  // Rounding can reach a full day, as 0.999999999999 does. It is held at 23:59:59.999, so the hour
  // never becomes 24 and the date does not move on.
  if (msec >= kMSecsPerDay) msec = kMSecsPerDay - 1;
}

// Only the text is lowered, so word must be given in lower case.
bool SameLetters(std::string_view s, std::size_t pos, std::string_view word) {
  if (pos + word.size() > s.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[pos + i])) != word[i]) return false;
  return true;
}

std::string Pad(int v, int width) {
  // The width is a minimum and digits are never cut: day 12 under a single "d" is still "12".
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

class TDateFormatter {
 public:
  TDateFormatter(TDateTime v, const TFormatSettings& fs) : fs_(fs) {
    std::int64_t dayNumber = 0, ms = 0;
    Split(v, dayNumber, ms);
    CivilFromDays(dayNumber - kUnixDelta, year_, month_, day_);
    hour_ = static_cast<int>(ms / 3600000);
    minute_ = static_cast<int>(ms / 60000 % 60);
    second_ = static_cast<int>(ms / 1000 % 60);
    msec_ = static_cast<int>(ms % 1000);
    // The second modulo lifts negative remainders: day 0 gives -1, then 6, a Saturday.
    dow_ = static_cast<int>(((dayNumber - 1) % 7 + 7) % 7);  // 0 = Sunday; day 1 was a Sunday
    // Taken after rounding to milliseconds, so a value a hair off midnight still counts as
    // midnight.
    midnight_ = ms == 0;
  }

  // A run of the same letter in either case forms one specifier, and its length selects the form.
  // Nested formats append to the same output but track afterHour on their own, starting from
  // false.
  void Append(std::string_view f, std::string& out, int depth = 0) {
    if (depth > 2) return;  // "c" inside ShortDateFormat inside ... stops here
    // Tells minutes from months for "m". Separators and literal text leave it set, so "hh:mm"
    // prints minutes, while "mm/dd" prints the month.
    bool afterHour = false;
    for (std::size_t i = 0; i < f.size();) {
      char c = f[i];
      char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::size_t run = 1;
      while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == lc) ++run;
      switch (lc) {
        case '"':
        case '\'': {
          // Quoted text is copied as it stands, and the other kind of quote is an ordinary
          // character inside it. Without a closing quote, the rest of the format is literal.
          std::size_t j = i + 1;
          while (j < f.size() && f[j] != c) out += f[j++];
          i = j < f.size() ? j + 1 : j;
          continue;
        }
        case 'c':
          Append(fs_.ShortDateFormat, out, depth + 1);
          // At exactly midnight "c" shows the date alone.
          if (!midnight_) {
            out += ' ';
            Append(fs_.LongTimeFormat, out, depth + 1);
          }
          i += 1;
          continue;
        case 'd':
          if (run >= 6) {
            Append(fs_.LongDateFormat, out, depth + 1);
            // Letters beyond the longest form are left for the next round, so seven "d" give the
            // long date followed by the day number.
            run = 6;
          } else if (run == 5) {
            Append(fs_.ShortDateFormat, out, depth + 1);
          } else if (run == 4) {
            out += fs_.LongDayNames[static_cast<std::size_t>(dow_)];
          } else if (run == 3) {
            out += fs_.ShortDayNames[static_cast<std::size_t>(dow_)];
          } else {
            out += Pad(day_, static_cast<int>(run));
          }
          afterHour = false;
          i += run;
          continue;
        case 'm':
          // Only "m" and "mm" can mean minutes; "mmm" after an hour is still the month's short
          // name.
          if (afterHour && run <= 2) {
            out += Pad(minute_, static_cast<int>(run));
          } else if (run >= 4) {
            out += fs_.LongMonthNames[static_cast<std::size_t>(month_ - 1)];
            run = 4;
          } else if (run == 3) {
            out += fs_.ShortMonthNames[static_cast<std::size_t>(month_ - 1)];
          } else {
            out += Pad(month_, static_cast<int>(run));
          }
          afterHour = false;
          i += run;
          continue;
        case 'y':
          // One or two letters give the last two digits, so 2005 becomes "05"; longer runs give at
          // least four digits and are used up whole.
          if (run <= 2)
            out += Pad(year_ % 100, 2);
          else
            out += Pad(year_, 4);
          afterHour = false;
          i += run;
          continue;
        case 'h': {
          run = std::min<std::size_t>(run, 2);
          int h = hour_;
          // The form of the hour depends on text further on, so the rest of the format is searched
          // first. With a marker, hour 0 becomes 12 and hour 13 becomes 1.
          if (HasAmPm(f, i + run)) {
            h %= 12;
            if (h == 0) h = 12;
          }
          out += Pad(h, static_cast<int>(run));
          afterHour = true;
          i += run;
          continue;
        }
        case 'n':
          run = std::min<std::size_t>(run, 2);
          out += Pad(minute_, static_cast<int>(run));
          afterHour = false;
          i += run;
          continue;
        case 's':
          run = std::min<std::size_t>(run, 2);
          out += Pad(second_, static_cast<int>(run));
          afterHour = false;
          i += run;
          continue;
        case 'z':
          // Millisecond 7 is "007" under "zzz" and plain "7" under "z".
          if (run >= 3) {
            out += Pad(msec_, 3);
            run = 3;
          } else {
            out += std::to_string(msec_);
            run = 1;
          }
          afterHour = false;
          i += run;
          continue;
        case 't':
          if (run >= 2) {
            Append(fs_.LongTimeFormat, out, depth + 1);
            run = 2;
          } else {
            Append(fs_.ShortTimeFormat, out, depth + 1);
          }
          afterHour = false;
          i += run;
          continue;
        case 'a':
          // The letters are taken from the format itself, which keeps their case: "AM/PM" gives
          // "PM" at 13:00 and "am/pm" gives "pm". Only "ampm" uses the texts of the settings.
          if (SameLetters(f, i, "am/pm")) {
            std::string_view word = f.substr(hour_ < 12 ? i : i + 3, 2);
            out += word;
            i += 5;
          } else if (SameLetters(f, i, "a/p")) {
            out += f[hour_ < 12 ? i : i + 2];
            i += 3;
          } else if (SameLetters(f, i, "ampm")) {
            out += hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
            i += 4;
          } else {
            out += c;
            i += 1;
          }
          continue;
        case '/':
          // The slash stands for the configured separator, as the colon does for times; a literal
          // one has to be quoted in the format.
          out += fs_.DateSeparator;
          i += 1;
          continue;
        case ':':
          out += fs_.TimeSeparator;
          i += 1;
          continue;
        default:
          out += c;
          i += 1;
          continue;
      }
    }
  }

 private:
  // An am/pm marker anywhere after pos makes the hours 12-hour ones.
  static bool HasAmPm(std::string_view f, std::size_t pos) {
    // Quoted text is passed over, so a word such as 'a/p' printed literally does not switch the
    // hours to 12-hour form.
    char quote = 0;
    for (std::size_t i = pos; i < f.size(); ++i) {
      char c = f[i];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
      if (SameLetters(f, i, "am/pm") || SameLetters(f, i, "a/p") || SameLetters(f, i, "ampm")) return true;
    }
    return false;
  }

  const TFormatSettings& fs_;
  int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0, dow_ = 0;
  bool midnight_ = true;
};

// ---- Reading

struct TScanner {
  // The scanner holds a view, so the text must outlive it. Reads skip blanks first and do so even
  // when they then fail, so a caller that wants to try something else must restore pos or start a
  // new scanner.
  std::string_view s;
  std::size_t pos = 0;
  void SkipBlanks() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  bool Number(int& v, int& digits) {
    SkipBlanks();
    digits = 0;
    long long n = 0;
    // Nine digits at most keep the value within an int; a tenth stays unread, for the caller's
    // next check to trip over.
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && digits < 9) {
      n = n * 10 + (s[pos++] - '0');
      ++digits;
    }
    v = static_cast<int>(n);
    return digits > 0;
  }
  bool Char(char c) {
    SkipBlanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos >= s.size();
  }
};

// The order of day, month and year in the short date format: "dmy", "mdy" or "ymd".
std::string DateOrder(const std::string& format) {
  // The first appearance of each letter outside quotes sets the order: "dd/mm/yyyy" gives "dmy",
  // and repeated letters add nothing.
  std::string order;
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((lc == 'd' || lc == 'm' || lc == 'y') && order.find(lc) == std::string::npos) order += lc;
  }
  // A format without all three parts falls back to a full order, so ScanDate can index three
  // letters without checking.
  if (order.size() != 3) return "mdy";
  return order;
}

int CurrentYear() {
  int y = 0, m = 0, d = 0;
  DecodeDate(Date(), y, m, d);
  return y;
}

bool ScanDate(TScanner& sc, TDateTime& result, const TFormatSettings& fs) {
  int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  int count = 0;
  for (; count < 3; ++count) {
    // A missing separator ends the date without an error, which is how "12/5" is accepted and how
    // a time after the date is left for ScanTime. Once a separator has been read, a number must
    // follow.
    if (count > 0 && !sc.Char(fs.DateSeparator)) break;
    if (!sc.Number(n[count], digits[count])) return false;
  }
  // A lone number is no date. This is also what sends "10:30" on to the time reader in
  // TryStrToDateTime when the date separator is not a colon.
  if (count < 2) return false;
  std::string order = DateOrder(fs.ShortDateFormat);
  int year = 0, month = 0, day = 0, yearDigits = 4;
  if (count == 3) {
    for (int i = 0; i < 3; ++i) {
      if (order[static_cast<std::size_t>(i)] == 'd') day = n[i];
      if (order[static_cast<std::size_t>(i)] == 'm') month = n[i];
      if (order[static_cast<std::size_t>(i)] == 'y') {
        year = n[i];
        yearDigits = digits[i];
      }
    }
  } else {
    // No year: the two numbers in the order of day and month.
    std::string dm;
    for (char c : order)
      if (c != 'y') dm += c;
    day = dm[0] == 'd' ? n[0] : n[1];
    month = dm[0] == 'd' ? n[1] : n[0];
    year = CurrentYear();
  }
  // The number of digits typed decides, not the value: "05" is placed in a century, while "0005"
  // stays the year 5.
  if (yearDigits <= 2) {
    int now = CurrentYear();
    if (fs.TwoDigitYearCenturyWindow > 0) {
      // The window opens this many years before the current one. With 2020 as the current year and
      // a window of 50, the threshold is 1970: "70" becomes 1970, while "69" first becomes 1969,
      // lies below the threshold and moves to 2069.
      int threshold = now - fs.TwoDigitYearCenturyWindow;
      year += threshold / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && year < threshold) year += 100;
    } else {
      year += now / 100 * 100;
    }
  }
  return TryEncodeDate(year, month, day, result);
}

bool ScanTime(TScanner& sc, TDateTime& result, const TFormatSettings& fs) {
  int h = 0, m = 0, s = 0, ms = 0, digits = 0;
  // An am/pm text may also stand before the time.
  auto scanAmPm = [&](int& pm) {
    sc.SkipBlanks();
    std::string_view rest = sc.s.substr(sc.pos);
    auto match = [&](const std::string& word) {
      // An empty text in the settings would match anywhere, so it is passed over in favour of the
      // plain "AM" and "PM".
      if (word.empty() || rest.size() < word.size()) return false;
      for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(rest[i])) != std::tolower(static_cast<unsigned char>(word[i])))
          return false;
      sc.pos += word.size();
      return true;
    };
    if (match(fs.TimeAMString) || match("AM")) pm = 0;
    else if (match(fs.TimePMString) || match("PM")) pm = 1;
  };
  int pm = -1;
  scanAmPm(pm);
  if (!sc.Number(h, digits)) return false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(m, digits)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(s, digits)) return false;
      if (sc.Char(fs.DecimalSeparator) || sc.Char('.')) {
        if (!sc.Number(ms, digits)) return false;
        // The digits are a decimal fraction, so their count matters: "5" becomes 500 and "1234"
        // becomes 123, cut and not rounded.
        while (digits > 3) {
          ms /= 10;
          --digits;
        }
        while (digits < 3) {
          ms *= 10;
          ++digits;
        }
      }
    }
  } else if (pm < 0) {
    // A bare number is a time only with an am/pm text after it.
    std::size_t save = sc.pos;
    scanAmPm(pm);
    if (pm < 0) {
      sc.pos = save;
      return false;
    }
  }
  // A marker is read after the time only if none stood before it; in "AM 3:00 PM" the second one
  // stays unread and the callers' AtEnd test refuses the text.
  if (pm < 0) scanAmPm(pm);
  if (pm >= 0) {
    // With a marker the hour must be 1 to 12. 12 AM becomes 0 and 12 PM becomes 12, because 12 is
    // set to 0 before the half day is added.
    if (h < 1 || h > 12) return false;
    if (h == 12) h = 0;
    h += pm * 12;
  }
  return TryEncodeTime(h, m, s, ms, result);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // The month is tested before DaysInMonth, which would otherwise index outside its table. On
  // failure result is left untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    return false;
  // The fields are summed as whole milliseconds and divided once, so rounding happens only once:
  // 06:00 is 21600000 / 86400000 = 0.25.
  result = static_cast<double>((hour * 3600000LL + minute * 60000LL + second * 1000LL + msec)) / kMSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, minute, second, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  std::int64_t dayNumber = 0, ms = 0;
  Split(value, dayNumber, ms);
  CivilFromDays(dayNumber - kUnixDelta, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  std::int64_t dayNumber = 0, ms = 0;
  Split(value, dayNumber, ms);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime value) {
  std::int64_t dayNumber = 0, ms = 0;
  Split(value, dayNumber, ms);
  // The same weekday arithmetic as in TDateFormatter, but counted from 1 for Sunday to 7 for
  // Saturday.
  return static_cast<int>(((dayNumber - 1) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  using namespace std::chrono;
  // The clock is read once for both parts, so the date and the time cannot fall on different sides
  // of midnight.
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  TDateTime d = 0, tm = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d);
  // The C library may report second 60 for a leap second; TryEncodeTime would refuse it and the
  // time would stay 0, so it is held at 59.
  TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms), tm);
  return d + tm;
}

TDateTime Date() { return std::floor(Now()); }

TDateTime Time() {
  TDateTime n = Now();
  return n - std::floor(n);
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
  std::string out;
  TDateFormatter f(value, settings);
  // An empty format means "c", the short date with the long time unless it is midnight.
  f.Append(format.empty() ? std::string_view("c") : format, out);
  return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime("ddddd", value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime("tt", value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

bool TryStrToDate(std::string_view text, TDateTime& result, const TFormatSettings& fs) {
  TScanner sc{text};
  TDateTime d = 0;
  // Anything left after the date makes the whole text invalid, and result is written only when all
  // of it was understood.
  if (!ScanDate(sc, d, fs) || !sc.AtEnd()) return false;
  result = d;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& result, const TFormatSettings& fs) {
  TScanner sc{text};
  TDateTime t = 0;
  if (!ScanTime(sc, t, fs) || !sc.AtEnd()) return false;
  result = t;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& result, const TFormatSettings& fs) {
  TScanner sc{text};
  TDateTime d = 0, t = 0;
  // ScanDate may have moved the scanner before it failed, so the time is read by a fresh one from
  // the start of the text.
  if (!ScanDate(sc, d, fs)) {
    // A time alone is a time on day 0.
    TScanner tsc{text};
    if (!ScanTime(tsc, t, fs) || !tsc.AtEnd()) return false;
    result = t;
    return true;
  }
  if (!sc.AtEnd()) {
    if (!ScanTime(sc, t, fs) || !sc.AtEnd()) return false;
  }
  // For days before day 0 the time is subtracted, which matches how Split reads the fraction: day
  // -1 at 06:00 is -1.25, and adding would give -0.75, which is day 0 at 18:00.
  result = d < 0 ? d - t : d + t;
  return true;
}

bool TryStrToDate(std::string_view text, TDateTime& result) { return TryStrToDate(text, result, FormatSettings()); }
bool TryStrToTime(std::string_view text, TDateTime& result) { return TryStrToTime(text, result, FormatSettings()); }
bool TryStrToDateTime(std::string_view text, TDateTime& result) {
  return TryStrToDateTime(text, result, FormatSettings());
}

TDateTime StrToDate(std::string_view text) {
  TDateTime r = 0;
  if (!TryStrToDate(text, r)) throw EConvertError(Format("'%s' is not a valid date", text));
  return r;
}

TDateTime StrToTime(std::string_view text) {
  TDateTime r = 0;
  if (!TryStrToTime(text, r)) throw EConvertError(Format("'%s' is not a valid time", text));
  return r;
}

TDateTime StrToDateTime(std::string_view text) {
  TDateTime r = 0;
  if (!TryStrToDateTime(text, r)) throw EConvertError(Format("'%s' is not a valid date and time", text));
  return r;
}

std::string DateTimeToIso(TDateTime value, bool date, bool time) {
  // Built once and given its own separators, so the slashes in the format below come out as '-'
  // whatever the user's settings are.
  static const TFormatSettings iso = [] {
    TFormatSettings s;
    s.DateSeparator = '-';
    s.TimeSeparator = ':';
    return s;
  }();
  std::string out;
  if (date) out += FormatDateTime("yyyy/mm/dd", value, iso);
  if (date && time) out += ' ';
  // Minutes are written as "nn", which does not depend on an hour standing before it.
  if (time) out += FormatDateTime("hh:nn:ss", value, iso);
  return out;
}

bool TryIsoToDateTime(std::string_view text, TDateTime& result) {
  TScanner sc{text};
  TDateTime d = 0, t = 0;
  int y = 0, m = 0, day = 0, digits = 0;
  std::size_t start = sc.pos;
  bool haveDate = false;
  // Four digits followed by '-' mark a date. For "10:30" the year has only two digits, so the test
  // fails and the scanner goes back to the start to read a time.
  if (sc.Number(y, digits) && digits == 4 && sc.Char('-') && sc.Number(m, digits) && sc.Char('-') &&
      sc.Number(day, digits)) {
    // Text shaped like a date but naming an impossible day fails here and is not read again as a
    // time.
    if (!TryEncodeDate(y, m, day, d)) return false;
    haveDate = true;
    // Only the letter T needs stepping over; a blank between date and time is skipped by the
    // scanner anyway.
    if (sc.pos < text.size() && (text[sc.pos] == 'T' || text[sc.pos] == 't')) ++sc.pos;
  } else {
    sc.pos = start;
  }
  if (!sc.AtEnd()) {
    int h = 0, n = 0, s = 0, ms = 0;
    if (!sc.Number(h, digits) || !sc.Char(':') || !sc.Number(n, digits)) return false;
    if (sc.Char(':')) {
      if (!sc.Number(s, digits)) return false;
      if (sc.Char('.')) {
        if (!sc.Number(ms, digits)) return false;
        while (digits > 3) {
          // As in ScanTime, a longer fraction is cut to milliseconds and a shorter one is filled
          // up with zeros.
          ms /= 10;
          --digits;
        }
        while (digits < 3) {
          ms *= 10;
          ++digits;
        }
      }
    }
    // A zone suffix ("Z", "+02:00") is not read: the data layer stores local times.
    if (!sc.AtEnd()) return false;
    if (!TryEncodeTime(h, n, s, ms, t)) return false;
  } else if (!haveDate) {
    // Neither a date nor a time was found, which is the case for empty or blank text.
    return false;
  }
  result = d < 0 ? d - t : d + t;
  return true;
}
