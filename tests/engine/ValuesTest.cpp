/*
 * Reads reports from component text and checks how value lists, paper size and pixel bounds settle
 * against one another. ReportText wraps a body in a report object, ReadInto loads it, and the
 * tests compare the native values and bounds that result, also after a list was refused with
 * EReadError. Native values are tenths of a millimetre, so a pixel at 96 dpi is 254 / 96 of them.
 */
#include <gtest/gtest.h>

#include "platform/classes/ComponentStreaming.h"
#include "tests/engine/EngineTesting.h"

namespace {

using engine_test::ReadInto;
using engine_test::TPlainPrintable;

std::string ReportText(const std::string& body) { return "object Lumbrel1: TLumbrel\n" + body + "end\n"; }

std::array<long double, 7> PageNatives(const TVXPage& p) {
  std::array<long double, 7> v{};
  for (int i = 0; i < 7; ++i) v[static_cast<std::size_t>(i)] = p.Native(static_cast<TVXPage::TIndex>(i));
  return v;
}

// The order is height, left, top, width: 17, 16, 8 and 61 pixels times 254 / 96 give 44.98, 42.33,
// 21.17 and 161.40.
const char* const kPrintableValues = "(44.9791666666667, 42.3333333333333, 21.1666666666667, 161.395833333333)";

TEST(Values, ThePageListWinsOverThePaperAndSizesTheReport) {
  TLumbrel report(nullptr);
  ReadInto(report, ReportText("  Page.PaperSize = Letter\n"
                              "  Page.Values = (100, 2970, 100, 2100, 100, 100, 0)\n"));
  EXPECT_EQ(report.Page().PaperSize(), TVXPaperSize::Letter);
  EXPECT_EQ(PageNatives(report.Page()), (std::array<long double, 7>{100, 2970, 100, 2100, 100, 100, 0}));
  // 2100 * 96 / 254 = 793.7 and 2970 * 96 / 254 = 1122.5, rounded to whole pixels. PaperSize still
  // says Letter, but the list decides the size.
  EXPECT_EQ(report.Width(), 794);
  EXPECT_EQ(report.Height(), 1123);
}

TEST(Values, AListOfAnotherLengthOrWithAnInfiniteNumberIsRefusedAndChangesNothing) {
  struct Row {
    const char* name;
    const char* list;
  };
  // 1e5000 is beyond even an 80-bit long double, so it overflows to infinity.
  const Row rows[] = {
      {"SixEntries", "(100, 2970, 100, 2100, 100, 100)"},
      {"EightEntries", "(100, 2970, 100, 2100, 100, 100, 0, 5)"},
      {"Infinite", "(100, 2970, 100, 2100, 1e5000, 100, 0)"},
      {"NotANumber", "(100, 2970, 100, 'x', 100, 100, 0)"},
  };
  for (const Row& r : rows) {
    TLumbrel report(nullptr);
    const auto before = PageNatives(report.Page());
    try {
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
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back->Size().Native(i), p->Size().Native(i)) << i;
  EXPECT_EQ(WriteComponentText(again), written);
  EXPECT_NE(written.find("161.395833333333)"), std::string::npos) << written;

  TLumbrel fromBounds(nullptr);
  // A list of zeros gives way to the bounds: the natives are worked out from the pixels, for the
  // width 61 * 254 / 96 = 161.396.
  ReadInto(fromBounds, ReportText("  object P1: TTestPrintable\n" + bounds +
                                  "    Size.Values = (0, 0, 0, 0)\n  end\n"));
  auto* q = dynamic_cast<TVXPrintable*>(fromBounds.FindComponent("P1"));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->BoundsRect(), Rect(16, 8, 16 + 61, 8 + 17));
  const long double natives[] = {44.979166666666667L, 42.333333333333333L, 21.166666666666667L, 161.39583333333333L};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q->Size().Native(i), natives[i], 1e-9L) << i;
}

TEST(Values, APrintableKeepsItsValuesWhenTheListIsRefused) {
  TLumbrel report(nullptr);
  EXPECT_THROW(ReadInto(report, ReportText("  object P1: TTestPrintable\n    Size.Values = (1, 2, 3)\n  end\n")),
               EReadError);
  // The exception does not undo the object: P1 was already made and must still be found in the
  // report.
  auto* p = dynamic_cast<TVXPrintable*>(report.FindComponent("P1"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->BoundsRect(), Rect(0, 0, 10, 10)) << "the size it was made with";
}

}  // namespace
