/*
 * Checks the conversion between measuring units and native tenths of a millimetre, first through
 * the bare functions, then through size objects that keep a current unit, take their character
 * size from a report's font and follow a panel's zoom. The size objects are set in one unit and
 * read in another, so each ChangeUnits call decides how the next number is understood.
 */
#include <gtest/gtest.h>

#include "tests/engine/EngineTesting.h"

namespace {

using engine_test::TPlainPrintable;

constexpr long double kEps = 1e-9L;

TEST(Units, ConversionsAtNinetySixDpi) {
  struct Row {
    const char* name;
    TVXUnit unit;
    bool horizontal;
    int zoom, points;
    long double value, native;
  };
  // At 96 dpi 40 pixels are 40 * 254 / 96 = 105.83 native, and zoom 200 halves that to 52.92. A
  // character shrinks as the point size grows: 57.20 * 10 / 12 = 47.67. The sign of the point size
  // makes no difference.
  const Row rows[] = {
      {"MillimetresAcross", TVXUnit::MM, true, 100, 10, 12.7L, 127},
      {"InchesDown", TVXUnit::Inches, false, 100, 10, 0.5L, 127},
      {"PixelsZoom100", TVXUnit::Pixels, true, 100, 10, 40, 105.83333333333333333L},
      {"PixelsZoom200", TVXUnit::Pixels, false, 200, 10, 40, 52.916666666666666667L},
      {"CharacterAcross", TVXUnit::Characters, true, 100, 10, 1, 31.496062992125984252L},
      {"CharacterDown", TVXUnit::Characters, false, 100, 10, 1, 57.204724409448818898L},
      {"NegativeFontSize", TVXUnit::Characters, true, 100, -10, 1, 31.496062992125984252L},
      {"TwelvePoints", TVXUnit::Characters, false, 100, 12, 1, 47.670603674540682415L},
      {"NoFontSizeIsTenPoints", TVXUnit::Characters, true, 100, 0, 1, 31.496062992125984252L},
      {"Native", TVXUnit::Native, true, 100, 10, 7.25L, 7.25L},
  };
  for (const Row& r : rows) {
    TVXUnitScale s{96, r.zoom, r.points};
    EXPECT_NEAR(UnitToNative(r.unit, r.horizontal, r.value, s), r.native, kEps) << r.name;
    EXPECT_NEAR(NativeToUnit(r.unit, r.horizontal, r.native, s), r.value, kEps) << r.name;
  }
}

TEST(Units, SizeObjectsStartInTheLocalesUnitAndReadInAnother) {
  SetMeasureIsUS(true);
  // The locale's unit is taken when a size is constructed: this one still reads inches after the
  // switch to metric below.
  TVXBandSize us(nullptr);
  SetMeasureIsUS(false);
  TVXBandSize metric(nullptr);
  EXPECT_EQ(us.CurrentUnits(), TVXUnit::Inches);
  EXPECT_EQ(metric.CurrentUnits(), TVXUnit::MM);

  metric.SetHeight(12.7L);
  EXPECT_NEAR(metric.NativeHeight(), 127, kEps);
  metric.ChangeUnits(TVXUnit::Inches);
  EXPECT_NEAR(metric.Height(), 0.5L, kEps);

  // A size on no report has no font to ask: a character is a 10-point one.
  metric.ChangeUnits(TVXUnit::Characters);
  metric.SetWidth(1);
  EXPECT_NEAR(metric.NativeWidth(), 31.496062992125984L, kEps);

  // One saved unit only: a second push forgets the first.
  metric.ChangeUnits(TVXUnit::MM);
  metric.PushPixelUnits();
  // Pixels is already the current unit here, so this push saves Pixels over MM and the pop ends on
  // Pixels.
  metric.PushPixelUnits();
  metric.PopUnits();
  EXPECT_EQ(metric.CurrentUnits(), TVXUnit::Pixels);
}

TEST(Units, CharactersFollowTheReportFont) {
  TLumbrel report(nullptr);
  TVXBandSize size(nullptr);
  size.SetOwningReport(&report);
  size.ChangeUnits(TVXUnit::Characters);
  for (int points : {10, -10}) {
    report.Font().SetHeight(points > 0 ? -13 : 13);  // 10 points either way at 96 dpi
    size.SetHeight(1);
    EXPECT_NEAR(size.NativeHeight(), 57.204724409448819L, kEps) << points;
  }
  report.Font().SetSize(12);
  size.SetHeight(1);
  EXPECT_NEAR(size.NativeHeight(), 47.670603674540682L, kEps);
}

TEST(Units, APrintablesPixelsOnAZoomedPanelCarryTheZoomTwice) {
  TVXBasePanel band(nullptr);
  TPlainPrintable p(nullptr);
  p.SetParent(&band);
  p.Size().ChangeUnits(TVXUnit::Native);
  p.Size().SetWidth(254);  // 96 pixels at zoom 100
  p.Size().ChangeUnits(TVXUnit::Pixels);
  // Has to be read before the zoom changes. At zoom 200 the size gives 4 * 96 = 384 while the
  // control is 2 * 96 = 192 wide.
  const long double at100 = p.Size().Width();
  band.ApplyZoom(200);
  EXPECT_NEAR(at100, 96, kEps);
  EXPECT_NEAR(p.Size().Width(), 4 * at100, kEps);
  EXPECT_EQ(p.Width(), 192) << "the control itself carries the zoom once";
}

}  // namespace
