/*
 * Checks how a shape prints, streams and paints in the designer. The printing tests place a shape
 * on a recorded page, print it once and call Finish before they look at the result, either as the
 * list of recorded drawing calls or as pixels of the played page. The streaming test goes through
 * component text, and the design test paints straight onto a small image with no report at all.
 */
#include <gtest/gtest.h>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/PictureTesting.h"
#include "tests/engine/RecordedPage.h"

namespace {

using engine_test::PlaceOn;
using engine_test::PrintOnce;
using engine_test::IsRed;
using engine_test::ReadInto;
using engine_test::TImageCanvas;
using engine_test::TRecordedPage;

// The red brush lets a probe tell the filled inside from the dark outline.
TVXShape* ShapeOn(TLumbrel& report, TVXShapeType type, long double left, long double top, long double width,
                  long double height) {
  auto* s = PlaceOn<TVXShape>(report, left, top, width, height);
  s->SetShape(type);
  s->Brush().SetColor(clRed);
  return s;
}

// Left 100, top 50, width 300, height 80 printed at (20, 30): the native edges 120, 80,
// 420, 160 and middles 270, 120.
TEST(Shape, TheSixDrawingsAtTheExactEdgesAndHalves) {
  struct Row {
    const char* name;
    TVXShapeType type;
    int dpi;
    std::vector<std::string> drawing;
  };
  // Device numbers are native * dpi / 254, rounded. The left edge 120 gives 45.35, so 45, at 96
  // dpi and 283.46, so 283, at 600; the right edge 420 gives 158.74, so 159, and 992.1, so 992.
  // Each edge is rounded by itself, not as left plus a rounded width.
  const Row rows[] = {
      {"Rectangle96", TVXShapeType::vxsRectangle, 96, {"RECTANGLE 45,30,159,60"}},
      {"Rectangle600", TVXShapeType::vxsRectangle, 600, {"RECTANGLE 283,189,992,378"}},
      {"Circle96", TVXShapeType::vxsCircle, 96, {"ELLIPSE 45,30,159,60"}},
      {"Circle600", TVXShapeType::vxsCircle, 600, {"ELLIPSE 283,189,992,378"}},
      {"VertLine96", TVXShapeType::vxsVertLine, 96, {"MOVETO 102,30", "LINETO 102,60"}},
      {"VertLine600", TVXShapeType::vxsVertLine, 600, {"MOVETO 638,189", "LINETO 638,378"}},
      {"HorLine96", TVXShapeType::vxsHorLine, 96, {"MOVETO 45,45", "LINETO 159,45"}},
      {"HorLine600", TVXShapeType::vxsHorLine, 600, {"MOVETO 283,283", "LINETO 992,283"}},
      {"TopAndBottom96", TVXShapeType::vxsTopAndBottom, 96,
       {"MOVETO 45,30", "LINETO 159,30", "MOVETO 45,60", "LINETO 159,60"}},
      {"TopAndBottom600", TVXShapeType::vxsTopAndBottom, 600,
       {"MOVETO 283,189", "LINETO 992,189", "MOVETO 283,378", "LINETO 992,378"}},
      {"RightAndLeft96", TVXShapeType::vxsRightAndLeft, 96,
       {"MOVETO 45,30", "LINETO 45,60", "MOVETO 159,30", "LINETO 159,60"}},
      {"RightAndLeft600", TVXShapeType::vxsRightAndLeft, 600,
       {"MOVETO 283,189", "LINETO 283,378", "MOVETO 992,189", "LINETO 992,378"}},
  };
  for (const Row& r : rows) {
    TRecordedPage page(r.dpi);
    TVXShape* s = ShapeOn(page.Report(), r.type, 100, 50, 300, 80);
    PrintOnce(*s, 20, 30);
    page.Finish();
    EXPECT_EQ(page.Drawing(), r.drawing) << r.name;

    // Probes on the played page, from the recorded edges.
    const bool hi = r.dpi == 600;
    const int left = hi ? 283 : 45, top = hi ? 189 : 30, right = hi ? 992 : 159, bottom = hi ? 378 : 60;
    const int midX = hi ? 638 : 102, midY = hi ? 283 : 45;
    // The drawing calls alone do not show which pixels get covered, so each case also probes one
    // place that must be marked and one that must not.
    switch (r.type) {
      case TVXShapeType::vxsRectangle:
        EXPECT_TRUE(page.Dark(left, midY) && page.Dark(right - 1, midY) && page.Dark(midX, top)) << r.name;
        // A rectangle covers left to right - 1: at 96 dpi columns 45 to 158, with 159 left free.
        EXPECT_FALSE(page.Dark(right, midY)) << r.name << ": the right edge is left out";
        EXPECT_TRUE(IsRed(page.Pixel(midX, midY))) << r.name;
        break;
      case TVXShapeType::vxsCircle:
        EXPECT_TRUE(IsRed(page.Pixel(midX, midY))) << r.name;
        // Two pixels in from the corner is still inside the bounding box but outside the ellipse,
        // so a rectangle drawn by mistake would fail here.
        EXPECT_FALSE(IsRed(page.Pixel(left + 2, top + 2))) << r.name << ": a corner lies outside";
        EXPECT_TRUE(page.Dark(midX, top)) << r.name;
        break;
      case TVXShapeType::vxsVertLine:
        // From row 30 to row 60 the line covers 30 rows, 30 to 59.
        EXPECT_EQ(page.DarkRunDown(midX, top), bottom - top) << r.name << ": the end point is not drawn";
        EXPECT_FALSE(page.Dark(midX + 1, midY) || page.Dark(midX - 1, midY)) << r.name;
        break;
      case TVXShapeType::vxsHorLine:
        EXPECT_TRUE(page.Dark(left, midY) && page.Dark(right - 1, midY) && !page.Dark(right, midY)) << r.name;
        EXPECT_FALSE(page.Dark(midX, midY - 1) || page.Dark(midX, top)) << r.name;
        break;
      case TVXShapeType::vxsTopAndBottom:
        // Here the second line runs along row bottom itself, so that row is dark, unlike the
        // excluded far edge of a rectangle.
        EXPECT_TRUE(page.Dark(midX, top) && page.Dark(midX, bottom) && !page.Dark(midX, midY)) << r.name;
        EXPECT_FALSE(page.Dark(left, midY)) << r.name;
        break;
      case TVXShapeType::vxsRightAndLeft:
        // The right line stands on column right itself, the very column a rectangle leaves free.
        EXPECT_TRUE(page.Dark(left, midY) && page.Dark(right, midY) && !page.Dark(midX, midY)) << r.name;
        EXPECT_FALSE(page.Dark(midX, top)) << r.name;
        break;
    }
  }
}

// A 65-pixel shape at 96 pixels per inch is 171.979... native wide: its line goes through
// Size.Left + 85.989... native, rounded only then (0 + 85.989 is 32.5 pixels, even 32; a
// half rounded to 86 native first would give 33).
TEST(Shape, AVerticalLineGoesThroughTheExactHalfOfA65PixelShape) {
  struct Row {
    const char* name;
    int dpi, x, column, length;
  };
  const Row rows[] = {
      {"AtZero96", 96, 0, 32, 65},
      {"AtAnInch96", 96, 254, 128, 65},  // 339.989... native: 128.5, even 128 (340 would give 129)
      {"AtZero600", 600, 0, 203, 406},   // 203.125; the height 171.979... native is 406.25
  };
  for (const Row& r : rows) {
    TRecordedPage page(r.dpi);
    auto* s = new TVXShape(&page.Report());
    s->SetParent(&page.Report());
    s->SetShape(TVXShapeType::vxsVertLine);
    // Only the units change. Width and height are left at the default 65 pixels, because setting
    // them in native units would lose the fraction this test is about: 65 * 254 / 96 = 171.979...
    s->Size().ChangeUnits(TVXUnit::Native);
    s->Size().SetLeft(0);
    s->Size().SetTop(0);
    EXPECT_NEAR(s->Size().Native(3), 171.97916666666667L, 1e-9L) << r.name;
    PrintOnce(*s, r.x, 0);
    page.Finish();
    EXPECT_EQ(page.DarkRunDown(r.column, 0), r.length) << r.name;
    // Both neighbours must be light, so a line shifted by one column, as early rounding would
    // cause, is caught.
    EXPECT_FALSE(page.Dark(r.column + 1, 10) || page.Dark(r.column - 1, 10)) << r.name;
  }
}

TEST(Shape, NothingInAnExportRunOrWhenItWillNotPrint) {
  struct Row {
    const char* name;
    bool drawOutput, enabled, visible, draws;
  };
  // A disabled shape is skipped while visible but drawn while invisible. The last row pins that
  // down, so a plain "enabled and visible" condition would fail it.
  const Row rows[] = {
      {"Final", true, true, true, true},
      {"Export", false, true, true, false},
      {"DisabledAndVisible", true, false, true, false},
      {"DisabledAndInvisible", true, false, false, true},
  };
  for (const Row& r : rows) {
    TRecordedPage page(96);
    page.Report().Run().DrawOutput = r.drawOutput;
    TVXShape* s = ShapeOn(page.Report(), TVXShapeType::vxsRectangle, 100, 50, 300, 80);
    // All four frame sides are switched on so that a frame, if one were drawn, would add calls to
    // the recorded drawing.
    for (int side = 0; side < 4; ++side) s->Frame().SetSide(side, true);
    s->SetEnabled(r.enabled);
    s->SetVisible(r.visible);
    PrintOnce(*s, 0, 0);
    page.Finish();
    // Printed at (0, 0), the native edges 100, 50, 400 and 130 give 37.8, 18.9, 151.2 and 49.1 at
    // 96 dpi.
    const std::vector<std::string> expected = r.draws ? std::vector<std::string>{"RECTANGLE 38,19,151,49"}
                                                      : std::vector<std::string>{};
    EXPECT_EQ(page.Drawing(), expected) << r.name << ": a shape draws no frame";
  }
}

TEST(Shape, PenWidthIsInDeviceUnitsOfThePage) {
  TRecordedPage page(600);
  TVXShape* s = ShapeOn(page.Report(), TVXShapeType::vxsHorLine, 0, 0, 200, 100);
  s->Pen().SetWidth(9);
  PrintOnce(*s, 0, 0);
  page.Finish();
  // Middle row DeviceY(50) = 118; a 9-unit pen covers 114..122.
  int dark = 0;
  // Column 200 lies within the line, which ends near 472, and rows 100 to 139 leave room on both
  // sides of the pen, so a wider pen would be counted too.
  for (int y = 100; y < 140; ++y) dark += page.Dark(200, y);
  EXPECT_EQ(dark, 9);
}

TEST(Shape, StreamsItsShapeAlwaysAndItsSizeAtTheDefault) {
  TLumbrel report(nullptr);
  report.SetName("Lumbrel1");
  auto* s = new TVXShape(&report);
  s->SetName("VXShape1");
  s->SetParent(&report);
  EXPECT_EQ(s->Width(), 65);
  EXPECT_EQ(s->Height(), 65);
  const std::string text = WriteComponentText(report);
  // The shape is written even at its default, while a width of 65 is left out; the reader then
  // relies on the constructor for the size.
  EXPECT_NE(text.find("Shape = vxsRectangle"), std::string::npos) << text;
  EXPECT_EQ(text.find("Width = 65"), std::string::npos) << text;

  ASSERT_NE(FindClass("TVXShape"), nullptr) << "registered by the report engine's registration module";
  TLumbrel loaded(nullptr);
  // The text gives no size, so the 65 checked below comes from the new object and not from the
  // stream.
  ReadInto(loaded,
           "object Lumbrel1: TLumbrel\n"
           "  object VXShape1: TVXShape\n"
           "    Shape = vxsTopAndBottom\n"
           "    Pen.Color = clBlue\n"
           "    Pen.Width = 3\n"
           "    Brush.Style = bsClear\n"
           "  end\n"
           "end\n");
  auto* back = dynamic_cast<TVXShape*>(loaded.FindComponent("VXShape1"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Shape(), TVXShapeType::vxsTopAndBottom);
  EXPECT_EQ(back->Pen().Color(), clBlue);
  EXPECT_EQ(back->Pen().Width(), 3);
  EXPECT_EQ(back->Brush().Style(), TBrushStyle::bsClear);
  EXPECT_EQ(back->Width(), 65);

  TPen pen;
  pen.SetColor(clGreen);
  back->SetPen(pen);
  EXPECT_EQ(back->Pen().Color(), clGreen) << "assigning copies";
  // The shape keeps its own pen object, so the local one may go out of scope.
  EXPECT_NE(&back->Pen(), &pen);
}

TEST(Shape, DesignViewDrawsTheShapeInPixels) {
  struct Row {
    const char* name;
    TVXShapeType type;
    // A probe that must be dark and one that must not.
    int darkX, darkY, lightX, lightY;
  };
  // A 40 by 20 control.
  const Row rows[] = {
      {"VertLineAtHalfWidth", TVXShapeType::vxsVertLine, 20, 10, 21, 10},
      {"HorLineAtHalfHeight", TVXShapeType::vxsHorLine, 20, 10, 20, 11},
      {"BottomLineOnTheLastRow", TVXShapeType::vxsTopAndBottom, 20, 19, 20, 10},
      {"RightLineOnTheLastColumn", TVXShapeType::vxsRightAndLeft, 39, 10, 20, 10},
  };
  // The middles are 40 / 2 = 20 and 20 / 2 = 10. The far lines must fall on row 19 and column 39,
  // since row 20 and column 40 lie outside the image.
  for (const Row& r : rows) {
    TVXShape s(nullptr);
    s.SetBounds(0, 0, 40, 20);
    s.SetShape(r.type);
    TImageCanvas image(40, 20);
    s.Paint(image.Canvas());
    EXPECT_TRUE(image.Dark(r.darkX, r.darkY)) << r.name;
    EXPECT_FALSE(image.Dark(r.lightX, r.lightY)) << r.name;
    // The two middle lines do not reach (0, 0), so in those rows the dark pixel can come only from
    // the marks.
    EXPECT_TRUE(image.Dark(0, 0)) << r.name << ": the corner marks";
  }
}

}  // namespace
