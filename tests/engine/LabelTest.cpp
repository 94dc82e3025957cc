#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>

#include "output/Printer.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/rtl/CodePage.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/RecordingFilter.h"

namespace {

using engine_test::ReadInto;
using engine_test::TAttachedFilter;
using engine_test::TExportedText;
using engine_test::TRecordingFilter;

// A label in Courier New 10 on a band of a report, not in a run; widths are given in
// characters (a monospaced face: every character measures the same).
struct TMonoLabel {
  TMonoLabel() {
    band = new TVXBand(&report);
    band->SetParent(&report);
    label = new TVXLabel(&report);
    label->SetParent(band);
    label->Font().SetName("Courier New");
    label->Font().SetSize(10);
    label->SetBounds(100, 0, 200, 17);
  }
  // Measured through the label, so the result follows its font and zoom and must be asked for
  // after they are set.
  int Chars(int n) const { return label->MeasureLine(std::string(static_cast<std::size_t>(n), 'x')); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < label->WrappedLines().Count(); ++i) out.push_back(label->WrappedLines()[i]);
    return out;
  }
  TLumbrel report{nullptr};
  TVXBand* band;
  TVXLabel* label;
};

TEST(Labels, FormatLines) {
  struct Row {
    const char* name;
    std::string text;
    bool autoSize, wordWrap;
    int widthChars;  // -1: the label is 0 pixels wide
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"Empty", "", true, true, 10, {""}},
      {"CarriageReturnLineFeed", "a\r\nb", true, true, 10, {"a", "b"}},
      {"TrailingCarriageReturn", "a\r", true, true, 10, {"a", ""}},
      {"LineFeedsAreDropped", "a\nb\n", true, true, 10, {"ab"}},
      {"AutoSizeWrapsNothing", "aaa bbb ccc ddd", true, true, 4, {"aaa bbb ccc ddd"}},
      {"Words", "aaa bbb ccc", false, true, 8, {"aaa bbb ", "ccc"}},
      {"Hyphens", "well-known words", false, true, 6, {"well-", "known ", "words"}},
      {"TextLinesWrapApart", "aaa bbb\rccc", false, true, 4, {"aaa ", "bbb", "ccc"}},
      {"ALongWordOnAnEmptyLineIsCutIntoPieces", "abcdefghijklmnopq", false, true, 6,
       {"abcde", "fghij", "klmno", "pq"}},
      {"ItsLastPieceMayFillTheWidth", "abcdefghijklmnop", false, true, 6, {"abcde", "fghij", "klmnop"}},
      {"ALongWordAfterTextTakesWhatFitsFirst", "ab abcdefghij", false, true, 6, {"ab ", "abcdef", "ghij"}},
      {"AWordThatFitsAloneBeginsTheNextLine", "abc defgh ij", false, true, 6, {"abc ", "defgh ", "ij"}},
      {"WordWrapOffKeepsWhatFitsOfATextLine", "aaa bbb ccc ddd\rz", false, false, 8, {"aaa bbb ", "z"}},
      {"WordWrapOffCutsALongWord", "abcdefghij klm", false, false, 6, {"abcde"}},
      {"NoWidthFitsNothing", "ab cd", false, true, -1, {"", "", "", "", ""}},
      // The blank that ends a word is not measured: it neither cuts the word nor becomes a
      // line or the start of one.
      {"ABlankMakesNoLineNorStartsOne", "r1w9 r1w10 r1w11 r1w12 r1w13", false, true, 5,
       {"r1w9 ", "r1w10 ", "r1w11 ", "r1w12 ", "r1w13"}},
      {"AWordAsWideAsTheLabelIsWhole", "Wolfeschlegel Wolfeschlegel", false, true, 13,
       {"Wolfeschlegel ", "Wolfeschlegel"}},
      {"BlanksStayWithTheLineTheyEnd", "aaaa  bbbb", false, true, 4, {"aaaa  ", "bbbb"}},
      {"WordWrapOffKeepsAWordAsWideAsTheLabel", "abcdef ghi", false, false, 6, {"abcdef "}},
  };
  for (const Row& r : rows) {
    TMonoLabel m;
    m.label->SetAutoSize(r.autoSize);
    m.label->SetWordWrap(r.wordWrap);
    m.label->SetWidth(r.widthChars < 0 ? 0 : m.Chars(r.widthChars));
    m.label->SetCaption(r.text);
    EXPECT_EQ(m.Lines(), r.lines) << r.name;
  }
}

