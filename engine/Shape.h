#pragma once
// The shape printable: a rectangle, an ellipse or lines drawn with its own pen and brush
// on final passes only (an export run draws nothing of it). Use it for rules and boxes on
// a band; a frame round a text is the text printable's own Frame, and a picture is
// TVXImage. It draws no frame of its own.
//
// Threads: PrintAt runs on the generation's thread and only reads the pen, the brush and
// the size; the setters and the paint belong to the user-interface thread.
#include "engine/Printables.h"
#include "platform/graphics/PenBrush.h"

enum class TVXShapeType { vxsRectangle, vxsCircle, vxsVertLine, vxsHorLine, vxsTopAndBottom, vxsRightAndLeft };
extern const TEnumInfo ShapeTypeNames;

class TVXShape : public TVXPrintable {
 public:
  explicit TVXShape(TComponent* owner);
  ~TVXShape() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXShapeType Shape() const { return shape_; }
  void SetShape(TVXShapeType v);
  TPen& Pen() { return pen_; }
  const TPen& Pen() const { return pen_; }
  // Copies the given pen's settings.
  void SetPen(const TPen& pen) { pen_.Assign(pen); }
  TBrush& Brush() { return brush_; }
  const TBrush& Brush() const { return brush_; }
  void SetBrush(const TBrush& brush) { brush_.Assign(brush); }

  // The drawing in device units of the page canvas, placed by the exact native edges and
  // halves (nothing is rounded before the device conversion); the pen's width is device
  // units too. Nothing unless the run draws and the shape WillPrint.
  void PrintAt(int x, int y) override;

 protected:
  // The base's marks and frame, then the shape over the control's pixels.
  void PaintDesign(TCanvas& canvas) override;

 private:
  void StyleChanged() { Repaint(); }

  TVXShapeType shape_ = TVXShapeType::vxsRectangle;
  TPen pen_;
  TBrush brush_;
};
