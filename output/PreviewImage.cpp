// The preview control's page image: fetching the page shown and painting it.
#include <string>

#include "output/Preview.h"
#include "platform/forms/Application.h"

const TClassInfo& TVXPreviewImage::StaticClass() {
  static const TClassInfo info("TVXPreviewImage", &TGraphicControl::StaticClass(), nullptr);
  return info;
}

TVXPreviewImage::TVXPreviewImage(TVXPreview* owner) : TGraphicControl(owner) { SetBounds(0, 0, 100, 50); }

TVXPreviewImage::~TVXPreviewImage() { Destroying(); }

void TVXPreviewImage::ShowPage(int n) {
  pageNumber_ = n;
  page_.reset();
  playFaultReported_ = false;
  try {
    // A new metafile of our own: repaints stretch it and never fetch again.
    if (printer_) page_ = printer_->FetchPage(n);
  } catch (...) {
    PaintNow();
    throw;
  }
  PaintNow();
}

void TVXPreviewImage::DrawPageImage(TCanvas& canvas) {
  const int w = Width(), h = Height();
  const bool shown = PageShown();
  const bool designing = IsDesigning() || (Owner() && Owner()->IsDesigning());
  // While no page is shown nothing is drawn, and the scroll box shows through.
  if (!shown && !designing) return;
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetColor(clWhite);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(clWhite);
  canvas.Rectangle(1, 1, w - 3, h - 3);
  if (shown) {
    try {
      canvas.StretchDraw(Rect(0, 0, w, h), *page_);
    } catch (const EInvalidGraphic& e) {
      // What played before the bad record stays. Every paint plays the page again, so the
      // fault is told once for the page held, after the paint, never from inside it.
      if (!playFaultReported_) {
        playFaultReported_ = true;
        PostToMessageThread([message = std::string(e.what())] {
          TApplication::Instance().HandleException(EInvalidGraphic(message));
        });
      }
    }
  }
  // Frame and shadow over the page.
  canvas.Pen().SetColor(clBlack);
  canvas.Pen().SetWidth(1);
  canvas.MoveTo(0, 0);
  canvas.LineTo(0, h - 3);
  canvas.LineTo(w - 3, h - 3);
  canvas.LineTo(w - 3, 0);
  canvas.LineTo(0, 0);
  canvas.Brush().SetColor(clBlack);
  canvas.Rectangle(w - 2, 2, w, h);
  canvas.Rectangle(2, h - 2, w, h);
}
