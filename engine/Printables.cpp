#include "engine/Printables.h"

#include "engine/Panels.h"
#include "output/Printer.h"
#include "platform/graphics/Screen.h"

namespace {

// The panel a printable sits on when it is not the report: a band.
TVXBasePanel* BandOf(TWinControl* parent) {
  if (dynamic_cast<TVXReportServices*>(parent)) return nullptr;
  return dynamic_cast<TVXBasePanel*>(parent);
}

}  // namespace

const TClassInfo& TVXPrintable::StaticClass() {
  using P = TVXPrintable;
  static const TClassInfo info("TVXPrintable", &TControl::StaticClass(), nullptr,
                               {props::Unpublished("Visible"),
                                props::Object<P>("Frame", [](P& p) { return &p.Frame(); }),
                                props::Object<P>("Size", [](P& p) { return &p.Size(); })});
  return info;
}

TVXPrintable::TVXPrintable(TComponent* owner)
    : TControl(owner), size_(std::make_unique<TVXPrintableSize>(this)), frame_(std::make_unique<TVXFrame>()) {
  frame_->AttachOwnerControl(this);
  SetColor(clWhite);
  SetBounds(Left(), Top(), 10, 10);
}

TVXPrintable::~TVXPrintable() {
  // The base destructor leaves the parent, which must not reach the size object any more.
  Destroying();
}

void TVXPrintable::AttachReport(TVXReportServices* report) {
  // A run binds its printables again on its own thread while a paint may read the binding:
  // what is bound already is not written again.
  if (owningReport_ == report && size_->OwningReport() == report) return;
  owningReport_ = report;
  size_->SetOwningReport(report);
}

void TVXPrintable::SetAlignment(TAlignment v) {
  alignment_ = v;
  if (alignToBand_) AlignInBand();
  Repaint();
}

void TVXPrintable::SetAlignToBand(bool v) {
  alignToBand_ = v;
  AlignInBand();
}

void TVXPrintable::SetTransparent(bool v) {
  if (v == Transparent()) return;
  opaque_ = !v;
  Repaint();
}

