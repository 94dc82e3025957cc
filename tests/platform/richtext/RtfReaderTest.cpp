// The rich-text reader: the fixture's paragraphs and formats, the text in the system code
// page (UTF-8 and Big5) against the same text given plain, and a table of the format's
// corners and of damaged input, each read to a known text without fault.
#include <gtest/gtest.h>

#include "platform/richtext/RtfReader.h"
#include "tests/TestSupport.h"
#include "tests/platform/richtext/RichTextTesting.h"

namespace {

const char* const kCjk = "\xe4\xb8\xad\xe6\x96\x87";     // 中文, UTF-8
const char* const kCjkBig5 = "\xa4\xa4\xa4\xe5";        // 中文, Big5

std::string Sample() { return ReadFileBytes(FixturePath("rtf/sample.rtf")); }

// Runs hold an index into the document's CharFormats rather than a format of their own, so the
// lookup takes two steps. Each step uses at(), so a missing paragraph, run or format throws and
// fails the test instead of reading past a vector. The reference points into doc, which must
// outlive it.
const TRichCharFormat& FormatOfRun(const TRichDocument& doc, int paragraph, int run) {
  return doc.CharFormats.at(static_cast<std::size_t>(
      doc.Paragraphs.at(static_cast<std::size_t>(paragraph)).Runs.at(static_cast<std::size_t>(run)).Format));
}

TEST(RtfReader, FixtureParagraphsAndFormats) {
  TCodePageScope utf8("UTF-8");
  TRichDocument doc = ReadRtf(Sample(), TRichCharFormat{});
  // An ASSERT, because the checks below index the paragraphs directly and would read past the
  // vector if the count were wrong.
  ASSERT_EQ(ParagraphsOf(doc), std::string("Left bold and italic.|Centre red blue|Right|") + kCjk + " " + kCjk);
  EXPECT_EQ(doc.Paragraphs[0].Format.Alignment, TRichAlignment::raLeft);
  EXPECT_EQ(doc.Paragraphs[1].Format.Alignment, TRichAlignment::raCenter);
  EXPECT_EQ(doc.Paragraphs[2].Format.Alignment, TRichAlignment::raRight);

  // "Left ", "bold", " and ", "italic", "."
  const TRichParagraph& first = doc.Paragraphs[0];
  ASSERT_EQ(first.Runs.size(), 5u);
  // Start is an offset into the paragraph's text: "Left " takes units 0 to 4, so "bold" begins at
  // 5.
  EXPECT_EQ(first.Runs[1].Start, 5);
  EXPECT_TRUE(FormatOfRun(doc, 0, 1).Bold);
  EXPECT_FALSE(FormatOfRun(doc, 0, 1).Italic);
  EXPECT_TRUE(FormatOfRun(doc, 0, 3).Italic);
  EXPECT_FALSE(FormatOfRun(doc, 0, 3).Bold);
  EXPECT_EQ(FormatOfRun(doc, 0, 0).FaceName, "Arial");
  // Sizes are in half points, so 18 is 9 points, and the 24 and 48 below are 12 and 24 points.
  EXPECT_EQ(FormatOfRun(doc, 0, 0).HalfPoints, 18);
  EXPECT_EQ(FormatOfRun(doc, 0, 0).Color, clWindowText);

  EXPECT_EQ(FormatOfRun(doc, 1, 0).Color, clRed);
  EXPECT_EQ(FormatOfRun(doc, 1, 1).Color, clBlue);
  EXPECT_EQ(FormatOfRun(doc, 1, 0).HalfPoints, 24);
  EXPECT_EQ(FormatOfRun(doc, 2, 0).HalfPoints, 48);

  // The Big5 font name (its first trail byte written as a plain letter) and the CJK runs,
  // as \'hh pairs and as \uN, alike.
  const TRichCharFormat& cjk = FormatOfRun(doc, 3, 0);
  EXPECT_EQ(cjk.FaceName, "\xe6\x96\xb0\xe7\xb4\xb0\xe6\x98\x8e\xe9\xab\x94");  // 新細明體
  EXPECT_EQ(cjk.Charset, CHINESEBIG5_CHARSET);
  EXPECT_EQ(doc.Paragraphs[3].Text, u"\u4E2D\u6587 \u4E2D\u6587");
  // Lengths count UTF-16 units, with one unit for each break between paragraphs and none after the
  // last: 21, 15, 5 and 5 units of text plus 3 breaks make 49. Each CJK character counts as one
  // unit, whatever its byte length in the system code page.
  EXPECT_EQ(doc.TextLength(), 21 + 1 + 15 + 1 + 5 + 1 + 5);
}

// The fixture through a rich edit's lines, and the same text given plain: in the system
// code page of a UTF-8 locale and of a Big5 one, the lines and the document's characters
// agree.
TEST(RtfReader, LinesInTheSystemCodePageMatchThePlainText) {
  struct TCase {
    const char* CodePage;
    const char* Cjk;
  };
  for (const TCase& c : {TCase{"UTF-8", kCjk}, TCase{"BIG5", kCjkBig5}}) {
    SCOPED_TRACE(c.CodePage);
    // Set before the rich edits take or give any text, since Lines() speaks the system code page:
    // the same two characters are six bytes in UTF-8 and four in Big5.
    TCodePageScope scope(c.CodePage);
    TCustomRichEdit rich(nullptr);
    rich.Lines().SetText(Sample());
    const std::string cjkLine = std::string(c.Cjk) + " " + c.Cjk;
    ASSERT_EQ(rich.Lines().Count(), 4);
    EXPECT_EQ(rich.Lines()[0], "Left bold and italic.");
    EXPECT_EQ(rich.Lines()[3], cjkLine);

    TCustomRichEdit plain(nullptr);
    // The plain text ends in a line break and the fixture's last paragraph need not: the final
    // break closes the fourth line and opens no empty fifth one, so counts and lengths agree.
    plain.Lines().SetText("Left bold and italic.\r\nCentre red blue\r\nRight\r\n" + cjkLine + "\r\n");
    EXPECT_EQ(plain.Lines().Text(), rich.Lines().Text());
    EXPECT_EQ(plain.GetTextLen(), rich.GetTextLen());
    TRichDocument a = rich.CopyDocument(), b = plain.CopyDocument();
    ASSERT_EQ(a.Paragraphs.size(), b.Paragraphs.size());
    for (std::size_t i = 0; i < a.Paragraphs.size(); ++i) EXPECT_EQ(a.Paragraphs[i].Text, b.Paragraphs[i].Text);
  }
}

// The test is an exact prefix match on the five characters {\rtf. No version digit is needed, but
// a leading blank, capitals or a shorter text make it plain.
TEST(RtfReader, RichTextIsTheTextThatBeginsWithItsHeader) {
  EXPECT_TRUE(IsRichText("{\\rtf1 x}"));
  EXPECT_TRUE(IsRichText("{\\rtf"));
  EXPECT_FALSE(IsRichText(" {\\rtf1 x}"));
  EXPECT_FALSE(IsRichText("{\\RTF1 x}"));
  EXPECT_FALSE(IsRichText("{\\rt"));
  EXPECT_FALSE(IsRichText(""));
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct TReadCase {
  const char* Name;
  std::string Rtf;
  std::string Paragraphs;  // UTF-8, joined by '|'
};

const TReadCase kReadCases[] = {
    {"Escapes", R"({\rtf1 a\\b\{c\}d})", "a\\b{c}d"},
    {"UnicodeWithOneFallback", R"({\rtf1 \u20013?x})", "\xe4\xb8\xadx"},
    {"UnicodeWithBig5Fallback", R"({\rtf1\ansicpg950\uc2\u20013\'a4\'a4x})", "\xe4\xb8\xadx"},
    {"UnicodeWithoutFallback", R"({\rtf1\uc0\u20013 x})", "\xe4\xb8\xadx"},
    {"FallbackEndsWithItsGroup", R"({\rtf1{\uc4\u20013 x}y})", "\xe4\xb8\xady"},
    {"NegativeUnicode", R"({\rtf1 \u-3?})", "\xef\xbf\xbd"},
    {"SurrogatePair", R"({\rtf1 \u-10179?\u-8704?})", "\xf0\x9f\x98\x80"},
    {"LoneSurrogate", R"({\rtf1 \u55357?x})", "\xef\xbf\xbdx"},
    {"Big5PairWithPlainTrailByte", R"({\rtf1\ansicpg950 \'b7s})", "\xe6\x96\xb0"},
    {"Big5FontInAWesternDocument", R"({\rtf1\ansi{\fonttbl{\f1\fcharset136 M;}}\f1 \'a4\'a4})", "\xe4\xb8\xad"},
    {"Utf8CodePage", R"({\rtf1\ansicpg65001 \'e4\'b8\'ad})", "\xe4\xb8\xad"},
    {"WesternCodePage", R"({\rtf1\ansi caf\'e9 \'80})", "caf\xc3\xa9 \xe2\x82\xac"},
    {"SkippedDestinations",
     R"({\rtf1 a{\*\generator G;}b{\info{\title T}}c{\pict\pngblip 89504e47}d{\stylesheet{\s0 Normal;}}e{\header h}f})",
     "abcdef"},
    {"BinaryDataSkipped", R"({\rtf1 a{\pict\bin4 }}}}}b})", "ab"},
    {"BinaryCountBeyondTheEnd", R"({\rtf1 a\bin999999 xyz)", "a"},
    {"UnbalancedGroupsCloseAtTheEnd", R"({\rtf1 {\b a{\i b)", "ab"},
    {"TextAfterTheDocumentIgnored", R"({\rtf1 a}b)", "a"},
    {"ParagraphsLineBreaksAndTabs", R"({\rtf1 a\line b\par c\tab d})", "a\vb|c\td"},
    {"TrailingParagraphEnd", R"({\rtf1 a\par})", "a"},
    {"EmptyLastParagraph", R"({\rtf1 a\par\par})", "a|"},
    {"EmptyDocument", R"({\rtf1 })", ""},
    {"GroupsBeyondTheDepthLimitSkipped", "{\\rtf1 " + Repeat("{", 300) + "x" + Repeat("}", 300) + "y}", "y"},
    {"OverlongControlWordIgnored", "{\\rtf1 \\" + Repeat("b", 40) + " x}", "x"},
    {"OverlongNumberSaturates", R"({\rtf1 \fs99999999999999999999 x\li-99999999999999 y})", "xy"},
    {"IndicesTheTablesLack", R"({\rtf1{\colortbl;\red255\green0\blue0;}\cf99 x\f77 y})", "xy"},
    {"ControlCharactersLeftOut", R"({\rtf1 a\'00\'07b)" "\x01" "c})", "abc"},
    {"Symbols", R"({\rtf1 a\~b\emdash c\-d})", "a\xc2\xa0" "b\xe2\x80\x94" "cd"},
    {"BackslashAtTheEnd", "{\\rtf1 a\\", "a"},
    {"HexCutShort", "{\\rtf1 a\\'4", "a"},
    {"RawTabAndNewlines", "{\\rtf1 a\tb\r\nc}", "a\tbc"},
    {"EscapedLineEndIsAParagraph", "{\\rtf1 a\\\nb}", "a|b"},
};

class RtfReadTable : public ::testing::TestWithParam<TReadCase> {};

TEST_P(RtfReadTable, ReadsTheText) {
  // Fixes the system code page so that the machine's locale has no say in the result.
  TCodePageScope utf8("UTF-8");
  const TReadCase& c = GetParam();
  EXPECT_EQ(ParagraphsOf(ReadRtf(c.Rtf, TRichCharFormat{})), c.Paragraphs);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfReadTable, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.Name); });

