#pragma once
// Shared by the window programs the scripts beside them drive: a line on standard output
// for the script, and text drawn on a page.
#include <cstdio>
#include <string>

#include "platform/graphics/Canvas.h"

inline void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

inline void Text(TCanvas& c, int x, int y, const char* face, int height, TColor color, unsigned align,
                 const std::string& s, bool bold = false) {
  c.Font().SetName(face);
  c.Font().SetHeight(height);
  c.Font().SetColor(color);
  c.Font().SetStyle(bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
  c.SetTextAlign(align);
  c.TextOut(x, y, s);
}
