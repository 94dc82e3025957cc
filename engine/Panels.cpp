/*
 * Paints a panel and its measuring grid, and carries zoom and output preparation down through
 * nested panels. The grid takes its pens and label font from one shared choice between two
 * constant tables, which ChooseDesignColours switches. The tree walks act on child printables,
 * recurse into child panels and pass over other controls. UnpreparePrintables is the closing
 * counterpart of PreparePrintables.
 */
#include "engine/Panels.h"

#include <cmath>

#include "engine/Printables.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Rounding.h"

namespace {

// Both tables are filled by position, so their order must follow the fields of TVXDesignColours.
const TVXDesignColours kTrueColour{{TPenStyle::psSolid, RGBColor(249, 249, 249)},
                                   {TPenStyle::psSolid, RGBColor(240, 240, 240)},
                                   "Small Fonts",
                                   6,
                                   RGBColor(112, 112, 112),
                                   {TPenStyle::psDot, RGBColor(128, 128, 255)},
                                   {TPenStyle::psDot, RGBColor(96, 96, 96)}};
// With few colours to choose from, lines of the same colour are told apart by pen style, dotted or
// dashed against solid.
const TVXDesignColours kPalette{{TPenStyle::psDot, clSilver},
                                {TPenStyle::psSolid, clSilver},
                                "Small Fonts",
                                6,
                                clSilver,
                                {TPenStyle::psDash, clGray},
                                {TPenStyle::psSolid, clGray}};

// Returns a reference to the pointer so that ChooseDesignColours can assign through it. It starts
// at a valid table, so DesignColours works before any choice is made.
const TVXDesignColours*& Chosen() {
  static const TVXDesignColours* chosen = &kTrueColour;
  return chosen;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(long double v) { return static_cast<int>(RoundHalfEven(v)); }

// A line of the grid across the whole panel, at x (vertical) or y (horizontal).
void GridLine(TCanvas& c, bool vertical, int at, int width, int height) {
  if (vertical) {
    c.MoveTo(at, 0);
    c.LineTo(at, height);
  } else {
    c.MoveTo(0, at);
    c.LineTo(width, at);
  }
}

void Label(TCanvas& c, bool vertical, int at, long long number) {
  if (vertical)
    c.TextOut(at + 2, 2, IntToStr(number));
  else
    c.TextOut(2, at + 2, IntToStr(number));
}

void UseLine(TCanvas& c, const TVXDesignColours::TLine& line) {
  c.Pen().SetStyle(line.Style);
  c.Pen().SetColor(line.Color);
}

}  // namespace

const TVXDesignColours& DesignColours() { return *Chosen(); }

void ChooseDesignColours(int numColors) {
  // 256 colours still take the palette table and 257 the true colour one; a negative count is
  // treated as more than 256.
  Chosen() = numColors > 256 || numColors < 0 ? &kTrueColour : &kPalette;
}

// ---- TVXBasePanel

const TClassInfo& TVXBasePanel::StaticClass() {
  static const TClassInfo info("TVXBasePanel", &TWinControl::StaticClass(), nullptr,
                               {props::Object<TVXBasePanel>("Frame", [](TVXBasePanel& p) { return &p.Frame(); })});
  return info;
}

TVXBasePanel::TVXBasePanel(TComponent* owner) : TWinControl(owner), frame_(std::make_unique<TVXFrame>()) {
  frame_->AttachOwnerControl(this);
}

TVXBasePanel::~TVXBasePanel() = default;

void TVXBasePanel::ApplyZoom(int percent) {
  // Zero is ignored because DrawRulerGrid divides by zoom_.
  if (percent == 0) return;
  zoom_ = percent;
  // Walks a copy, so the loop survives a change to the child list while a child is zoomed.
  for (TControl* c : std::vector<TControl*>(ControlList())) {
    if (auto* printable = dynamic_cast<TVXPrintable*>(c))
      printable->ApplyZoom(percent);
    else if (auto* panel = dynamic_cast<TVXBasePanel*>(c))
      panel->ApplyZoom(percent);
  }
}

void TVXBasePanel::Paint(TCanvas& canvas) {
  canvas.Brush().SetColor(Enabled() ? Color() : clSilver);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.FillRect(Rect(0, 0, ClientWidth(), ClientHeight()));
  // The brush is left clear so that text drawn afterwards does not fill its background.
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
}

void TVXBasePanel::DrawRuler(TCanvas& canvas, TVXUnit unit) { DrawRulerGrid(canvas, unit, false); }

void TVXBasePanel::DrawRulerGrid(TCanvas& c, TVXUnit unit, bool labels) {
  const TVXDesignColours& colours = DesignColours();
  c.Font().SetName(colours.LabelFontName);
  c.Font().SetSize(colours.LabelFontSize);
  c.Font().SetColor(colours.LabelColor);
  c.Pen().SetColor(clSilver);
  c.Pen().SetWidth(1);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  const long double p = ScreenPixelsPerInch();
  const long double z = zoom_;
  const int w = Width(), h = Height();
  // Lines beyond the panel are never drawn, however small the zoom makes the step.
  auto grid = [&](bool vertical, long long count, auto position, auto drawLine) {
    const int extent = vertical ? w : h;
    // Counting starts at 1, so no line is drawn on the panel's own edge at 0.
    for (long long i = 1; i <= count; ++i) {
      const int at = position(i);
      // Stopping at the first line outside relies on positions that never decrease as i grows.
      if (at > extent) break;
      drawLine(vertical, i, at);
    }
  };
  switch (unit) {
    case TVXUnit::Inches:
      for (bool vertical : {true, false}) {
        const long double extent = vertical ? w : h;
        // One line per quarter inch: at 96 pixels per inch and 100 percent they fall at 24, 48, 72
        // and 96, and a 480 pixel extent gives 20 lines. Every fourth is major and carries the
        // inch number.
        grid(vertical, RoundHalfEven(extent / p / z * 400), [&](long long i) { return Round(i * p / 4 * z / 100); },
             [&](bool v, long long i, int at) {
               const bool major = i % 4 == 0;
               // Below 50 percent the quarter lines would crowd together, so only whole inches
               // remain.
               if (!major && z < 50) return;
               UseLine(c, major ? colours.RulerMajor : colours.RulerMinor);
               GridLine(c, v, at, w, h);
               if (major && labels) Label(c, v, at, i / 4);
             });
      }
      break;
    case TVXUnit::MM:
      for (bool vertical : {true, false}) {
        const long double extent = vertical ? w : h;
        // Lines per pixel, not pixels per line, so positions divide by it. At 96 pixels per inch
        // and 100 percent a line comes about every 18.9 pixels, which is 5 mm: the first two fall
        // at 19 and 38.
        const long double step = 1 / p * 5.08L / z * 100;
        grid(vertical, RoundHalfEven(extent * step), [&](long long i) { return Round(i / step); },
             [&](bool v, long long i, int at) {
               const bool major = i % 2 == 0;
               if (!major && z < 60) return;
               UseLine(c, major ? colours.RulerMajor : colours.RulerMinor);
               GridLine(c, v, at, w, h);
               // Every second line is a whole centimetre, so i / 2 is the centimetre number.
               // Unlike inches, these labels disappear below 60 percent.
               if (labels && z >= 60 && major) Label(c, v, at, i / 2);
             });
      }
      break;
    case TVXUnit::Characters: {
      c.Pen().SetStyle(TPenStyle::psDot);
      const long double cw = CharCellWidth(rulerFontSize_), ch = CharCellHeight(rulerFontSize_);
      // One vertical line per ten characters, with the cell width in millimetres: dividing by 2.54
      // instead of 25.4 supplies the factor ten. A 2.54 mm cell at 96 pixels per inch puts lines
      // at 96 and 192, labelled 10 and 20.
      grid(true, RoundHalfEven(w / p * 25.4L / cw / 10), [&](long long i) { return Round(cw * i * p / 2.54L); },
           [&](bool v, long long i, int at) {
             GridLine(c, v, at, w, h);
             if (labels) Label(c, v, at, i * 10);
           });
      // Rows get a line each, not one in ten: a 6.35 mm cell height at 96 pixels per inch gives a
      // line every 24 pixels.
      grid(false, RoundHalfEven(h / p * 25.4L / ch), [&](long long n) { return Round(ch * n * p / 25.4L); },
           [&](bool v, long long n, int at) {
             GridLine(c, v, at, w, h);
             if (labels) Label(c, v, at, n);
           });
      break;
    }
    // These units have no grid; only the canvas settings made above take effect.
    case TVXUnit::Pixels:
    case TVXUnit::Native:
      break;
  }
  // Puts back a solid pen, since the grid may have ended on a dotted or dashed one.
  c.Pen().SetStyle(TPenStyle::psSolid);
}

// ---- the walks

void PreparePrintables(TWinControl& panel) {
  for (TControl* c : std::vector<TControl*>(panel.ControlList())) {
    if (auto* printable = dynamic_cast<TVXPrintable*>(c))
      printable->BeginOutput();
    else if (auto* nested = dynamic_cast<TVXBasePanel*>(c))
      PreparePrintables(*nested);
  }
}

void UnpreparePrintables(TWinControl& panel) {
  for (TControl* c : std::vector<TControl*>(panel.ControlList())) {
    if (auto* printable = dynamic_cast<TVXPrintable*>(c)) {
      // Printables whose output is not active are passed over, so the walk can follow a
      // preparation that reached only some of them.
      if (printable->OutputActive()) printable->EndOutput();
    } else if (auto* nested = dynamic_cast<TVXBasePanel*>(c)) {
      UnpreparePrintables(*nested);
    }
  }
}
