#pragma once
// The texts of a recorded page with what they were drawn in: the font selected and the
// text colour set when each text record was played, read from the page's dump. Helpers
// of the rich-text printables' tests.
#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

class TVXPrinter;

namespace engine_test {

struct TStyledText {
  int X = 0, Y = 0;        // the reference point (the baseline's left end for rich text)
  unsigned Options = 0;    // ETO_CLIPPED, ...
  std::string Text;        // UTF-8
  std::string Font;        // "height=-12 weight=700 italic charset=0 face=Arial"
  std::string Color;       // "#FF0000"
  int Width = 0;           // the advances summed (0 when the record carries none)
};

std::vector<TStyledText> StyledTexts(const std::vector<std::string>& records);
std::vector<std::string> TextsOf(const std::vector<TStyledText>& texts);

// Page n of a finished document: its records and the page played at its own resolution.
struct TPlayedPage {
  std::vector<std::string> Records;
  std::vector<TStyledText> Texts;
  QImage Image;
  bool Dark(int x, int y) const;
  // How many pixels of the rectangle are of the colour's kind (IsRed, IsBlue, dark).
  template <class Kind>
  int Count(int left, int top, int right, int bottom, Kind&& kind) const {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(bottom, Image.height()); ++y)
      for (int x = std::max(0, left); x < std::min(right, Image.width()); ++x) n += kind(Image.pixel(x, y)) ? 1 : 0;
    return n;
  }
};
TPlayedPage PlayedPage(TVXPrinter& printer, int n, int dpi);

}  // namespace engine_test
