/*
 * Draws frames onto small images and measures the strips by counting dark pixels inward from the
 * edges. It also checks that a frame without sides draws nothing and what a frame passes to a pen.
 */
#include <gtest/gtest.h>

#include "tests/engine/EngineTesting.h"

namespace {

using engine_test::TImageCanvas;

TEST(Frame, StripThicknessByWidthAndResolution) {
  struct Row {
    const char* name;
    int width, dpi;
    int thickness;  // 0: nothing drawn
  };
  // A positive width is in points, 1/72 inch: 1 * 600 / 72 = 8.333 gives 8 pixels. A width of -1
  // means one pixel at any resolution.
  const Row rows[] = {
      {"OnePointAt600", 1, 600, 8},  // Round(8.333)
      {"OnePointAt96", 1, 96, 1},    // Round(1.333)
      {"OnePointAt180", 1, 180, 2},  // 2.5 rounds to even
      {"OnePixel", -1, 600, 1},
      {"Zero", 0, 600, 0},
      {"BelowMinusOne", -3, 600, 0},
  };
  for (const Row& r : rows) {
    TImageCanvas image(200, 200, r.dpi);
    TVXFrame frame;
    frame.SetWidth(r.width);
    for (int side = 0; side < 4; ++side) frame.SetSide(side, true);
    // Pixels per native unit of 0.1 mm, as an inch has 254 of them.
    const long double f = r.dpi / 254.0L;
    frame.DrawSides(image.Canvas(), Rect(20, 20, 180, 180), f, f);
    EXPECT_EQ(image.DarkRun(100, 20, 0, 1), r.thickness) << r.name << " top";
    // Right and bottom are exclusive, so the last pixel inside is 179.
    EXPECT_EQ(image.DarkRun(100, 179, 0, -1), r.thickness) << r.name << " bottom";
    EXPECT_EQ(image.DarkRun(20, 100, 1, 0), r.thickness) << r.name << " left";
    EXPECT_EQ(image.DarkRun(179, 100, -1, 0), r.thickness) << r.name << " right";
    EXPECT_FALSE(image.Dark(19, 100) || image.Dark(180, 100)) << r.name << ": inside the rectangle";
  }
}

TEST(Frame, NoSidesDrawNothingAndThePenTakesTheStyle) {
  TImageCanvas image(50, 50);
  TVXFrame frame;
  EXPECT_FALSE(frame.HasSides());
  frame.DrawSides(image.Canvas(), Rect(0, 0, 50, 50), 1, 1);
  EXPECT_EQ(image.DarkRun(0, 0, 1, 0), 0);
  frame.SetStyle(TPenStyle::psDot);
  frame.SetColor(clRed);
  TPen pen;
  pen.SetWidth(5);
  // The pen's own width of 5 gives way to the frame's.
  frame.ApplyToPen(pen);
  EXPECT_EQ(pen.Width(), 1);
  EXPECT_EQ(pen.Style(), TPenStyle::psDot);
  EXPECT_EQ(pen.Color(), clRed);
}

}  // namespace