TEST(Labels, AutoSizeFollowsTheWidestLineAndKeepsItsAnchor) {
  struct Row {
    const char* name;
    TAlignment alignment;
    bool frameLeft, frameRight;
    int zoom;
  };
  const Row rows[] = {
      {"Left", TAlignment::taLeftJustify, false, false, 100},
      {"RightKeepsItsRightEdge", TAlignment::taRightJustify, false, false, 100},
      {"CentreKeepsItsCentre", TAlignment::taCenter, false, false, 100},
      {"FrameSidesAddTheirWidth", TAlignment::taRightJustify, true, true, 100},
      {"OneFrameSide", TAlignment::taLeftJustify, true, false, 100},
      {"Zoom200", TAlignment::taLeftJustify, false, false, 200},
  };
  for (const Row& r : rows) {
    TMonoLabel m;
    m.report.SetZoom(r.zoom);
    // From 100 to 300 and lower than one line, so that both the kept anchor and the growth in
    // height show.
    m.label->SetBounds(100, 0, 200, 5);
    m.label->Frame().SetWidth(2);
    m.label->Frame().SetSide(2, r.frameLeft);
    m.label->Frame().SetSide(3, r.frameRight);
    m.label->SetAlignment(r.alignment);
    m.label->SetCaption("abcd\rab");
    // The widest line, "abcd", and 2 for either frame side that is on.
    const int w = m.Chars(4) + (r.frameLeft ? 2 : 0) + (r.frameRight ? 2 : 0);
    EXPECT_EQ(m.label->Width(), w) << r.name;
    // The old box ran from 100 to 300. Right-aligned text keeps 300, so a width of 40 would put
    // the left edge at 260; centred text keeps 200, which would give 100 + 160 / 2 = 180.
    const int left = r.alignment == TAlignment::taLeftJustify    ? 100
                     : r.alignment == TAlignment::taRightJustify ? 300 - w
                                                                 : 100 + (200 - w) / 2;
    EXPECT_EQ(m.label->Left(), left) << r.name;
    // Two lines do not make the label two lines high.
    EXPECT_EQ(m.label->Height(), m.label->OneLineHeight()) << r.name << ": grows to one line";
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"abcd", "ab"})) << r.name;
  }
  // The zoom scales the measure and the pixel width alike.
  TMonoLabel at100, at200;
  at200.report.SetZoom(200);
  at100.label->SetCaption("abcd");
  at200.label->SetCaption("abcd");
  EXPECT_EQ(at200.label->Width(), 2 * at100.label->Width());
  // The native width does not depend on the zoom; the tolerance takes up the rounding to pixels.
  EXPECT_NEAR(static_cast<double>(at200.label->Size().Native(3)), static_cast<double>(at100.label->Size().Native(3)),
              1.0);
}

// Texts without blanks in a double-byte code page and in UTF-8 wrap by whole characters:
// every line is a valid text that fits, and the lines put together give the text back.
TEST(Labels, LongWordsWrapByWholeCharacters) {
  // In Big5 the nine characters take 18 bytes and "ab1" three. The odd total of 21 shifts the
  // two-byte pairs by one from one repeat to the next, so cuts at a fixed byte count would hit the
  // middle of a character.
  const std::string phrase = "\xE5\xA0\xB1\xE8\xA1\xA8\xE9\xA0\x90\xE8\xA6\xBD\xE5\x88\x97\xE5\x8D\xB0"
                             "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97ab1";  // 報表預覽列印中文字ab1
  struct Row {
    const char* name;
    const char* codePage;
  };
  for (const Row& r : {Row{"Big5", "BIG5"}, Row{"Utf8", "UTF-8"}}) {
    SetSystemCodePage(r.codePage);
    std::string text;
    for (int i = 0; i < 40; ++i) text += phrase;
    // The phrase is UTF-8 in the source, while the label reads its text in the system code page
    // set above.
    text = ConvertCharset(text, r.codePage, "UTF-8");
    TMonoLabel m;
    m.label->Font().SetName("Arial");
    m.label->SetAutoSize(false);
    m.label->SetWidth(150);
    m.label->SetCaption(text);
    const std::vector<std::string> lines = m.Lines();
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_FALSE(line.empty()) << r.name;
      // Half a character does not survive the way to UTF-16 and back, so an unequal result means a
      // cut inside one.
      EXPECT_EQ(Utf16ToSystem(SystemToUtf16(line)), line) << r.name << ": a character was split";
      EXPECT_LE(m.label->MeasureLine(line), 150) << r.name;
      joined += line;
    }
    EXPECT_EQ(joined, text) << r.name;
    EXPECT_GT(lines.size(), 20u) << r.name;
  }
  // The setting outlives the test, so it ends on UTF-8 whatever rows the loop has.
  SetSystemCodePage("UTF-8");
}

