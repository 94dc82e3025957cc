#pragma once
// The frame lines of the report (round its margins), of a band and of a printable: which
// sides are drawn, their colour, pen style and width in points. Every panel and printable
// owns exactly one frame, made in its constructor; the stream sets its properties in place.
#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"
#include "platform/graphics/Canvas.h"

class TControl;

class TVXFrame : public TPersistent {
 public:
  TVXFrame() = default;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // The control repainted whenever a property is set (even to the value it has).
  void AttachOwnerControl(TControl* owner) { owner_ = owner; }
  TControl* OwnerControl() const { return owner_; }

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v);
  // Points (1/72 inch); -1 is one device pixel whatever the scale; 0 and other negative
  // widths draw nothing.
  int Width() const { return width_; }
  void SetWidth(int v);
  // Index 0 top, 1 bottom, 2 left, 3 right.
  bool Side(int index) const;
  void SetSide(int index, bool v);
  bool DrawTop() const { return Side(0); }
  bool DrawBottom() const { return Side(1); }
  bool DrawLeft() const { return Side(2); }
  bool DrawRight() const { return Side(3); }

  bool HasSides() const { return top_ || bottom_ || left_ || right_; }
  // Width 1, the frame's style and colour.
  void ApplyToPen(TPen& pen) const;
  // Fills the chosen sides as strips inside rect (device units of the canvas); the factors
  // are the canvas's device units per native unit. Leaves the brush clear and the pen set
  // by ApplyToPen.
  void DrawSides(TCanvas& canvas, const TRect& rect, long double horizontalFactor, long double verticalFactor) const;
  // The strip thicknesses DrawSides uses (0: no strip).
  static int Thickness(int width, long double factor);

 private:
  void Changed();
  TControl* owner_ = nullptr;
  TColor color_ = clBlack;
  TPenStyle style_ = TPenStyle::psSolid;
  int width_ = 1;
  bool top_ = false, bottom_ = false, left_ = false, right_ = false;
};
