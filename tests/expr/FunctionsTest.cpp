/*
 * Checks the built-in functions through whole expression texts: each one is compiled and evaluated
 * by Evaluate, and IsValue compares kind and value. Most cases sit in tables, so a new one is
 * usually just a row. Results depend on process-wide state, namely the format settings, the system
 * code page and the C locale; tests that change it put it back through a scoped object, a fixture
 * or by hand. Text positions and lengths are counted in bytes, yet results hold whole characters,
 * which the double-byte and UTF-8 tests pin down.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "expr/VXExpr.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "tests/expr/ExprTesting.h"

namespace {

using K = TVXEvKind;

// IsValue reads Value according to Kind. For errors it is the exact message, so "" demands an
// empty message and does not mean that any will do.
struct TCase {
  const char* Text;
  K Kind;
  const char* Value;
};

// Failures are values of kind error, not exceptions. Functions treat a failed argument
// differently: UPPER passes the inner message on, STR puts its own in place, and TYPEOF reports
// ERROR as an ordinary string. IF gives the chosen branch alone, so IF(FALSE, 1/0, 2) is 2. COPY
// treats a start below 1 as 1 and gives an empty string for a start past the end or a negative
// length; it takes integers only, so a length of 1.0 is an error.
TEST(BuiltinFunctions, Table) {
  // INT cuts towards zero and keeps the low 32 bits: 4294967298 is 2^32 + 2 and gives 2. DIV first
  // rounds float operands to the nearest integer, halves to the even one, then cuts the quotient:
  // 7.5 becomes 8 and 8 / 2 is 4, while 2.5 becomes 2 and 3.5 becomes 4. A divisor of 0.4 rounds
  // to 0 and counts as division by zero. -2147483648 divided by -1 would be 2147483648, one more
  // than the largest 32-bit integer, and is refused.
  const TCase cases[] = {
      {"TRUE()", K::evkBoolean, "true"},
      {"FALSE", K::evkBoolean, "false"},
      {"TRUE(1)", K::evkError, "Too many arguments"},
      {"FALSE(1, 2)", K::evkError, "Too many arguments"},
      {"IF(TRUE, 'a', 'b')", K::evkString, "a"},
      {"IF(1 > 2, 'a', 2.5)", K::evkFloat, "2.5"},
      {"IF(1, 'a', 'b')", K::evkError, "Wrong arguments for IF"},
      {"IF(TRUE, 'a')", K::evkError, "Wrong arguments for IF"},
      {"IF(TRUE, 1/0, 2)", K::evkError, "Cannot divide by 0"},
      {"IF(FALSE, 1/0, 2)", K::evkInteger, "2"},
      {"TYPEOF(1)", K::evkString, "INTEGER"},
      {"TYPEOF(1.5)", K::evkString, "FLOAT"},
      {"TYPEOF('x')", K::evkString, "STRING"},
      {"TYPEOF(TRUE)", K::evkString, "BOOLEAN"},
      {"TYPEOF(1/0)", K::evkString, "ERROR"},
      {"TYPEOF(1, 2)", K::evkError, "Wrong arguments for TypeOf"},
      {"INT(2.7)", K::evkInteger, "2"},
      {"INT(-2.7)", K::evkInteger, "-2"},
      {"INT(7)", K::evkInteger, "7"},
      {"INT(4294967298.5)", K::evkInteger, "2"},  // low 32 bits of 4294967298
      {"INT('a')", K::evkError, "Wrong arguments for INT"},
      {"INT()", K::evkError, "Wrong arguments for INT"},
      {"INT(1E300)", K::evkError, "Wrong arguments for INT"},
      {"INT(1E300 * 1E300)", K::evkError, "Wrong arguments for INT"},                  // infinite
      {"INT(1E300 * 1E300 - 1E300 * 1E300)", K::evkError, "Wrong arguments for INT"},  // not a number
      {"DIV(1E300 * 1E300, 1)", K::evkError, "Wrong arguments for DIV"},
      {"DIV(1, 1E300 * 1E300 - 1E300 * 1E300)", K::evkError, "Wrong arguments for DIV"},
      {"FRAC(5)", K::evkFloat, "0"},
      {"FRAC(2.75)", K::evkFloat, "0.75"},
      {"FRAC(-2.5)", K::evkFloat, "-0.5"},
      {"FRAC('a')", K::evkError, ""},
      {"SQRT(9)", K::evkFloat, "3"},
      {"SQRT(2.25)", K::evkFloat, "1.5"},
      {"SQRT(-1)", K::evkError, "Invalid argument to SQRT function"},
      {"SQRT('4')", K::evkError, "Invalid argument to SQRT function"},
      {"SQRT()", K::evkError, "Invalid argument to SQRT function"},
      {"DIV(7, 2)", K::evkInteger, "3"},
      {"DIV(-7, 2)", K::evkInteger, "-3"},
      {"DIV(7.5, 2)", K::evkInteger, "4"},
      {"DIV(2.5, 1)", K::evkInteger, "2"},
      {"DIV(3.5, 1)", K::evkInteger, "4"},
      {"DIV(-2.5, 1)", K::evkInteger, "-2"},
      {"DIV(5, 0)", K::evkError, "Division by Zero"},
      {"DIV(1, 0.4)", K::evkError, "Division by Zero"},
      {"DIV('6', 3)", K::evkError, "Wrong arguments for DIV"},
      {"DIV(6)", K::evkError, "Wrong arguments for DIV"},
      // The quotient that does not fit, and floats out of range or not finite.
      {"DIV(0 - 2147483648, 0 - 1)", K::evkError, "Wrong arguments for DIV"},
      {"DIV(1E300, 2)", K::evkError, "Wrong arguments for DIV"},
      {"DIV(2, 1E19)", K::evkError, "Wrong arguments for DIV"},
      {"DIV(0 - 2147483648, 1)", K::evkInteger, "-2147483648"},
      {"STR(12)", K::evkString, "12"},
      {"STR(-3)", K::evkString, "-3"},
      {"STR(2.5)", K::evkString, "2.5"},
      {"STR(TRUE)", K::evkString, "True"},
      {"STR('x')", K::evkError, "Conversion error"},
      {"STR(1/0)", K::evkError, "Conversion error"},
      {"UPPER('abc Def')", K::evkString, "ABC DEF"},
      {"LOWER('ABC Def')", K::evkString, "abc def"},
      {"UPPER(5)", K::evkError, ""},
      {"UPPER(SQRT(-1))", K::evkError, "Invalid argument to SQRT function"},
      {"UPPER('a', 'b')", K::evkError, "Missing argument for UPPER"},
      {"LOWER()", K::evkError, "Missing argument for LOWER"},
      {"PRETTY('hELLO wORLD')", K::evkString, "Hello world"},
      {"PRETTY('')", K::evkString, ""},
      {"PRETTY(1)", K::evkError, ""},
      {"PRETTY()", K::evkError, "Missing argument for PRETTY"},
      {"COPY('abcdef', 2, 3)", K::evkString, "bcd"},
      {"COPY('abc', 0, 2)", K::evkString, "ab"},
      {"COPY('abc', 5, 1)", K::evkString, ""},
      {"COPY('abc', 2,-1)", K::evkString, ""},
      {"COPY('abc', 2, 10)", K::evkString, "bc"},
      {"COPY('abc',-5, 2)", K::evkString, "ab"},
      {"COPY('', 1, 2)", K::evkString, ""},
      {"COPY('abc', 2, 1.0)", K::evkError, ""},
      {"COPY('abc', 2)", K::evkError, ""},
      {"COPY('abc', 2147483647, 2147483647)", K::evkString, ""},
      {"FORMATNUMERIC('0.00', 3)", K::evkString, "3.00"},
      {"FORMATNUMERIC('#,##0.0', 1234.56)", K::evkString, "1,234.6"},
      {"FORMATNUMERIC(3, '0.00')", K::evkError, ""},
      {"FORMATNUMERIC('0.00')", K::evkError, ""},
      {"TIME(1)", K::evkError, ""},
      {"DATE(1)", K::evkError, ""},
  };
  // Pins the separators, whatever the machine's locale. A decimal point makes the helper choose a
  // comma for thousands, which the row expecting "1,234.6" needs.
  TScopedFormatSettings settings('.');
  for (const TCase& c : cases) EXPECT_TRUE(IsValue(Evaluate(c.Text), c.Kind, c.Value)) << "«" << c.Text << "»";
}

TEST(BuiltinFunctions, DecimalCommaInResults) {
  // The separator affects the output; the number in the expression text is still written with a
  // point.
  TScopedFormatSettings settings(',');
  EXPECT_TRUE(IsValue(Evaluate("FORMATNUMERIC('0.00', 3)"), K::evkString, "3,00"));
  EXPECT_TRUE(IsValue(Evaluate("STR(2.5)"), K::evkString, "2,5"));
}

TEST(BuiltinFunctions, TimeAndDateFollowTheLocaleFormats) {
  // Starts from the current settings, so only the fields set here differ; the scoped object
  // restores the old ones.
  TFormatSettings s = FormatSettings();
  s.ShortDateFormat = "yyyy/mm/dd";
  s.DateSeparator = '-';
  s.LongTimeFormat = "hh:nn:ss";
  TScopedFormatSettings settings(s);
  TVXEvResultRec before = Evaluate("DATE");
  TVXEvResultRec time = Evaluate("TIME");
  TVXEvResultRec after = Evaluate("DATE");
  ASSERT_EQ(before.ValueKind, K::evkString);
  // Around midnight the date may move on between the calls.
  EXPECT_TRUE(before.TextValue() == DateToStr(Date()) || after.TextValue() == DateToStr(Date()));
  ASSERT_EQ(time.ValueKind, K::evkString);
  TDateTime t = 0;
  // The time cannot be predicted, so only its form is checked: it has to parse under the same
  // settings and be 8 bytes long, two digits for each part and two colons.
  EXPECT_TRUE(TryStrToTime(time.TextValue(), t, s)) << std::string(time.TextValue());
  EXPECT_EQ(time.TextValue().size(), 8u);
}

// Big5: "\xA4\x61" and "\xA4\x62" are double-byte characters whose trail bytes are the
// letters "a" and "b".
class DoubleByteText : public ::testing::Test {
 protected:
  // The code page is global. Its name is saved before the switch, and TearDown puts it back even
  // after a failed assertion.
  void SetUp() override {
    saved_ = SystemCodePage().Name;
    SetSystemCodePage("BIG5");
  }
  void TearDown() override { SetSystemCodePage(saved_); }
  std::string saved_;
};

TEST_F(DoubleByteText, CasingNeverTouchesTrailBytes) {
  // Casing byte by byte would turn the trail byte 61 into 41 and so make another character. The
  // literals are split after the escapes because a hex escape takes in every hex digit that
  // follows, and "b" and "A" are such digits.
  const TCase cases[] = {
      {"UPPER('\xA4\x61" "b')", K::evkString, "\xA4\x61" "B"},
      {"LOWER('\xA4\x62" "B')", K::evkString, "\xA4\x62" "b"},
      // The first character is double-byte: both of its bytes form the upper-cased part.
      {"PRETTY('\xA4\x61" "AB')", K::evkString, "\xA4\x61" "ab"},
      {"PRETTY('xYZ\xA4\x62')", K::evkString, "Xyz\xA4\x62"},
  };
  for (const TCase& c : cases) EXPECT_TRUE(IsValue(Evaluate(c.Text), c.Kind, c.Value)) << "«" << c.Text << "»";
}

TEST_F(DoubleByteText, CopyNeverSplitsACharacter) {
  // Bytes: a, A4 61, b, A4 62.
  const std::string s = "a\xA4\x61" "b\xA4\x62";
  // Start counts bytes from 1: a is byte 1, the first pair 2 and 3, b is 4, the second pair 5 and
  // 6. For {3, 2} the start moves to 4 and the length drops to 1, which leaves "b". For {1, 2} the
  // last byte would be the lead byte 2, so only "a" remains.
  struct {
    int Start, Length;
    const char* Value;
  } cases[] = {
      {3, 2, "b"},                // starts on a trail byte: one later and one shorter
      {1, 2, "a"},                // ends on a lead byte: one earlier
      {2, 2, "\xA4\x61"},         // a whole character
      {2, 3, "\xA4\x61" "b"},
      {1, 6, "a\xA4\x61" "b\xA4\x62"},
      {6, 1, ""},                 // the trail byte alone: nothing
  };
  for (const auto& c : cases) {
    std::string text = "COPY('" + s + "', " + std::to_string(c.Start) + ", " + std::to_string(c.Length) + ")";
    EXPECT_TRUE(IsValue(Evaluate(text), K::evkString, c.Value)) << c.Start << "," << c.Length;
  }
  // Positions count from 1 here too. 0 and 7 lie outside the six bytes and are reported as Single,
  // so a caller may ask about a neighbour without a range check.
  EXPECT_EQ(EvByteType(s, 2), TVXByteType::Lead);
  EXPECT_EQ(EvByteType(s, 3), TVXByteType::Trail);
  EXPECT_EQ(EvByteType(s, 4), TVXByteType::Single);
  EXPECT_EQ(EvByteType(s, 0), TVXByteType::Single);
  EXPECT_EQ(EvByteType(s, 7), TVXByteType::Single);
}

TEST_F(DoubleByteText, TheCutAt255BytesKeepsCharactersWhole) {
  // 127 double-byte characters and one more: 256 bytes, cut to 254.
  std::string chars;
  for (int i = 0; i < 128; ++i) chars += "\xA4\x61";
  // The leading "a" shifts the pairs by one byte: 1 + 127 * 2 is 255 and fills the limit exactly.
  // Without it, in the second evaluation, byte 255 would be the lead byte of the 128th character,
  // so the cut falls back to 254.
  TVXEvResultRec r = Evaluate("'a' + '" + chars + "'");
  ASSERT_EQ(r.ValueKind, K::evkString);
  EXPECT_EQ(r.TextValue().size(), 255u);  // a + 127 characters
  r = Evaluate("'" + chars + "'");
  EXPECT_EQ(r.TextValue().size(), 254u);
}

TEST(Utf8Text, CopyAndPrettyKeepCharactersWhole) {
  // The characters take bytes 1 to 3 and 4 to 6. This test sets no code page itself and relies on
  // the system one being UTF-8.
  const std::string zh = "\xE4\xB8\xAD\xE6\x96\x87";  // two characters of three bytes
  EXPECT_TRUE(IsValue(Evaluate("COPY('" + zh + "', 1, 3)"), K::evkString, "\xE4\xB8\xAD"));
  EXPECT_TRUE(IsValue(Evaluate("COPY('" + zh + "', 1, 4)"), K::evkString, "\xE4\xB8\xAD"));
  // Starting inside the first character moves the start to byte 4 and shortens the length by 2.
  // Length 5 leaves 3, the whole second character; length 4 leaves 2, which holds no whole
  // character, so the result is empty.
  EXPECT_TRUE(IsValue(Evaluate("COPY('" + zh + "', 2, 5)"), K::evkString, "\xE6\x96\x87"));
  EXPECT_TRUE(IsValue(Evaluate("COPY('" + zh + "', 2, 4)"), K::evkString, ""));
}

// UPPER, LOWER and PRETTY case every character by the locale, in the system code page.
TEST(LocaleCasing, MapsEveryCharacterOfTheCodePage) {
  // The locale decides the case mapping, the code page how the bytes form characters, so each row
  // names a matching pair. Casing can change a trail byte as well: A3 5C becomes A3 44 in Big5, so
  // characters have to be mapped whole. One whose counterpart the code page lacks keeps its bytes.
  struct {
    const char* Locale;
    const char* CodePage;
    const char* Text;
    const char* Value;
  } rows[] = {
      {"de_DE.UTF-8", "UTF-8", "UPPER('caf\xC3\xA9 \xC3\xA0')", "CAF\xC3\x89 \xC3\x80"},  // café à
      {"de_DE.UTF-8", "UTF-8", "LOWER('\xC3\x89" "COLE')", "\xC3\xA9" "cole"},              // ÉCOLE
      {"de_DE.UTF-8", "UTF-8", "PRETTY('\xC3\xA9" "COLE')", "\xC3\x89" "cole"},           // éCOLE
      // Chinese has no case; ß has no upper case of one character; a stray byte stays.
      {"de_DE.UTF-8", "UTF-8", "UPPER('\xE4\xB8\xAD stra\xC3\x9F" "e \xFF\xC3\xA9')",
       "\xE4\xB8\xAD STRA\xC3\x9F" "E \xFF\xC3\x89"},
      // The upper case of ÿ is not in Latin-1: it stays.
      {"de_DE.UTF-8", "ISO-8859-1", "UPPER('\xFF\xE9')", "\xFF\xC9"},
      // Big5: ａα中 (the trail byte of α is a backslash), ＡΑ中, αΒΓ, Ⅰ (whose lower case
      // Big5 lacks), and 兀 whose trail byte is the letter a.
      {"zh_TW.BIG5", "BIG5", "UPPER('\xA2\xE9\xA3\x5C\xA4\xA4')", "\xA2\xCF\xA3\x44\xA4\xA4"},
      {"zh_TW.BIG5", "BIG5", "LOWER('\xA2\xCF\xA3\x44\xA4\xA4')", "\xA2\xE9\xA3\x5C\xA4\xA4"},
      {"zh_TW.BIG5", "BIG5", "PRETTY('\xA3\x5C\xA3\x45\xA3\x46')", "\xA3\x44\xA3\x5D\xA3\x5E"},
      {"zh_TW.BIG5", "BIG5", "LOWER('\xA2\xB9')", "\xA2\xB9"},
      {"zh_TW.BIG5", "BIG5", "UPPER('\xA4\x61" "b\xA4\xE5')", "\xA4\x61" "B\xA4\xE5"},
  };
  // Copied into a string because setlocale returns a pointer to storage that later calls may
  // overwrite.
  const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
  const std::string savedPage = SystemCodePage().Name;
  for (const auto& row : rows) {
    // A missing locale makes setlocale return null and change nothing. The row is recorded as a
    // failure and skipped, so the other rows still run.
    if (!std::setlocale(LC_ALL, row.Locale)) {
      ADD_FAILURE() << row.Locale << " is not installed (scripts/setup makes it)";
      continue;
    }
    SetSystemCodePage(row.CodePage);
    EXPECT_TRUE(IsValue(Evaluate(row.Text), K::evkString, row.Value)) << row.Locale << " " << row.Text;
  }
  // Restored by hand. The checks above do not leave the function when they fail, so this point is
  // reached and later tests find the old locale and code page.
  std::setlocale(LC_ALL, savedLocale.c_str());
  SetSystemCodePage(savedPage);
}

}  // namespace
