/*
 * Checks the page setup object by itself and through the report control whose pixel size follows
 * it. Native values are tenths of a millimetre, so A4 is 2100 by 2970, and 254 of them make an
 * inch. Size goes both ways: paper and zoom set the control's bounds, and resizing the control
 * writes the page back when the paper is Custom.
 */
#include <gtest/gtest.h>

#include "tests/engine/EngineTesting.h"

namespace {

TEST(Page, DefaultsFollowTheLocalesMeasurementSystem) {
  struct Row {
    const char* name;
    bool us;
    TVXUnit unit;
    TVXPaperSize paper;
    long double width, length, margin;
  };
  const Row rows[] = {
      {"Metric", false, TVXUnit::MM, TVXPaperSize::A4, 2100, 2970, 100},
      {"US", true, TVXUnit::Inches, TVXPaperSize::Letter, 2159, 2794, 127},
  };
  for (const Row& r : rows) {
    // The page takes its unit, paper and margins while it is constructed, so the flag can go back
    // to metric at once and no later test sees the US setting.
    SetMeasureIsUS(r.us);
    TVXPage page(nullptr);
    SetMeasureIsUS(false);
    EXPECT_EQ(page.CurrentUnits(), r.unit) << r.name;
    EXPECT_EQ(page.PaperSize(), r.paper) << r.name;
    EXPECT_EQ(page.Native(TVXPage::kWidth), r.width) << r.name;
    EXPECT_EQ(page.Native(TVXPage::kLength), r.length) << r.name;
    for (auto i : {TVXPage::kTopMargin, TVXPage::kBottomMargin, TVXPage::kLeftMargin, TVXPage::kRightMargin})
      EXPECT_NEAR(page.Native(i), r.margin, 1e-12L) << r.name << " " << i;
    EXPECT_EQ(page.Columns(), 1);
    EXPECT_TRUE(page.Ruler());
  }
}

TEST(Page, TheReportControlFollowsThePaperAndTheZoom) {
  TLumbrel report(nullptr);  // no printer installed: A4
  EXPECT_EQ(report.Page().PaperSize(), TVXPaperSize::A4);
  // At 96 dpi 2100 * 96 / 254 is 793.7, rounded to 794.
  EXPECT_EQ(report.Width(), 794);
  EXPECT_EQ(report.Height(), 1123);
  report.SetZoom(200);
  // The zoom is applied before rounding: 1587.4 gives 1587, where doubling the rounded 794 would
  // give 1588.
  EXPECT_EQ(report.Width(), 1587);
  EXPECT_EQ(report.Height(), 2245);
  EXPECT_EQ(report.Page().Native(TVXPage::kWidth), 2100) << "natives stay";
  // Zooms of 0 and 301 are ignored and the 200 stays, while 300 is still accepted.
  report.SetZoom(0);
  report.SetZoom(301);
  EXPECT_EQ(report.Zoom(), 200);
  report.SetZoom(300);
  EXPECT_EQ(report.Zoom(), 300);
}

TEST(Page, OrientationSwapsANamedPaperAndTheUnitSurvivesThePaperChange) {
  TVXPage page(nullptr);
  page.SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(page.Native(TVXPage::kWidth), 2970);
  EXPECT_EQ(page.Native(TVXPage::kLength), 2100);
  page.SetOrientation(TPrinterOrientation::poPortrait);

  page.ChangeUnits(TVXUnit::Inches);
  page.SetPaperSize(TVXPaperSize::A4);
  EXPECT_EQ(page.CurrentUnits(), TVXUnit::Inches);
  EXPECT_NEAR(page.Width(), 8.2677165354L, 1e-9L);

  // Width and Length are the paper's unless it is Custom.
  page.SetValue(TVXPage::kWidth, 100);
  EXPECT_EQ(page.Native(TVXPage::kWidth), 2100);
  page.SetPaperSize(TVXPaperSize::Custom);
  // The value is in the current unit, inches here, so 1 becomes 254 native.
  page.SetValue(TVXPage::kWidth, 1);
  EXPECT_EQ(page.Native(TVXPage::kWidth), 254);
  page.SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(page.Native(TVXPage::kWidth), 254) << "a Custom page keeps its size";

  // Column counts below 1 are ignored, so the 3 stays.
  page.SetColumns(3);
  page.SetColumns(0);
  page.SetColumns(-3);
  EXPECT_EQ(page.Columns(), 3);
}

TEST(Page, ResizingTheReportSetsACustomPage) {
  TLumbrel report(nullptr);
  report.SetBounds(0, 0, 500, 400);
  EXPECT_EQ(report.Page().Native(TVXPage::kWidth), 2100) << "A4 keeps its size";
  report.Page().SetPaperSize(TVXPaperSize::Custom);
  // 96 by 192 pixels are 1 by 2 inches, hence 254 by 508 native; the unit stays MM.
  report.SetBounds(0, 0, 96, 192);
  EXPECT_NEAR(report.Page().Native(TVXPage::kWidth), 254, 1e-12L);
  EXPECT_NEAR(report.Page().Native(TVXPage::kLength), 508, 1e-12L);
  EXPECT_EQ(report.Page().CurrentUnits(), TVXUnit::MM);
}

}  // namespace
