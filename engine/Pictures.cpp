/*
 * Prints and paints report pictures, one kept by the control itself and one loaded from a blob
 * field at each print. Printing takes the output printer's page canvas, then either stretches the
 * picture into the device rectangle or passes it to a shared routine that keeps its natural size
 * under a clip; the base's PrintAt comes last and adds the frame. Changes to the stored picture
 * and its options go through one handler that fits the bounds, decides transparency and repaints.
 * The blob's field is looked up when output begins and released when it ends, so its prints belong
 * between the two.
 */
#include "engine/Pictures.h"

#include <algorithm>
#include <limits>

#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Rounding.h"

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647, not a negative coordinate.
int ClampToInt(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Draws a picture at its natural size into the printable's rectangle r, cut by r: one
// picture pixel is one screen pixel's worth of length, the screen's resolution being read
// now (a preview and a print may come from different screens). Centred, the picture moves
// by half of what the printable has more (in 64 bits, truncated toward zero; negative when
// the picture is larger, so the clip cuts both sides alike). The clip is removed on every
// path.
template <class Draw>
void DrawAtNaturalSize(TCanvas& canvas, const TVXPrinter& printer, const TRect& r, const TVXPrintableSize& size,
                       const TGraphic* graphic, bool center, Draw&& draw) {
  canvas.IntersectClipRect(r);
  try {
    // Lengths are in tenths of a millimetre, 254 to the inch. On a 96 dpi screen a picture pixel
    // is about 2.646 units, so 200 pixels with a printer factor of 2 come to 1058 device pixels.
    const long double perPixel = 254.0L / ScreenPixelsPerInch();
    const int pictureWidth = graphic ? graphic->Width() : 0, pictureHeight = graphic ? graphic->Height() : 0;
    const std::int64_t width = RoundHalfEven(pictureWidth * perPixel * printer.HorizontalFactor());
    const std::int64_t height = RoundHalfEven(pictureHeight * perPixel * printer.VerticalFactor());
    std::int64_t left = r.Left, top = r.Top;
    if (center) {
      // Native(3) is the printable's width and Native(0) its height. A printable 1000 device
      // pixels wide with a picture of 1200 moves left by 100, and the clip takes 100 from each
      // side.
      left += (std::int64_t{printer.DeviceWidth(size.Native(3))} - width) / 2;
      top += (std::int64_t{printer.DeviceHeight(size.Native(0))} - height) / 2;
    }
    // The far edges are added in 64 bits and clamped only here, so a huge picture cannot overflow
    // the sum. Without a graphic both sizes are 0 and draw gets an empty rectangle.
    draw(Rect(ClampToInt(left), ClampToInt(top), ClampToInt(left + width), ClampToInt(top + height)));
  } catch (...) {
    canvas.RemoveClip();
    throw;
  }
  canvas.RemoveClip();
}

}  // namespace

void PrintBitmapDIB(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  const TDib dib = bitmap.Dib(rect);
  // The source rectangle comes from the DIB's own header, not from the bitmap: the DIB made for
  // rect may hold fewer pixels than the bitmap does.
  const TDibFormat format = ParseDibInfo(dib.Info.data(), dib.Info.size());
  if (!bitmap.Monochrome()) canvas.SetStretchBltMode(COLORONCOLOR);
  canvas.StretchDIBits(rect, Rect(0, 0, format.Width, format.Height), dib, SRCCOPY);
}

// ---- TVXImage

const TClassInfo& TVXImage::StaticClass() {
  using I = TVXImage;
  static const TClassInfo info("TVXImage", &TVXPrintable::StaticClass(), ComponentFactory<TVXImage>(),
                               {props::Object<I>("Picture", [](I& i) { return &i.Picture(); }),
                                props::Boolean<I>("AutoSize", &I::AutoSize, &I::SetAutoSize, false),
                                props::Boolean<I>("Center", &I::Center, &I::SetCenter, false),
                                props::Boolean<I>("Stretch", &I::Stretch, &I::SetStretch, false)});
  return info;
}

TVXImage::TVXImage(TComponent* owner) : TVXPrintable(owner), picture_(std::make_unique<TPicture>()) {
  picture_->OnChange = [this] { PictureChanged(); };
  SetBounds(Left(), Top(), 105, 105);
}

// The handler captures this, so it is unhooked before the members go; a late change would
// otherwise call into a control already being destroyed.
TVXImage::~TVXImage() { picture_->OnChange = nullptr; }

// Has no early return, unlike the setters below: setting true again brings a control that was
// resized since back to the picture's size.
void TVXImage::SetAutoSize(bool v) {
  autoSize_ = v;
  PictureChanged();
}

void TVXImage::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  PictureChanged();
}

void TVXImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  PictureChanged();
}

void TVXImage::PictureChanged() {
  // The bounds are fitted first because the test below compares the bitmap with the control's new
  // size. A picture with a zero side leaves the bounds alone.
  if (autoSize_ && picture_->Width() >= 1 && picture_->Height() >= 1)
    SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
  const TBitmap* bitmap = picture_->Bitmap();
  // Both sides must be covered: a 105 by 50 bitmap in a 105 by 105 control leaves a strip showing,
  // so the control stays transparent, as it does without a bitmap.
  SetTransparent(!(bitmap && bitmap->Width() >= Width() && bitmap->Height() >= Height()));
  Repaint();
}