// An index missing from its table falls back to the caller's defaults, while a size out of range
// is clamped: 99999 becomes 3276 and -5 becomes 2. The colour table's first entry is the empty one
// before the first semicolon, so red is index 1.
TEST(RtfReader, FormatsTheTablesLackAreTheDefaults) {
  TRichCharFormat defaults;
  defaults.FaceName = "Courier New";
  TRichDocument doc = ReadRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;}\cf99\f77\fs99999 x\cf1\fs-5 y})", defaults);
  ASSERT_EQ(doc.Paragraphs.size(), 1u);
  ASSERT_EQ(doc.Paragraphs[0].Runs.size(), 2u);
  const TRichCharFormat& x = FormatOfRun(doc, 0, 0);
  EXPECT_EQ(x.FaceName, "Courier New");
  EXPECT_EQ(x.Color, clWindowText);
  EXPECT_EQ(x.HalfPoints, 3276);
  const TRichCharFormat& y = FormatOfRun(doc, 0, 1);
  EXPECT_EQ(y.Color, clRed);
  EXPECT_EQ(y.HalfPoints, 2);
  // Entry 0 stays the caller's defaults, untouched by the formats the text adds after it.
  EXPECT_EQ(doc.CharFormats[0], defaults);
}

// The first paragraph reads "abc": the inner group adds italic to the inherited bold for "b", and
// its closing brace takes only the italic away again for "c". In the second, "defgh", \pard drops
// the centring and the indent, \plain drops the bold, and each switch holds from the next letter
// until it is turned off.
TEST(RtfReader, PlainAndParagraphResetsAndGroupsRestoreFormats) {
  TRichDocument doc = ReadRtf(R"({\rtf1\qc\li720\b a{\i b}c\par\pard\plain d\ulnone\ul e\ul0 f\strike g\strike0 h})",
                              TRichCharFormat{});
  ASSERT_EQ(doc.Paragraphs.size(), 2u);
  EXPECT_EQ(doc.Paragraphs[0].Format.Alignment, TRichAlignment::raCenter);
  EXPECT_EQ(doc.Paragraphs[0].Format.LeftIndent, 720);
  EXPECT_EQ(doc.Paragraphs[1].Format, TRichParaFormat{});
  // Looks a format up by character offset instead of run number, so the checks do not depend on
  // how the reader splits the text into runs.
  auto formatAt = [&](int p, int offset) {
    return doc.CharFormats[static_cast<std::size_t>(doc.Paragraphs[static_cast<std::size_t>(p)].FormatAt(offset))];
  };
  EXPECT_TRUE(formatAt(0, 1).Italic && formatAt(0, 1).Bold);
  EXPECT_TRUE(formatAt(0, 2).Bold && !formatAt(0, 2).Italic);
  EXPECT_FALSE(formatAt(1, 0).Bold);
  EXPECT_TRUE(formatAt(1, 1).Underline);
  EXPECT_FALSE(formatAt(1, 2).Underline);
  EXPECT_TRUE(formatAt(1, 3).StrikeOut);
  EXPECT_FALSE(formatAt(1, 4).StrikeOut);
  // The last paragraph, ended by the document's end, keeps the formats in force there.
  TRichDocument last = ReadRtf(R"({\rtf1 a\par\qr\sa120 b})", TRichCharFormat{});
  ASSERT_EQ(last.Paragraphs.size(), 2u);
  EXPECT_EQ(last.Paragraphs[1].Format.Alignment, TRichAlignment::raRight);
  EXPECT_EQ(last.Paragraphs[1].Format.SpaceAfter, 120);
}

// The input holds 100 units more than the limit, then a paragraph end and a "b". The length must
// equal the limit exactly, which shows that the break, itself counted as a unit, and the text
// after it are dropped too, and that the reader returns the shortened document instead of raising.
TEST(RtfReader, TextBeyondTheOutputLimitIsLeftOut) {
  std::string rtf = "{\\rtf1 " + std::string(rtf_limits::kMaxTextUnits + 100, 'a') + "\\par b}";
  TRichDocument doc = ReadRtf(rtf, TRichCharFormat{});
  EXPECT_EQ(static_cast<std::size_t>(doc.TextLength()), rtf_limits::kMaxTextUnits);
}

}  // namespace
