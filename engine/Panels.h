#pragma once
// The base panel: the common base of the report component and of every band. A panel is a
// windowed control without a widget (a worker thread may use it): it carries a frame,
// holds the design view's zoom and passes it on to the printables and nested panels placed
// on it, paints its background and the ruler grid onto a canvas, and offers the walks that
// prepare every printable for a run and release them afterwards.
//
// Use TCustomLumbrel or a band class; the base panel is never made on its own except by
// tests. Zoom and painting belong to the user-interface thread; the two walks run on the
// thread that runs the generation.
#include <memory>
#include <string>

#include "engine/Frame.h"
#include "engine/RunState.h"
#include "engine/Units.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/Canvas.h"

// The process-wide colours of the design view, chosen once at start-up by the screen's
// colour depth.
struct TVXDesignColours {
  struct TLine {
    TPenStyle Style;
    TColor Color;
  };
  TLine RulerMinor;
  TLine RulerMajor;
  std::string LabelFontName;
  int LabelFontSize;
  TColor LabelColor;
  TLine Guides;        // margin and column guides of the report
  TLine BandOutlines;
};
const TVXDesignColours& DesignColours();
// numColors: what the screen answers for its number of colours (-1 for true colour). More
// than 256, or a negative answer, picks the true-colour set, anything else the palette set.
void ChooseDesignColours(int numColors);

class TVXBasePanel : public TWinControl {
 public:
  explicit TVXBasePanel(TComponent* owner);
  ~TVXBasePanel() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXFrame& Frame() { return *frame_; }
  const TVXFrame& Frame() const { return *frame_; }
  int Zoom() const { return zoom_; }
  int RulerFontSize() const { return rulerFontSize_; }
  void SetRulerFontSize(int points) { rulerFontSize_ = points; }

  // 0 is ignored. Every printable and nested panel among the children follows, in child
  // order, each exactly once.
  virtual void ApplyZoom(int percent);
  // The design view's grid in the unit; the report and the bands first set the ruler font
  // size from the report's font.
  virtual void DrawRuler(TCanvas& canvas, TVXUnit unit);

  // The design view onto a canvas at the panel's own pixels (the background; the report
  // and the bands draw more on top).
  virtual void Paint(TCanvas& canvas);

  // What a printable placed on the panel binds to: the report the panel is or belongs to
  // (none for a band on no report), and the unit its size takes (a band's size unit;
  // Native for a panel without a size object).
  virtual TVXReportServices* ReportOfPanel() const { return nullptr; }
  virtual TVXUnit BandSizeUnits() const { return TVXUnit::Native; }

 protected:
  // The grid; numbers only where labels is set (the report, not the bands).
  void DrawRulerGrid(TCanvas& canvas, TVXUnit unit, bool labels);

 private:
  std::unique_ptr<TVXFrame> frame_;
  int rulerFontSize_ = 12;
  int zoom_ = 100;
};

// Every printable on the panel, depth first through nested panels, gets BeginOutput;
// controls that are neither printables nor panels are skipped and not searched.
void PreparePrintables(TWinControl& panel);
// The same walk with EndOutput, reaching only the printables whose output began (a run
// that failed while preparing releases exactly what it prepared).
void UnpreparePrintables(TWinControl& panel);