TEST(Labels, CaptionNameAndFontSize) {
  TLumbrel report(nullptr);
  auto* label = new TVXLabel(&report);
  label->SetName("Label1");
  EXPECT_EQ(label->Caption(), "Label1") << "an empty caption follows the name";
  label->SetName("Label2");
  EXPECT_EQ(label->Caption(), "Label2");
  // From here the caption is no longer the name, so a new name leaves it alone.
  label->SetCaption("Fixed");
  label->SetName("Label3");
  EXPECT_EQ(label->Caption(), "Fixed");
  EXPECT_TRUE(label->AutoSize());
  EXPECT_TRUE(label->WordWrap());
  EXPECT_FALSE(label->AutoStretch());
  EXPECT_FALSE(label->Transparent());
  EXPECT_EQ(label->Color(), clWhite);

  // "FontSize" is always written, and read back it wins over the stored height.
  RegisterClass(TVXLabel::StaticClass());
  label->SetParent(&report);
  label->Font().SetSize(12);
  label->SetCaption("");
  const std::string text = WriteComponentText(report);
  EXPECT_NE(text.find("FontSize = 12"), std::string::npos) << text;
  // Without this entry a label read back would show its name, since an unset caption follows it.
  EXPECT_NE(text.find("Caption = ''"), std::string::npos) << "an empty caption is written";
  TLumbrel read(nullptr);
  // Height -13 is about 10 points at 96 dpi, so a size of 14 can only come from FontSize.
  ReadInto(read,
           "object Lumbrel1: TLumbrel\n  object L: TVXLabel\n    Caption = ''\n    Font.Height = -13\n"
           "    ParentFont = False\n    FontSize = 14\n  end\nend\n");
  auto* back = dynamic_cast<TVXLabel*>(read.FindComponent("L"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Font().Size(), 14);
  EXPECT_EQ(back->Caption(), "");
}

// A report of one detail band (printed once) holding one label, generated with a
// recording filter attached while it draws.
struct TLabelReport {
  // The margins of 100 leave 800 of the default length for bands, from 100 to 900. The label's box
  // then runs from 120 to 520 across and begins at 110.
  explicit TLabelReport(long double pageLength = 1000, long double bandHeight = 100) {
    report.SetUnits(TVXUnit::Native);
    TVXPage& page = report.Page();
    page.SetPaperSize(TVXPaperSize::Custom);
    page.SetValue(TVXPage::kWidth, 1000);
    page.SetValue(TVXPage::kLength, pageLength);
    for (TVXPage::TIndex m : {TVXPage::kLeftMargin, TVXPage::kRightMargin, TVXPage::kTopMargin, TVXPage::kBottomMargin})
      page.SetValue(m, 100);
    band = new TVXBand(&report);
    band->SetParent(&report);
    band->SetBandType(TVXBandType::rbDetail);
    band->Size().ChangeUnits(TVXUnit::Native);
    band->Size().SetHeight(bandHeight);
    label = Place(band, 10, 40);
    report.SetPrinterObject(&printer);
  }
  // The printer is declared after the report and so is destroyed before it; the report must let go
  // of it first.
  ~TLabelReport() { report.SetPrinterObject(nullptr); }
  TVXLabel* Place(TWinControl* parent, long double top, long double height) {
    auto* l = new TVXLabel(&report);
    l->SetParent(parent);
    l->SetAutoSize(false);
    l->Size().ChangeUnits(TVXUnit::Native);
    l->Size().SetLeft(20);
    l->Size().SetTop(top);
    l->Size().SetWidth(400);
    l->Size().SetHeight(height);
    return l;
  }
  void Generate() {
    // The filter is attached for this one run; its Texts stay readable afterwards.
    TAttachedFilter attach(report, filter, false);
    report.Generate(false);
  }
  // The numbers are joined by carriage returns, which end a line, so n is also the number of
  // lines.
  static std::string Numbered(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += (i > 1 ? "\r" : "") + std::to_string(i);
    return s;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const TExportedText& t : filter.Texts) out.push_back(t.Text);
    return out;
  }
  TLumbrel report{nullptr};
  TVXPrinter printer;
  TRecordingFilter filter;
  TVXBand* band;
  TVXLabel* label;
};

