/*
 * Checks the tree of panels under a report and what the panels paint. The tree tests use
 * printables that count their calls, to show how a zoom and the start and end of output travel
 * down through nested panels. The painting tests draw on an image canvas and read its pixels back.
 * The colour test changes the shared screen depth and design colours and leaves them at the 24-bit
 * choice.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Screen.h"
#include "tests/engine/EngineTesting.h"

namespace {

using engine_test::TImageCanvas;
using engine_test::TPlainPrintable;

TEST(Panel, OneZoomReachesEveryPrintableOfEveryNestedPanelOnce) {
  TLumbrel report(nullptr);
  std::vector<TPlainPrintable*> printables;
  for (int b = 0; b < 2; ++b) {
    auto* band = new TVXBasePanel(&report);
    band->SetParent(&report);
    for (int i = 0; i < 3; ++i) {
      auto* p = new TPlainPrintable(&report);
      p->SetParent(band);
      printables.push_back(p);
    }
  }
  // Building the tree may already have applied bounds, so the counts restart and only the zoom is
  // measured.
  for (TPlainPrintable* p : printables) p->AppliedBounds = 0;
  report.SetZoom(0);
  for (TPlainPrintable* p : printables) EXPECT_EQ(p->AppliedBounds, 0) << "zoom 0 is ignored";
  report.SetZoom(150);
  for (TPlainPrintable* p : printables) {
    // A count of 2 would mean that a printable was reached both directly and through its band.
    EXPECT_EQ(p->AppliedBounds, 1);
    EXPECT_EQ(p->ZoomPercent(), 150);
  }
  EXPECT_EQ(dynamic_cast<TVXBasePanel*>(report.Controls(0))->Zoom(), 150);
}

TEST(Panel, PrepareReachesPrintablesThroughPanelsOnlyAndUnprepareEndsWhatBegan) {
  TLumbrel report(nullptr);
  auto* onReport = new TPlainPrintable(&report);
  onReport->SetParent(&report);
  auto* band = new TVXBasePanel(&report);
  band->SetParent(&report);
  auto* onBand = new TPlainPrintable(&report);
  onBand->SetParent(band);
  auto* failing = new TPlainPrintable(&report);
  failing->SetParent(band);
  auto* after = new TPlainPrintable(&report);
  after->SetParent(band);
  auto* other = new TWinControl(&report);  // neither a printable nor a panel
  other->SetParent(&report);
  auto* hidden = new TPlainPrintable(&report);
  hidden->SetParent(other);

  // The failing printable stands between the other two on the band: onReport and onBand have begun
  // when it throws, and after is never reached.
  failing->FailBegin = true;
  EXPECT_THROW(PreparePrintables(report), Exception);
  EXPECT_TRUE(onReport->OutputActive());
  EXPECT_TRUE(onBand->OutputActive());
  EXPECT_FALSE(after->OutputActive());
  // Needed even though preparing threw, since two printables are still active. It ends just those,
  // so the Ends counts add up to 2.
  UnpreparePrintables(report);
  EXPECT_EQ(onReport->Ends + onBand->Ends, 2);
  EXPECT_EQ(failing->Ends + after->Ends, 0) << "never began";
  EXPECT_FALSE(onBand->OutputActive());

  failing->FailBegin = false;
  // With everything ended, the same tree can be prepared again, and this time the walk gets past
  // the printable that failed.
  PreparePrintables(report);
  EXPECT_TRUE(after->OutputActive());
  EXPECT_FALSE(hidden->OutputActive()) << "not searched";
  UnpreparePrintables(report);
}

TEST(Panel, DesignColoursByTheNumberOfColours) {
  SetScreenColorDepth(8);
  EXPECT_EQ(ScreenNumColors(), 256);
  ChooseDesignColours(ScreenNumColors());
  EXPECT_EQ(DesignColours().RulerMinor.Style, TPenStyle::psDot);
  EXPECT_EQ(DesignColours().RulerMinor.Color, clSilver);
  SetScreenColorDepth(24);
  // The colours are chosen from the count passed in, so the choice is repeated after the depth
  // changes.
  ChooseDesignColours(ScreenNumColors());
  EXPECT_EQ(DesignColours().RulerMinor.Style, TPenStyle::psSolid);
  EXPECT_EQ(DesignColours().RulerMinor.Color, RGBColor(249, 249, 249));
  EXPECT_EQ(DesignColours().BandOutlines.Color, RGBColor(96, 96, 96));
}

// Pixels of a column that are not white, over rows [from, to).
int Marked(const TImageCanvas& image, int x, int from, int to) {
  int n = 0;
  // The mask drops the alpha byte, and each comparison adds 0 or 1.
  for (int y = from; y < to; ++y) n += (image.Image().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

TEST(Panel, TheCharacterRulerOfATenPointReportFont) {
  TLumbrel report(nullptr);
  TImageCanvas image(report.Width(), report.Height());
  report.DrawRuler(image.Canvas(), TVXUnit::Characters);
  // Columns every ten characters: 31.496 mm, 119.04 pixels; rows every 5.72 mm (21.6 pixels).
  for (int x : {119, 238}) {
    // Rows 5 to 19 lie above the first row line at 21.6, so only the column line can mark them.
    // The blank neighbours show that it is one pixel wide.
    EXPECT_GT(Marked(image, x, 5, 20), 2) << x;
    EXPECT_EQ(Marked(image, x - 1, 5, 20), 0) << x;
    EXPECT_EQ(Marked(image, x + 1, 5, 20), 0) << x;
  }
  // Column 60 lies between column lines, so a mark here comes from the row line, which may round
  // to row 21 or 22.
  EXPECT_GT(Marked(image, 60, 21, 23), 0) << "the first row line";

  TImageCanvas none(200, 200);
  report.DrawRuler(none.Canvas(), TVXUnit::Pixels);
  // Column 119 would show a vertical line there and also any horizontal line crossing it; a ruler
  // in pixels draws neither.
  EXPECT_EQ(Marked(none, 119, 0, 200), 0);
}

TEST(Panel, ADisabledPanelPaintsSilver) {
  TVXBasePanel panel(nullptr);
  panel.SetBounds(0, 0, 20, 20);
  panel.SetColor(clRed);
  TImageCanvas enabled(20, 20), disabled(20, 20);
  panel.Paint(enabled.Canvas());
  // The colour stays clRed; being disabled overrides it at paint time.
  panel.SetEnabled(false);
  panel.Paint(disabled.Canvas());
  EXPECT_EQ(enabled.Image().pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(disabled.Image().pixel(10, 10) & 0xFFFFFF, 0xC0C0C0u);
}

}  // namespace
