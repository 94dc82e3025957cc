#include "FormatSettings.h"

#include <QLocale>
#include <algorithm>
#include <QString>
#include <cstdlib>
#include <mutex>

#include "platform/rtl/QtText.h"

namespace {

// One byte of the system code page for a separator, or the fallback.
char SingleByte(const QString& text, char fallback) {
  if (text.size() == 1 && text[0].isSpace()) return ' ';
  std::string bytes = FromQString(text);
  return bytes.size() == 1 ? bytes[0] : fallback;
}

// Qt's date and time format letters to the platform's. Qt writes months "M", minutes "m",
// 24-hour hours "H", day periods "AP" or "B"; the platform writes "m" for both months and
// minutes (minutes after an hour), "h" for hours (12-hour when an am/pm marker is present)
// and "AMPM". Time zones ("t") are dropped; literal text is quoted.
std::string ConvertQtFormat(const QString& qt, char separator, char& foundSeparator) {
  std::string out;
  QString literal;
  auto flushLiteral = [&] {
    if (literal.isEmpty()) return;
    out += '"';
    out += FromQString(literal);
    out += '"';
    literal.clear();
  };
  for (qsizetype i = 0; i < qt.size();) {
    QChar c = qt[i];
    qsizetype run = 1;
    while (i + run < qt.size() && qt[i + run] == c) ++run;
    if (c == '\'') {
      // Quoted literal; '' is one quote.
      qsizetype j = i + 1;
      QString text;
      while (j < qt.size()) {
        if (qt[j] == '\'') {
          if (j + 1 < qt.size() && qt[j + 1] == '\'') {
            text += '\'';
            j += 2;
            continue;
          }
          break;
        }
        text += qt[j++];
      }
      literal += text.isEmpty() && j == i + 1 ? QString("'") : text;
      i = j + 1;
      continue;
    }
    if (c == 'd' || c == 'y' || c == 'M' || c == 'h' || c == 'H' || c == 'm' || c == 's' ||
        c == 'z' || c == 'A' || c == 'a' || c == 'B' || c == 't') {
      flushLiteral();
      switch (c.unicode()) {
        case 'd': out += std::string(std::min<qsizetype>(run, 4), 'd'); break;
        case 'y': out += run >= 3 ? "yyyy" : "yy"; break;
        case 'M': out += std::string(std::min<qsizetype>(run, 4), 'm'); break;
        case 'h':
        case 'H': out += run >= 2 ? "hh" : "h"; break;
        case 'm': out += run >= 2 ? "nn" : "n"; break;
        case 's': out += run >= 2 ? "ss" : "s"; break;
        case 'z': out += run >= 3 ? "zzz" : "z"; break;
        case 't':
          // Drop the zone and the blank or bracket around it.
          while (!out.empty() && (out.back() == ' ' || out.back() == '[')) out.pop_back();
          if (i + run < qt.size() && qt[i + run] == ']') ++run;
          break;
        default:  // A, a, AP, ap, B
          out += "AMPM";
          if ((c == 'A' || c == 'a') && i + run < qt.size() && (qt[i + run] == 'P' || qt[i + run] == 'p'))
            ++run;
          break;
      }
      i += run;
      continue;
    }
    // A separator between fields.
    std::string bytes = FromQString(QString(c));
    if (bytes.size() == 1 && !c.isLetterOrNumber() && c != ' ' && c != '"') {
      if (!foundSeparator) foundSeparator = bytes[0];
      if (bytes[0] == foundSeparator) {
        flushLiteral();
        out += separator;
        ++i;
        continue;
      }
    }
    if (c == ' ' && literal.isEmpty()) {
      out += ' ';
      ++i;
      continue;
    }
    literal += c;
    ++i;
  }
  flushLiteral();
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Short dates carry four-digit years: a two-digit year loses the century on the way back.
std::string WidenYear(std::string f) {
  auto p = f.find("yy");
  if (p != std::string::npos && f.compare(p, 4, "yyyy") != 0) f.insert(p, "yy");
  return f;
}

// The locale that the environment names for one category, as Qt reads it ("de_DE"); Qt's
// own system locale is fixed at its first use, so it is not asked.
QLocale EnvironmentLocale(const char* category) {
  std::string name = EnvironmentLocaleName(category);
  if (name.empty()) return QLocale::c();
  return QLocale(QString::fromStdString(name));
}

TFormatSettings& Current() {
  static TFormatSettings settings = LocaleFormatSettings();
  return settings;
}

std::once_flag& InitFlag() {
  static std::once_flag flag;
  return flag;
}

}  // namespace

std::string EnvironmentLocaleName(const char* category) {
  const char* names[] = {"LC_ALL", category, "LANG"};
  std::string name;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (v && *v) {
      name = v;
      break;
    }
  }
  auto cut = name.find_first_of(".@");
  if (cut != std::string::npos) name.erase(cut);
  if (name == "C" || name == "POSIX") name.clear();
  return name;
}

TFormatSettings LocaleFormatSettings() {
  TFormatSettings s;
  QLocale numeric = EnvironmentLocale("LC_NUMERIC");
  if (numeric.language() != QLocale::C) {
  s.DecimalSeparator = SingleByte(numeric.decimalPoint(), '.');
  s.ThousandSeparator = SingleByte(numeric.groupSeparator(), s.DecimalSeparator == ',' ? '.' : ',');
  if (s.ThousandSeparator == s.DecimalSeparator) s.ThousandSeparator = s.DecimalSeparator == ',' ? '.' : ',';
  }

  QLocale l = EnvironmentLocale("LC_TIME");
  if (l.language() == QLocale::C) return s;  // the built-in defaults of the header
  char dateSep = 0, timeSep = 0, unused = 0;
  s.ShortDateFormat = WidenYear(ConvertQtFormat(l.dateFormat(QLocale::ShortFormat), '/', dateSep));
  s.DateSeparator = dateSep ? dateSep : '/';
  unused = s.DateSeparator;
  s.LongDateFormat = ConvertQtFormat(l.dateFormat(QLocale::LongFormat), '/', unused);
  s.LongTimeFormat = ConvertQtFormat(l.timeFormat(QLocale::LongFormat), ':', timeSep);
  s.TimeSeparator = timeSep ? timeSep : ':';
  unused = s.TimeSeparator;
  s.ShortTimeFormat = ConvertQtFormat(l.timeFormat(QLocale::ShortFormat), ':', unused);
  s.TimeAMString = FromQString(l.amText());
  s.TimePMString = FromQString(l.pmText());
  for (int m = 1; m <= 12; ++m) {
    s.ShortMonthNames[m - 1] = FromQString(l.monthName(m, QLocale::ShortFormat));
    s.LongMonthNames[m - 1] = FromQString(l.monthName(m, QLocale::LongFormat));
  }
  for (int d = 0; d < 7; ++d) {
    int qtDay = d == 0 ? 7 : d;  // Qt counts Monday 1 .. Sunday 7
    s.ShortDayNames[d] = FromQString(l.dayName(qtDay, QLocale::ShortFormat));
    s.LongDayNames[d] = FromQString(l.dayName(qtDay, QLocale::LongFormat));
  }
  return s;
}

const TFormatSettings& FormatSettings() {
  std::call_once(InitFlag(), [] { Current(); });
  return Current();
}

void SetFormatSettings(const TFormatSettings& settings) {
  std::call_once(InitFlag(), [] { Current(); });
  Current() = settings;
}
