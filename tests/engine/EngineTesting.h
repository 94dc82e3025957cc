#pragma once
// What the engine's tests share: a process set up as the program's start-up leaves it
// (band texts, true-colour design colours, metric locale, 96 dpi, no printer installed),
// canvases over images, and reading component text into a report.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "platform/graphics/PainterDevice.h"

namespace engine_test {

// Sets the screen's resolution for the life of the object.
class TScreenDpi {
 public:
  explicit TScreenDpi(int dpi);
  ~TScreenDpi();

 private:
  int previous_;
};

// A canvas over a white image of its own.
class TImageCanvas {
 public:
  TImageCanvas(int width, int height, int dpi = 96);
  TCanvas& Canvas() { return canvas_; }
  const QImage& Image() const { return device_.Image(); }
  bool Dark(int x, int y) const;
  // How many dark pixels run from (x, y) in the direction (dx, dy).
  int DarkRun(int x, int y, int dx, int dy) const;

 private:
  TImageDevice device_;
  TCanvas canvas_;
};

// A printable with nothing of its own: what the base prints and paints. Registered for
// component text as "TTestPrintable".
class TPlainPrintable : public TVXPrintable {
 public:
  using TVXPrintable::TVXPrintable;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Counts what a run and a zoom do to it.
  void SetBounds(int left, int top, int width, int height) override {
    if (Size().ApplyingBounds()) ++AppliedBounds;
    TVXPrintable::SetBounds(left, top, width, height);
  }
  void BeginOutput() override {
    if (FailBegin) throw Exception("begin failed");
    TVXPrintable::BeginOutput();
  }
  void EndOutput() override {
    ++Ends;
    TVXPrintable::EndOutput();
  }
  int AppliedBounds = 0;
  int Ends = 0;
  bool FailBegin = false;
};

// Reads component text into the report and rethrows what the reader raised.
void ReadInto(TComponent& root, const std::string& text);

}  // namespace engine_test
