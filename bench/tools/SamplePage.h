/*
 * Draws two fixed pages with literal pixel coordinates on a canvas the caller supplies, so
 * repeated calls issue the same drawing commands. DrawShowcase covers a variety of fonts and
 * shapes and goes through the Text and SmallBitmap helpers; DrawTablePage repeats one font in a
 * dense grid and sets the canvas directly. Both change the canvas's font, pen and brush without
 * restoring them, and end with text alignment at left and top.
 */
#pragma once
// The sample page the page tools and the benchmark draw: an A4 page at 96 dpi.
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

namespace sample {

// Rounded to whole pixels: 210 / 25.4 * 96 = 793.7 and, below, 297 / 25.4 * 96 = 1122.5.
inline constexpr int kWidth = 794;   // 210 mm at 96 dpi
inline constexpr int kHeight = 1123; // 297 mm at 96 dpi

// A checkerboard of 8-pixel squares: the parity of x / 8 + y / 8 picks the colour, so (0, 0) is
// yellow and (8, 0) is green.
inline TBitmap SmallBitmap() {
  TBitmap b(32, 32, TPixelFormat::pf24bit);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      b.Image().setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(0, 128, 0) : qRgb(255, 220, 0));
  return b;
}

// Sets face, height, colour, style and alignment on each call, so no text inherits them from the
// one before. The alignment stays in force afterwards.
inline void Text(TCanvas& c, int x, int y, const char* face, int height, TColor color,
                 unsigned align, const std::string& text, bool bold = false) {
  c.Font().SetName(face);
  c.Font().SetHeight(height);
  c.Font().SetColor(color);
  c.Font().SetStyle(bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
  c.SetTextAlign(align);
  c.TextOut(x, y, text);
}

// Texts in several fonts, sizes, alignments and colours (Latin and Chinese), lines, a
// framed and a filled rectangle, an ellipse and a small bitmap.
inline void DrawShowcase(TCanvas& c) {
  c.Brush().SetStyle(TBrushStyle::bsClear);
  // x = 397 is half of kWidth, which centres the title on the page.
  Text(c, 397, 40, "Times New Roman", -32, clNavy, TA_CENTER | TA_TOP, "Quarterly Report", true);
  Text(c, 60, 100, "Arial", -16, clBlack, TA_LEFT | TA_TOP, "Arial 12 pt, left aligned at x = 60");
  Text(c, 734, 130, "Arial", -13, clRed, TA_RIGHT | TA_TOP, "Arial 10 pt, right aligned at x = 734");
  Text(c, 397, 160, "Courier New", -13, clGreen, TA_CENTER | TA_TOP, "Courier New, centred");
  Text(c, 60, 200, "MS Sans Serif", -11, clBlack, TA_LEFT | TA_BASELINE, "MS Sans Serif on its baseline");
  Text(c, 60, 230, "\xE6\xA8\x99\xE6\xA5\xB7\xE9\xAB\x94", -24, clMaroon, TA_LEFT | TA_TOP,
       "\xE6\xA8\x99\xE6\xA5\xB7\xE9\xAB\x94\xEF\xBC\x9A\xE5\xA0\xB1\xE8\xA1\xA8\xE9\xA0\x90\xE8\xA6\xBD");
  Text(c, 734, 230, "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", -21, clPurple, TA_RIGHT | TA_TOP,
       "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94 \xE9\x87\x91\xE9\xA1\x8D 1,234.50");
  c.SetTextAlign(TA_LEFT | TA_TOP);

  c.Pen().SetColor(clBlack);
  c.Pen().SetWidth(0);
  c.MoveTo(60, 290);
  c.LineTo(734, 290);
  c.Pen().SetWidth(3);
  c.Pen().SetColor(clBlue);
  c.MoveTo(60, 300);
  c.LineTo(734, 340);

  c.Pen().SetWidth(1);
  c.Pen().SetColor(clBlack);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Rectangle(60, 370, 300, 470);
  c.Brush().SetColor(RGBColor(255, 200, 200));
  c.FillRect(Rect(340, 370, 560, 470));
  c.Brush().SetColor(clYellow);
  c.Pen().SetColor(clOlive);
  c.Ellipse(600, 370, 734, 470);

  TBitmap bmp = SmallBitmap();
  c.StretchDraw(Rect(60, 500, 124, 564), bmp);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  Text(c, 140, 520, "Arial", -13, clBlack, TA_LEFT | TA_TOP, "a 32 x 32 bitmap drawn at 64 x 64");
}

// The benchmark's page: 60 lines of 6 text fields, a few lines and rectangles.
inline void DrawTablePage(TCanvas& c) {
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetName("Arial");
  c.Font().SetHeight(-11);
  c.Font().SetColor(clBlack);
  c.Pen().SetWidth(0);
  c.Rectangle(40, 40, 754, 1083);
  c.Brush().SetColor(RGBColor(230, 230, 230));
  // Starts one pixel inside the frame so that the grey heading strip does not cover its line.
  c.FillRect(Rect(41, 41, 753, 60));
  c.Brush().SetStyle(TBrushStyle::bsClear);
  // The first three are left edges; the last three are right edges, where the amounts line up.
  static const int kX[6] = {50, 110, 330, 470, 610, 744};
  for (int row = 0; row < 60; ++row) {
    // The last row starts at 70 + 59 * 16 = 1014, well above the frame's bottom at 1083.
    int y = 70 + row * 16;
    for (int f = 0; f < 6; ++f) {
      bool right = f >= 3;
      c.SetTextAlign(right ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP);
      std::string text = f == 0 ? std::to_string(1000 + row)
                         : f == 1 ? "Customer name " + std::to_string(row * 7)
                         : f == 2 ? "Region " + std::to_string(row % 9)
                                  : std::to_string(row * 1234 + f * 17) + ".00";
      c.TextOut(kX[f], y, text);
    }
    // A rule follows every tenth row, on the last pixel of its 16: row 9 starts at 214, its rule
    // is at 229 and row 10 starts at 230.
    if (row % 10 == 9) {
      c.MoveTo(41, y + 15);
      c.LineTo(753, y + 15);
    }
  }
  c.SetTextAlign(TA_LEFT | TA_TOP);
}

}  // namespace sample