void TVXPrintable::AlignInBand() {
  if (!alignToBand_) return;
  aligning_ = true;
  try {
    TVXBasePanel* band = BandOf(Parent());
    switch (alignment_) {
      case TAlignment::taLeftJustify: SetLeft(0); break;
      case TAlignment::taRightJustify:
        if (band) SetLeft(band->Width() - Width());
        break;
      case TAlignment::taCenter:
        if (band) SetLeft((band->Width() - Width()) / 2);
        break;
    }
  } catch (...) {
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

void TVXPrintable::ApplyZoom(int percent) {
  size_->SetZoomPercent(percent);
  size_->ZoomChanged();
}

void TVXPrintable::ZoomKeepingPlace(int percent) {
  const int top = Top(), left = Left();
  ApplyZoom(percent);
  SetTop(top);
  SetLeft(left);
}

void TVXPrintable::BeginOutput() {
  std::lock_guard lock(outputLock_);
  // Every run starts afresh: a run that ended by an exception may have left this printable
  // in the middle of its content.
  outputComplete_ = true;
  outputPrinter_ = owningReport_ ? owningReport_->PrinterObject() : nullptr;
  outputActive_.store(true, std::memory_order_release);
}

void TVXPrintable::EndOutput() {
  std::lock_guard lock(outputLock_);
  outputActive_.store(false, std::memory_order_release);
}

void TVXPrintable::PrintAt(int x, int y) {
  if (!owningReport_ || !owningReport_->Run().DrawOutput || !frame_->HasSides()) return;
  TVXPrinter* printer = owningReport_->PrinterObject();
  if (!printer || !printer->PageCanvas()) return;
  frame_->DrawSides(*printer->PageCanvas(), DeviceRect(*printer, x, y), printer->HorizontalFactor(),
                    printer->VerticalFactor());
}

TRect TVXPrintable::DeviceRect(const TVXPrinter& printer, int x, int y) const {
  const long double left = x + size_->Native(1), top = y + size_->Native(2);
  return Rect(printer.DeviceX(left), printer.DeviceY(top), printer.DeviceX(left + size_->Native(3)),
              printer.DeviceY(top + size_->Native(0)));
}

void TVXPrintable::ReportNotify(TObject* sender, int operation) {
  if (operation == kNotifyBandResized) AlignInBand();
}

void TVXPrintable::SetBounds(int left, int top, int width, int height) {
  if (!size_ || size_->ApplyingBounds()) {
    TControl::SetBounds(left, top, width, height);
    if (size_ && owningReport_) owningReport_->MarkModified();
  } else if (IsLoading()) {
    // SetLeft and its siblings pass the other three bounds as the control has them, which
    // while loading are still the constructor's: such a value must not overwrite one the
    // stream gave before it.
    const int args[4] = {left, top, width, height};
    const int current[4] = {Left(), Top(), Width(), Height()};
    for (int i = 0; i < 4; ++i)
      if (args[i] != 0 && (args[i] != current[i] || streamed_[i] == 0)) streamed_[i] = args[i];
  } else {
    // Only the values that differ from the size's own pixel bounds are written: writing an
    // unchanged one back would turn its native value into the pixel's (a 500-native width
    // becoming 500.0625).
    const TVXUnit saved = size_->CurrentUnits();
    size_->ChangeUnits(TVXUnit::Pixels);
    const struct {
      int index, value;
    } order[] = {{0, height}, {3, width}, {2, top}, {1, left}};
    try {
      for (const auto& o : order)
        if (size_->OwnPixelBound(o.index) != o.value) size_->SetValue(o.index, o.value);
    } catch (...) {
      size_->ChangeUnits(saved);
      throw;
    }
    size_->ChangeUnits(saved);
  }
  if (alignToBand_ && !aligning_) AlignInBand();
}

void TVXPrintable::Loaded() {
  // The streamed sizes reach the bounds first: the control's end of loading tells a text
  // printable its font, and the layout that follows sets bounds from the control's own,
  // which until then are the constructor's (a fixed-width label would shrink to 10 pixels).
  size_->AfterLoad();
  TControl::Loaded();
  if (Left() == 0 && StreamedLeft() != 0) SetLeft(StreamedLeft());
  if (Top() == 0 && StreamedTop() != 0) SetTop(StreamedTop());
  if (Width() == 0 && StreamedWidth() != 0) SetWidth(StreamedWidth());
  if (Height() == 0 && StreamedHeight() != 0) SetHeight(StreamedHeight());
}

void TVXPrintable::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  if (IsDestroying()) return;
  if (auto* report = dynamic_cast<TVXReportServices*>(parent)) {
    size_->ChangeUnits(report->Units());
    AttachReport(report);
    ZoomKeepingPlace(report->Zoom());
  } else if (TVXBasePanel* band = BandOf(parent)) {
    size_->ChangeUnits(band->BandSizeUnits());
    TVXReportServices* report = band->ReportOfPanel();
    AttachReport(report);
    if (report) ZoomKeepingPlace(report->Zoom());
    SetTop(Top());
    SetLeft(Left());
  } else {
    AttachReport(nullptr);
  }
}

void TVXPrintable::DrawCornerMarks(TCanvas& c) {
  const int w = Width(), h = Height();
  c.Pen().SetColor(clBlack);
  c.Pen().SetStyle(TPenStyle::psSolid);
  c.Pen().SetWidth(1);
  const int m = 5;
  auto corner = [&](int x, int y, int dx, int dy) {
    c.MoveTo(x + dx * m, y);
    c.LineTo(x, y);
    c.LineTo(x, y + dy * m);
  };
  corner(0, 0, 1, 1);
  corner(w - 1, 0, -1, 1);
  corner(0, h - 1, 1, -1);
  corner(w - 1, h - 1, -1, -1);
}

void TVXPrintable::Paint(TCanvas& canvas) {
  std::unique_lock lock(outputLock_, std::try_to_lock);
  if (!lock.owns_lock() || OutputActive()) return;
  PaintDesign(canvas);
}

void TVXPrintable::PaintDesign(TCanvas& canvas) {
  if (!Transparent()) {
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, Width(), Height()));
  }
  DrawMarksAndFrame(canvas);
}

void TVXPrintable::DrawMarksAndFrame(TCanvas& canvas) {
  DrawCornerMarks(canvas);
  const long double factor = ZoomPercent() * (ScreenPixelsPerInch() / 254.0L) / 100;
  frame_->DrawSides(canvas, Rect(0, 0, Width() - 1, Height() - 1), factor, factor);
}