void TVXImage::PrintAt(int x, int y) {
  TVXPrinter* printer = OutputPrinter();
  if (!printer || !printer->PageCanvas()) return;
  TCanvas& canvas = *printer->PageCanvas();
  const TGraphic* graphic = picture_->Graphic();
  auto draw = [&](const TRect& dest) {
    if (!graphic) return;
    if (const TBitmap* bitmap = picture_->Bitmap())
      PrintBitmapDIB(canvas, dest, *bitmap);
    else
      canvas.StretchDraw(dest, *graphic);
  };
  const TRect r = DeviceRect(*printer, x, y);
  if (stretch_)
    draw(r);
  else
    DrawAtNaturalSize(canvas, *printer, r, Size(), graphic, center_, draw);
  // Comes after the picture so that the frame lies on top of it, and after the clip is gone so
  // that the frame is not cut.
  TVXPrintable::PrintAt(x, y);
}

void TVXImage::PaintDesign(TCanvas& canvas) {
  const int w = Width(), h = Height();
  if (IsDesigning()) {
    canvas.Pen().SetStyle(TPenStyle::psDash);
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(1);
    // A clear brush leaves the rectangle an outline and does not fill the control.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Rectangle(0, 0, w, h);
  }
  const TGraphic* graphic = picture_->Graphic();
  if (!graphic || graphic->Empty()) return;
  if (stretch_) {
    canvas.StretchDraw(Rect(0, 0, w, h), *graphic);
    return;
  }
  int pw = graphic->Width(), ph = graphic->Height();
  if (ZoomPercent() != 100) {
    // Multiplies in 64 bits, as pixels times percent can exceed an int, then truncates: 333 pixels
    // at 50 percent give 166.
    pw = static_cast<int>(std::int64_t{pw} * ZoomPercent() / 100);
    ph = static_cast<int>(std::int64_t{ph} * ZoomPercent() / 100);
  }
  const int left = center_ ? (w - pw) / 2 : 0, top = center_ ? (h - ph) / 2 : 0;
  canvas.StretchDraw(Rect(left, top, left + pw, top + ph), *graphic);
}

// ---- TVXDBImage

const TClassInfo& TVXDBImage::StaticClass() {
  using D = TVXDBImage;
  static const TClassInfo info("TVXDBImage", &TVXPrintable::StaticClass(), ComponentFactory<TVXDBImage>(),
                               {props::Component<D, TDataSet>("DataSet", &D::DataSet, &D::SetDataSet),
                                props::String<D>("DataField", &D::DataField, &D::SetDataField),
                                props::Boolean<D>("Center", &D::Center, &D::SetCenter, true),
                                props::Boolean<D>("Stretch", &D::Stretch, &D::SetStretch, false)});
  return info;
}

TVXDBImage::TVXDBImage(TComponent* owner) : TVXPrintable(owner) {
  // Opaque, since the design painting fills the whole control with Color.
  SetTransparent(false);
  SetBounds(Left(), Top(), 105, 105);
}

TVXDBImage::~TVXDBImage() = default;

void TVXDBImage::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  Repaint();
}

void TVXDBImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  Repaint();
}

void TVXDBImage::Notification(TComponent* component, TOperation operation) {
  TVXPrintable::Notification(component, operation);
  if (operation == TOperation::Remove) field_.Forget(component);
}

void TVXDBImage::BeginOutput() {
  TVXPrintable::BeginOutput();
  field_.Find();
}

void TVXDBImage::EndOutput() {
  // Reverses BeginOutput: the field is let go while output still counts as active, and the base
  // ends it afterwards.
  field_.Release();
  TVXPrintable::EndOutput();
}

void TVXDBImage::PrintAt(int x, int y) {
  TVXPrinter* printer = OutputPrinter();
  if (!printer || !printer->PageCanvas()) return;
  TField* field = field_.Current();
  TCanvas& canvas = *printer->PageCanvas();
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(Color());
  // The cast gives null for a missing field as well as for one of another kind, so both skip to
  // the frame.
  if (const auto* blob = dynamic_cast<const TBlobField*>(field)) {
    // Local to the call: each print decodes the current record's blob, and graphic stays valid
    // only until this block ends.
    TPicture picture;
    picture.LoadFromBlob(blob->AsString());
    const TGraphic* graphic = picture.Graphic();
    auto draw = [&](const TRect& dest) {
      if (graphic) canvas.StretchDraw(dest, *graphic);
    };
    const TRect r = DeviceRect(*printer, x, y);
    // Natural size comes first and draws nothing for a missing graphic; only a stretched printable
    // fills its rectangle with the brush set above.
    if (!stretch_)
      DrawAtNaturalSize(canvas, *printer, r, Size(), graphic, center_, draw);
    else if (!graphic || graphic->Empty())
      canvas.FillRect(r);
    else
      draw(r);
  }
  TVXPrintable::PrintAt(x, y);
}

void TVXDBImage::PaintDesign(TCanvas& canvas) {
  const int w = Width(), h = Height();
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(Color());
  canvas.FillRect(Rect(0, 0, w, h));
  // Asks the data set directly, because the link holds a field only during a run. Without a match
  // the caption shows the control's own name.
  const TField* field = DataSet() ? DataSet()->FindField(DataField()) : nullptr;
  const std::string caption = "(" + (field ? field->FieldName() : Name()) + ")";
  canvas.SetFont(Font());
  const TSize extent = canvas.TextExtent(caption);
  canvas.TextOut((w - extent.cx) / 2, (h - extent.cy) / 2, caption);
  // The base's white fill would hide the caption: only its marks and frame.
  DrawMarksAndFrame(canvas);
}
