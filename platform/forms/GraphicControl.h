#pragma once
// The graphic control: a control that draws itself through a canvas, in its Paint
// operation, and takes mouse input. Its peer is a plain widget whose paint event hands a
// canvas over the widget's painter to Paint; outside Paint the canvas draws nothing.
#include "platform/forms/Controls.h"
#include "platform/graphics/Canvas.h"

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // The canvas Paint draws on; it has a device only while the control paints.
  TCanvas& Canvas() { return canvas_; }
  // Runs Paint on the device (the peer's paint event does; tools may paint elsewhere). A
  // paint asked for while one runs does nothing.
  void PaintOn(TCanvasDevice& device);
  bool Painting() const { return painting_; }

  // Asks for a paint when the peer next gets to it.
  void Invalidate();
  // Paints at once, when the peer is shown (user-interface thread).
  void PaintNow();

 protected:
  virtual void Paint() {}
  QWidget* CreatePeer(QWidget* parentPeer) override;

 private:
  TCanvas canvas_;
  bool painting_ = false;
};
