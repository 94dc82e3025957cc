/*
 * Feeds reports written in the component text format through ReadInto and checks how the size
 * lists of pages, bands and printables become native measures and pixels. A list that is refused
 * raises EReadError and leaves the earlier measures standing, whereas an extreme size set from
 * code is brought within kMaxNativeLength. The tests build their own reports, with ReportText
 * wrapping a body in the root object and PageNatives giving a page's measures in a form that
 * compares as a whole. One test goes on to generate pages at the extreme sizes and fetches them
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "output/Printer.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "tests/engine/EngineTesting.h"

namespace {

using engine_test::ReadInto;
using engine_test::TPlainPrintable;

// The body brings its own indentation and must end in a newline, or the closing "end" would join
// its last line.
std::string ReportText(const std::string& body) { return "object Lumbrel1: TLumbrel\n" + body + "end\n"; }

std::array<long double, 7> PageNatives(const TVXPage& p) {
  std::array<long double, 7> v{};
  for (int i = 0; i < 7; ++i) v[static_cast<std::size_t>(i)] = p.Native(static_cast<TVXPage::TIndex>(i));
  return v;
}

// The order is height, left, top, width, in tenths of a millimetre. At 96 pixels an inch a pixel
// is 254 / 96 = 2.6458 units, so a height of 17 gives 44.979 and a width of 61 gives 161.396.
const char* const kPrintableValues = "(44.9791666666667, 42.3333333333333, 21.1666666666667, 161.395833333333)";

TEST(Values, ThePageListWinsOverThePaperAndSizesTheReport) {
  TLumbrel report(nullptr);
  ReadInto(report, ReportText("  Page.PaperSize = Letter\n"
                              "  Page.Values = (100, 2970, 100, 2100, 100, 100, 0)\n"));
  EXPECT_EQ(report.Page().PaperSize(), TVXPaperSize::Letter);
  EXPECT_EQ(PageNatives(report.Page()), (std::array<long double, 7>{100, 2970, 100, 2100, 100, 100, 0}));
  // 2100 tenths of a millimetre are 2100 * 96 / 254 = 793.7 pixels, rounded to 794; the length of
  // 2970 gives 1122.5, hence 1123.
  EXPECT_EQ(report.Width(), 794);
  EXPECT_EQ(report.Height(), 1123);
}

TEST(Values, AListOfAnotherLengthOrWithANumberNoPageHoldsIsRefusedAndChangesNothing) {
  struct Row {
    const char* name;
    const char* list;
  };
  // Where long double has the 80-bit format, 1e5000 overflows to infinity while 1e4000 is still
  // finite, so the two rows test different refusals.
  const Row rows[] = {
      {"SixEntries", "(100, 2970, 100, 2100, 100, 100)"},
      {"EightEntries", "(100, 2970, 100, 2100, 100, 100, 0, 5)"},
      {"Infinite", "(100, 2970, 100, 2100, 1e5000, 100, 0)"},
      {"NotANumber", "(100, 2970, 100, 'x', 100, 100, 0)"},
      {"LengthBeyondAnyPage", "(100, 3e9, 100, 2100, 100, 100, 0)"},
      {"WidthBeyondAnyPage", "(100, 2970, 100, 1e4000, 100, 100, 0)"},
      {"MarginBeyondAnyPage", "(100, 2970, -2e6, 2100, 100, 100, 0)"},
      {"NegativeLength", "(100, -1, 100, 2100, 100, 100, 0)"},
      {"NegativeWidth", "(100, 2970, 100, -2100, 100, 100, 0)"},
  };
  for (const Row& r : rows) {
    TLumbrel report(nullptr);
    const auto before = PageNatives(report.Page());
    try {
      // The Tag line puts the list on the third line of the text, which is the line number the
      // message must name.
      ReadInto(report, ReportText("  Tag = 1\n  Page.Values = " + std::string(r.list) + "\n"));
      ADD_FAILURE() << r.name << ": read";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find("Invalid property value"), std::string::npos) << r.name << ": " << e.Message();
      EXPECT_NE(e.Message().find("line 3"), std::string::npos) << r.name << ": " << e.Message();
    }
    EXPECT_EQ(PageNatives(report.Page()), before) << r.name;
  }
}

TEST(Values, APrintableTakesItsBoundsFromItsValuesOrItsValuesFromItsBounds) {
  const std::string bounds = "    Left = 16\n    Top = 8\n    Width = 61\n    Height = 17\n";
  TLumbrel fromValues(nullptr);
  ReadInto(fromValues, ReportText("  object P1: TTestPrintable\n" + bounds + "    Size.Values = " + kPrintableValues +
                                  "\n  end\n"));
  auto* p = dynamic_cast<TVXPrintable*>(fromValues.FindComponent("P1"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->BoundsRect(), Rect(16, 8, 16 + 61, 8 + 17));
  // Written back as it was read.
  const std::string written = WriteComponentText(fromValues);
  TLumbrel again(nullptr);
  ReadInto(again, written);
  auto* back = dynamic_cast<TVXPrintable*>(again.FindComponent("P1"));
  ASSERT_TRUE(back);
  // Exact equality is meant: the digits written must read back to the very same numbers.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back->Size().Native(i), p->Size().Native(i)) << i;
  EXPECT_EQ(WriteComponentText(again), written);
  // The closing parenthesis shows that the width is the last entry and is written with no further
  // digits.
  EXPECT_NE(written.find("161.395833333333)"), std::string::npos) << written;

  TLumbrel fromBounds(nullptr);
  // A list of four zeros doesn't shrink the printable to nothing: the pixel bounds stay and the
  // native values are worked out from them.
  ReadInto(fromBounds, ReportText("  object P1: TTestPrintable\n" + bounds +
                                  "    Size.Values = (0, 0, 0, 0)\n  end\n"));
  auto* q = dynamic_cast<TVXPrintable*>(fromBounds.FindComponent("P1"));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->BoundsRect(), Rect(16, 8, 16 + 61, 8 + 17));
  const long double natives[] = {44.979166666666667L, 42.333333333333333L, 21.166666666666667L, 161.39583333333333L};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q->Size().Native(i), natives[i], 1e-9L) << i;
}

// A band or printable size no page can hold is refused as the page's is; set from code
// it is held to what a page can hold, so every page a run makes is one that reads back.
TEST(Values, ABandOrPrintableSizeNoPageHoldsIsRefusedAndSetOnesAreHeld) {
  RegisterClass(TVXBand::StaticClass());
  const char* const texts[] = {
      "  object B: TVXBand\n    BandType = rbDetail\n    Size.Values = (1e12, 1000)\n  end\n",
      "  object B: TVXBand\n    BandType = rbDetail\n    Size.Values = (100, -1e7)\n  end\n",
      "  object P1: TTestPrintable\n    Size.Values = (20, 20, 20, 1e12)\n  end\n",
  };
  for (const char* text : texts) {
    TLumbrel report(nullptr);
    try {
      ReadInto(report, ReportText(text));
      ADD_FAILURE() << text << ": read";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find("Invalid property value"), std::string::npos) << text << e.Message();
    }
  }

  TLumbrel report(nullptr);
  report.SetUnits(TVXUnit::Native);
  TVXPage& page = report.Page();
  page.SetPaperSize(TVXPaperSize::Custom);
  page.SetValue(TVXPage::kLength, 3e9L);
  page.SetValue(TVXPage::kWidth, 1e4000L);
  page.SetValue(TVXPage::kTopMargin, -1e12L);
  auto* band = new TVXBand(&report);
  band->SetParent(&report);
  band->SetBandType(TVXBandType::rbDetail);
  band->Size().SetHeight(1e12L);
  auto* p = new TPlainPrintable(&report);
  p->SetParent(band);
  p->Size().SetTop(-1e12L);
  p->Size().SetWidth(1e12L);
  p->Frame().SetSide(0, true);
  // The absolute value matters for the top margin, which was set far below zero.
  for (TVXPage::TIndex i : {TVXPage::kLength, TVXPage::kWidth, TVXPage::kTopMargin})
    EXPECT_LE(std::abs(page.Native(i)), kMaxNativeLength) << i;
  EXPECT_EQ(band->Size().NativeHeight(), kMaxNativeLength);
  EXPECT_EQ(p->Size().Native(2), -kMaxNativeLength);
  // From code a negative length becomes 0, where the same kind of value in a text is refused.
  page.SetValue(TVXPage::kLength, -5);
  EXPECT_EQ(page.Native(TVXPage::kLength), 0) << "no page is shorter than nothing";
  // Restores the huge length after the zero check, so that the run below works on the largest
  // page, with an ordinary top margin.
  page.SetValue(TVXPage::kLength, 3e9L);
  page.SetValue(TVXPage::kTopMargin, 100);

  TVXPrinter printer;
  report.SetPrinterObject(&printer);
  int records = 0;
  // Answers true for three records and false on the fourth call, which ends the run.
  report.OnNeedData.Handler = [&](TObject*, bool& more) { more = records++ < 3; };
  report.Generate(false);
  // The printer is declared after the report and so is destroyed first; detaching it keeps the
  // report from holding a pointer to a dead object.
  report.SetPrinterObject(nullptr);
  EXPECT_GT(printer.CurrentPaperWidth(), 0);
  EXPECT_GT(printer.CurrentPaperLength(), 0);
  ASSERT_GT(printer.PageCount(), 0);
  for (int n = 1; n <= printer.PageCount(); ++n) EXPECT_NO_THROW(EXPECT_TRUE(printer.FetchPage(n))) << n;
}

TEST(Values, APrintableKeepsItsValuesWhenTheListIsRefused) {
  TLumbrel report(nullptr);
  // Three entries are one short of the four a printable takes. The error comes after P1 has been
  // created, so the report still owns it and it can be looked up below.
  EXPECT_THROW(ReadInto(report, ReportText("  object P1: TTestPrintable\n    Size.Values = (1, 2, 3)\n  end\n")),
               EReadError);
  auto* p = dynamic_cast<TVXPrintable*>(report.FindComponent("P1"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->BoundsRect(), Rect(0, 0, 10, 10)) << "the size it was made with";
}

}  // namespace
