/*
 * Draws one of six simple figures with a pen and a brush, on the output page and in the design
 * view. Both ways meet in DrawShape, which takes finished coordinates: PrintAt derives them from
 * the native size, PaintDesign from the control's pixels. A change of the kind, the pen or the
 * brush repaints the control.
 */
#include "engine/Shape.h"

#include "output/Printer.h"

const TEnumInfo ShapeTypeNames{
    {"vxsRectangle", "vxsCircle", "vxsVertLine", "vxsHorLine", "vxsTopAndBottom", "vxsRightAndLeft"}};

namespace {

// box: the rectangle, the ellipse's bounds and the lines' ends; middle: where the middle
// lines go; far: the column of the right line and the row of the bottom line.
void DrawShape(TCanvas& c, TVXShapeType shape, const TRect& box, TPoint middle, TPoint far) {
  auto line = [&c](int x0, int y0, int x1, int y1) {
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
  };
  switch (shape) {
    case TVXShapeType::vxsRectangle: c.Rectangle(box); break;
    case TVXShapeType::vxsCircle: c.Ellipse(box); break;
    case TVXShapeType::vxsVertLine: line(middle.X, box.Top, middle.X, box.Bottom); break;
    case TVXShapeType::vxsHorLine: line(box.Left, middle.Y, box.Right, middle.Y); break;
    // The second line uses far, not box, because the callers differ: PrintAt passes the box's own
    // edge, PaintDesign one pixel less.
    case TVXShapeType::vxsTopAndBottom:
      line(box.Left, box.Top, box.Right, box.Top);
      line(box.Left, far.Y, box.Right, far.Y);
      break;
    case TVXShapeType::vxsRightAndLeft:
      line(box.Left, box.Top, box.Left, box.Bottom);
      line(far.X, box.Top, far.X, box.Bottom);
      break;
  }
}

}  // namespace

const TClassInfo& TVXShape::StaticClass() {
  using S = TVXShape;
  // Built once, at the first call. The 65 given for Width and Height matches the constructor's
  // bounds, so change them together.
  static const TClassInfo info(
      "TVXShape", &TVXPrintable::StaticClass(), ComponentFactory<TVXShape>(),
      {// Written even at its default, as stored reports carry it.
       props::Enum<S, TVXShapeType>("Shape", ShapeTypeNames, &S::Shape, &S::SetShape, std::nullopt),
       props::Object<S>("Pen", [](S& s) { return &s.Pen(); }),
       props::Object<S>("Brush", [](S& s) { return &s.Brush(); }),
       props::Integer<S>("Width", &S::Width, &S::SetWidth, 65),
       props::Integer<S>("Height", &S::Height, &S::SetHeight, 65)});
  return info;
}

TVXShape::TVXShape(TComponent* owner) : TVXPrintable(owner) {
  SetBounds(Left(), Top(), 65, 65);
  pen_.OnChange = [this] { StyleChanged(); };
  brush_.OnChange = [this] { StyleChanged(); };
}

TVXShape::~TVXShape() {
  // The pen and brush are destroyed after this body, so their handlers, which hold this object,
  // are cleared first.
  pen_.OnChange = nullptr;
  brush_.OnChange = nullptr;
}

void TVXShape::SetShape(TVXShapeType v) {
  if (v == shape_) return;
  shape_ = v;
  Repaint();
}

void TVXShape::PrintAt(int x, int y) {
  TVXReportServices* report = OwningReport();
  TVXPrinter* printer = OutputPrinter();
  if (!report || !report->Run().DrawOutput || !WillPrint() || !printer || !printer->PageCanvas()) return;
  TCanvas& c = *printer->PageCanvas();
  c.SetBrush(brush_);
  c.SetPen(pen_);
  // The halves stay fractional until the device conversion: with l = 100 and w = 45 the middle is
  // 122.5.
  const long double l = x + Size().Native(1), t = y + Size().Native(2);
  const long double w = Size().Native(3), h = Size().Native(0);
  const TRect box = DeviceRect(*printer, x, y);
  DrawShape(c, shape_, box, Point(printer->DeviceX(l + w / 2), printer->DeviceY(t + h / 2)),
            Point(box.Right, box.Bottom));
}

void TVXShape::PaintDesign(TCanvas& canvas) {
  TVXPrintable::PaintDesign(canvas);
  canvas.SetPen(pen_);
  canvas.SetBrush(brush_);
  // Whole pixels here: a width of 65 puts the middle line at 32 and the right line at 64.
  const int w = Width(), h = Height();
  DrawShape(canvas, shape_, Rect(0, 0, w, h), Point(w / 2, h / 2), Point(w - 1, h - 1));
}