TEST(Labels, AutoStretchContinuesFromTheLabelsTopOnTheNextPage) {
  TLabelReport r;
  r.label->SetAutoStretch(true);
  // Thirty lines of more than 30 units need over 900, and page 1 has 790 below the label's top, so
  // the text has to go on.
  r.label->SetCaption(TLabelReport::Numbered(30));
  r.Generate();
  std::vector<std::string> expected;
  for (int i = 1; i <= 30; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(r.Texts(), expected) << "every line once, in order";
  const std::vector<TExportedText>& t = r.filter.Texts;
  const long double lineHeight = t[1].Y - t[0].Y;
  EXPECT_GT(lineHeight, 30);
  EXPECT_EQ(t[0].Y, 110) << "the band's top and the label's";
  std::size_t firstOfPage2 = 0;
  while (firstOfPage2 < t.size() && t[firstOfPage2].Page == 1) ++firstOfPage2;
  ASSERT_LT(firstOfPage2, t.size());
  EXPECT_GT(firstOfPage2, 15u) << "the band stretched over most of page 1";
  EXPECT_EQ(t[firstOfPage2].Y, 110) << "page 2 goes on at the label's top";
  EXPECT_EQ(r.printer.PageCount(), 2);
  EXPECT_TRUE(r.label->OutputComplete());
}

TEST(Labels, WithoutAutoStretchWhatDoesNotFitIsCut) {
  TLabelReport r;
  r.label->Size().SetHeight(100);
  r.label->SetCaption(TLabelReport::Numbered(5));
  r.Generate();
  // Two lines fit in 100, a third does not. The label still counts as complete, so no second page
  // is started for the rest.
  EXPECT_EQ(r.Texts(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(r.printer.PageCount(), 1);
  EXPECT_TRUE(r.label->OutputComplete());
}

TEST(Labels, OnPrintPrintsAnotherTextThisOnce) {
  TLabelReport r;
  r.label->SetCaption("Fixed");
  TObject* sender = nullptr;
  r.label->OnPrint.Handler = [&](TObject* s, std::string& value) {
    // The handler changes the text for this print alone: Caption and OutputText keep theirs.
    sender = s;
    value = "Changed";
  };
  r.Generate();
  EXPECT_EQ(sender, r.label);
  EXPECT_EQ(r.Texts(), std::vector<std::string>{"Changed"});
  EXPECT_EQ(r.label->Caption(), "Fixed");
  EXPECT_EQ(r.label->OutputText(), "Fixed");

  // An empty text asks nothing and hands one empty line on.
  TLabelReport empty;
  bool asked = false;
  empty.label->OnPrint.Handler = [&](TObject*, std::string&) { asked = true; };
  empty.Generate();
  EXPECT_FALSE(asked);
  EXPECT_EQ(empty.Texts(), std::vector<std::string>{""});
}

// Two stretching labels side by side on one band, a long and a short one, in either order
// and with lines of one height or of two: each prints on every page just what it prints
// there alone, the lines the band's height on that page holds.
TEST(Labels, SideBySideStretchingLabelsPrintAsEachWouldAlone) {
  struct Row {
    const char* name;
    bool longFirst;
    int shortPoints;  // the other label's font size
    int shortLines;
  };
  const Row rows[] = {
      {"LongFirst", true, 10, 8},
      {"ShortFirst", false, 10, 8},
      {"LongFirstShortLarger", true, 14, 8},
      {"ShortLargerFirst", false, 14, 8},
      {"TwoLongOfTwoFonts", true, 14, 30},
      {"TwoLongOfTwoFontsTheOtherWay", false, 14, 30},
  };
  auto numbered = [](char prefix, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += (i > 1 ? "\r" : "") + std::string(1, prefix) + std::to_string(i);
    return s;
  };
  // The lines of the label whose texts begin with prefix, page by page.
  using TPages = std::vector<std::vector<std::string>>;
  auto pagesOf = [](const TLabelReport& r, char prefix) {
    TPages pages;
    for (const TExportedText& t : r.filter.Texts) {
      if (t.Text.empty() || t.Text[0] != prefix) continue;
      if (pages.size() < static_cast<std::size_t>(t.Page)) pages.resize(static_cast<std::size_t>(t.Page));
      pages[static_cast<std::size_t>(t.Page - 1)].push_back(t.Text);
    }
    return pages;
  };
  for (const Row& row : rows) {
    // which: 'a' or 'b' alone, or 0 for both.
    auto run = [&](char which) {
      auto r = std::make_unique<TLabelReport>();
      r->label->SetEnabled(false);
      TVXLabel* first = r->Place(r->band, 10, 40);
      TVXLabel* second = r->Place(r->band, 10, 40);
      TVXLabel* longOne = row.longFirst ? first : second;
      TVXLabel* shortOne = row.longFirst ? second : first;
      longOne->SetCaption(numbered('a', 40));
      shortOne->Font().SetSize(row.shortPoints);
      shortOne->SetCaption(numbered('b', row.shortLines));
      shortOne->Size().SetLeft(450);
      for (TVXLabel* l : {first, second}) {
        l->Size().SetWidth(350);
        l->SetAutoStretch(true);
      }
      if (which == 'a') shortOne->SetEnabled(false);
      if (which == 'b') longOne->SetEnabled(false);
      r->Generate();
      return r;
    };
    const auto both = run(0), longAlone = run('a'), shortAlone = run('b');
    EXPECT_EQ(pagesOf(*both, 'a'), pagesOf(*longAlone, 'a')) << row.name;
    EXPECT_EQ(pagesOf(*both, 'b'), pagesOf(*shortAlone, 'b')) << row.name;
    EXPECT_GE(pagesOf(*both, 'a').size(), 2u) << row.name << ": the long one goes on";
  }
}

// A label with AutoSize prints every record from the place it was designed at, whatever
// the texts before: its anchor (left edge, right edge or centre) never moves.
TEST(Labels, AnAutoSizeLabelKeepsItsDesignAnchorOverManyRecords) {
  const char* const texts[] = {"1", "22", "333", "W", "iiii", "Wm W", "ab"};
  for (TAlignment alignment : {TAlignment::taLeftJustify, TAlignment::taRightJustify, TAlignment::taCenter}) {
    TLabelReport r;
    int records = 0;
    r.report.OnNeedData.Handler = [&](TObject*, bool& more) { more = records++ < 300; };
    r.label->SetAutoSize(true);
    r.label->SetAlignment(alignment);
    r.label->SetCaption("x");
    std::size_t printed = 0;
    r.label->OnPrint.Handler = [&](TObject*, std::string& value) { value = texts[printed++ % std::size(texts)]; };
    const int designLeft = r.label->Left(), designWidth = r.label->Width();
    const long double left = 100 + r.label->Size().Native(1), width = r.label->Size().Native(3);
    const long double anchor = alignment == TAlignment::taLeftJustify    ? left
                               : alignment == TAlignment::taRightJustify ? left + width
                                                                         : left + width / 2;
    // A second run, into a printer object of its own, prints where the first did.
    TVXPrinter second;
    for (TVXPrinter* printer : {&r.printer, &second}) {
      r.report.SetPrinterObject(printer);
      r.filter.Texts.clear();
      records = 0;
      r.Generate();
      ASSERT_EQ(r.filter.Texts.size(), 300u);
      int moved = 0;
      for (const TExportedText& t : r.filter.Texts)
        if (std::abs(static_cast<double>(t.X - anchor)) > 1e-6) ++moved;
      EXPECT_EQ(moved, 0) << static_cast<int>(alignment) << ": prints away from the anchor";
    }
    r.report.SetPrinterObject(&r.printer);
    const int w = r.label->Width();
    const int expectedLeft = alignment == TAlignment::taLeftJustify    ? designLeft
                             : alignment == TAlignment::taRightJustify ? designLeft + designWidth - w
                                                                       : designLeft + (designWidth - w) / 2;
    EXPECT_EQ(r.label->Left(), expectedLeft) << static_cast<int>(alignment) << ": the bounds of the last print";
  }
}

// A label on the report itself prints on every page from its first line and never
// continues, whatever its AutoStretch.
TEST(Labels, ALabelOnTheReportItselfNeverContinues) {
  TLabelReport r;
  // One band of 700 leaves no room in 800 for a second, so two records make two pages.
  r.band->Size().SetHeight(700);
  int records = 0;
  // True for the first two calls and false from the third on, so the detail prints twice.
  r.report.OnNeedData.Handler = [&](TObject*, bool& more) { more = records++ < 2; };
  TVXLabel* onReport = r.Place(&r.report, 850, 40);
  onReport->SetAutoStretch(true);
  // The height of 40 holds one line. "second" is dropped on both pages instead of following on
  // page 2.
  onReport->SetCaption("first\rsecond");
  r.label->SetCaption("detail");
  r.Generate();
  EXPECT_EQ(r.printer.PageCount(), 2);
  EXPECT_EQ(r.filter.TextsOfPage(1), (std::vector<std::string>{"detail", "first"}));
  EXPECT_EQ(r.filter.TextsOfPage(2), (std::vector<std::string>{"detail", "first"}));
  EXPECT_TRUE(onReport->OutputComplete());
}

// A list label (as the memo is) does not grow to a line's height. Lower than a line, on a band
// that cannot grow in any column, a print of it fits no line: every continuation prints one,
// and the text moves on page by page to its end.
class TListLabel : public TVXCustomLabel {
 public:
  using TVXCustomLabel::TVXCustomLabel;
  bool FormatsFromCaption() const override { return false; }
};

TEST(Labels, AContinuationThatFitsNoLinePrintsOne) {
  // A length of 600 less the margins leaves 400, and the band takes 380, so it has no room to
  // stretch by a line.
  TLabelReport r(600, 380);
  // The fixture's own label would hand an empty text to the filter.
  r.label->SetEnabled(false);
  auto* list = new TListLabel(&r.report);
  list->SetParent(r.band);
  list->SetAutoSize(false);
  list->Size().ChangeUnits(TVXUnit::Native);
  list->Size().SetTop(10);
  list->Size().SetWidth(400);
  list->Size().SetHeight(30);
  list->SetAutoStretch(true);
  list->Lines().SetText("1\r\n2\r\n3\r\n4\r\n5");
  r.Generate();
  EXPECT_EQ(r.Texts(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_TRUE(r.filter.TextsOfPage(1).empty()) << "a first print fits what fits";
  // Page 1 holds no line, then five pages take one each: page 2 has "1" and page 6 has "5".
  for (int page = 2; page <= 6; ++page)
    EXPECT_EQ(r.filter.TextsOfPage(page), std::vector<std::string>{std::to_string(page - 1)});
  EXPECT_EQ(r.printer.PageCount(), 6);
  EXPECT_TRUE(list->OutputComplete());
}

}  // namespace

namespace {

std::vector<std::string> PageRecords(TVXPrinter& printer, int n) {
  std::unique_ptr<TMetafile> page = printer.FetchPage(n);
  return page ? DumpMetafile(*page) : std::vector<std::string>{};
}

// "PATBLT l,t,r,b ..." or "TEXT x,y ...": the numbers after the record's name.
std::vector<int> Numbers(const std::string& record) {
  // Reads numbers joined by commas and stops at the first other character: "PATBLT 96,96,192,144
  // rop=F00021" gives 96, 96, 192 and 144, and a quoted text after a position is not touched.
  std::vector<int> out;
  std::size_t at = record.find(' ') + 1;
  while (at < record.size() && (std::isdigit(static_cast<unsigned char>(record[at])) || record[at] == '-')) {
    std::size_t used = 0;
    out.push_back(std::stoi(record.substr(at), &used));
    at += used;
    if (at >= record.size() || record[at] != ',') break;
    ++at;
  }
  return out;
}

// OnPrint makes a right-aligned AutoSize label narrower than its caption made it: the text
// keeps the right edge, and its background and frame move with it.
TEST(Labels, AutoSizeMovesTheBackgroundAndFrameWithTheText) {
  TLabelReport r;
  r.label->SetAutoSize(true);
  r.label->SetAlignment(TAlignment::taRightJustify);
  for (int side = 0; side < 4; ++side) r.label->Frame().SetSide(side, true);
  r.label->SetCaption("a much longer caption");
  r.label->OnPrint.Handler = [](TObject*, std::string& value) { value = "ab"; };
  r.Generate();
  const std::vector<std::string> records = PageRecords(r.printer, 1);
  std::size_t text = 0;
  while (text < records.size() && records[text].find("\"ab\"") == std::string::npos) ++text;
  ASSERT_LT(text, records.size());
  // Right-aligned text is placed by its right edge, so the x of the record is the edge that fill
  // and frame are compared with.
  const int anchor = Numbers(records[text])[0];
  int fillRight = -1, frameRight = -1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].rfind("PATBLT", 0) != 0) continue;
    const std::vector<int> box = Numbers(records[i]);
    if (i < text) fillRight = box[2];  // the last fill before the text is the label's
    // The sides drawn after the text have different right edges; the largest is that of the whole
    // frame.
    if (i > text) frameRight = std::max(frameRight, box[2]);
  }
  // The background is filled before the frame's width moves the text in (a point: a pixel
  // or two); without the move it would stand the caption's width away.
  EXPECT_NEAR(fillRight, anchor, 2);
  EXPECT_EQ(frameRight, anchor);
  EXPECT_LT(r.label->Width(), 40) << "the label became as narrow as its text";
}

// In a right-to-left locale a right-to-left label reads right to left and aligns its left
// as the right.
TEST(Labels, RightToLeftInARightToLeftLocale) {
  SetSysLocaleMiddleEast(true);
  TLabelReport r;
  r.label->SetBiDiMode(TBiDiMode::bdRightToLeft);
  r.label->SetCaption("abc");
  r.Generate();
  // Set back before the ASSERT below, which can leave the test early.
  SetSysLocaleMiddleEast(false);
  ASSERT_EQ(r.filter.Texts.size(), 1u);
  EXPECT_EQ(r.filter.Texts[0].Alignment, TAlignment::taRightJustify);
  // The right edge of the box: margin 100, left 20 and width 400.
  EXPECT_EQ(r.filter.Texts[0].X, 520);
  std::string align, text;
  for (const std::string& record : PageRecords(r.printer, 1)) {
    // The last alignment before the text is the one in force when it is drawn, so the loop stops
    // at the text.
    if (record.rfind("SETTEXTALIGN", 0) == 0) align = record;
    if (record.find("\"abc\"") != std::string::npos) {
      text = record;
      break;
    }
  }
  EXPECT_EQ(align, "SETTEXTALIGN " + std::to_string(TA_RIGHT | TA_RTLREADING));
  EXPECT_NE(text.find("options=" + std::to_string(ETO_RTLREADING)), std::string::npos) << text;
  // A label takes its band's mode while ParentBiDiMode holds.
  r.band->SetBiDiMode(TBiDiMode::bdRightToLeftReadingOnly);
  auto* child = r.Place(r.band, 10, 40);
  EXPECT_EQ(child->BiDiMode(), TBiDiMode::bdRightToLeftReadingOnly);
  EXPECT_EQ(r.label->BiDiMode(), TBiDiMode::bdRightToLeft) << "set on its own";
}

}  // namespace
