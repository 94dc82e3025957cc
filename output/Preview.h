#pragma once
// The preview control: one stored page of a printer object, scaled by a zoom percentage,
// in a scroll box. It is the printer object's client window, so the progress and
// pages-available messages of a run reach it while a worker thread is still producing the
// pages; it fetches pages by number from the printer object's page store, whose locks keep
// those reads apart from the worker's appends.
//
// Everything here runs on the user-interface thread, and the model works without a window:
// sizes, zoom, page numbers and messages. Only painting needs the peer.
#include <cstdint>
#include <memory>

#include "output/Printer.h"
#include "platform/forms/GraphicControl.h"
#include "platform/forms/ScrollBox.h"
#include "platform/graphics/Metafile.h"

class TVXPreview;

using TVXPageAvailableEvent = TEvent<void(TObject* Sender, int PageNum)>;
using TVXProgressUpdateEvent = TEvent<void(TObject* Sender, int Progress)>;

enum class TVXZoomMode : std::uint8_t { WholePage = 0, PageWidth = 1, Explicit = 2 };

// The page itself: paper, the page played onto it, a frame and a shadow.
class TVXPreviewImage : public TGraphicControl {
 public:
  explicit TVXPreviewImage(TVXPreview* owner);
  ~TVXPreviewImage() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Always its preview control's printer object.
  TVXPrinter* Printer() const { return printer_; }
  // The page last asked for through ShowPage.
  int PageNumber() const { return pageNumber_; }
  // Whether a fetched page is held.
  bool PageShown() const { return page_ != nullptr; }
  const TMetafile* Page() const { return page_.get(); }

  // Drops the held page and fetches page n from the printer object (none while n is not
  // stored yet), then paints at once. A page the store cannot read raises, and the image
  // then holds no page.
  void ShowPage(int n);
  // Paper, page and frame on the canvas (W, H: the control's size). A page that cannot be
  // played shows what played of it; the fault is reported once for the page held.
  void DrawPageImage(TCanvas& canvas);

 protected:
  void Paint() override { DrawPageImage(Canvas()); }

 private:
  friend class TVXPreview;
  TVXPrinter* printer_ = nullptr;  // borrowed; the preview control keeps it in step
  int pageNumber_ = 1;
  std::unique_ptr<TMetafile> page_;
  bool playFaultReported_ = false;
};

class TVXPreview : public TScrollBox, public TVXPrinterView {
 public:
  explicit TVXPreview(TComponent* owner);
  ~TVXPreview() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXPageAvailableEvent OnPageAvailable;
  TVXProgressUpdateEvent OnProgressUpdate;

  // The page image: a child owned by the control.
  TVXPreviewImage* PageImage() const { return image_; }

  // ---- the printer object (not owned)
  TVXPrinter* ShownPrinter() const override { return printer_; }
  // Detaches from the printer object shown (marking it no longer shown, which cancels a
  // run that is still generating), then shows p, or nothing, from page 1; a page 1 that p
  // holds already shows fitted to the width, as the announcement of it does. The messages
  // from a worker thread only ever reach the control through the message queue.
  void AttachPrinter(TVXPrinter* p) override;

  // ---- paging: numbers outside 1..the printer object's page count are ignored, and so
  // is the page shown
  int PageNumber() const { return pageNumber_; }
  void SetPageNumber(int n);

  // ---- zoom in percent, 2..2000; a value outside is ignored and changes nothing
  int Zoom() const { return zoom_; }
  void SetZoom(int z);
  TVXZoomMode ZoomMode() const { return zoomMode_; }
  // Fit from the control's outer size, and keep fitting at every resize.
  void FitWholePage();
  void FitPageWidth();
  // Sizes and places the page image for the zoom.
  void ApplyZoom();

  // The control's resize event: fits again by the zoom mode.
  void ResizeHandler(TObject* sender);

 protected:
  void WndProc(TMessage& message) override;

 private:
  void HandlePageAvailable(TMessage& message);
  void HandleProgress(TMessage& message);
  void RefreshShownPage();
  void ShowPageAndScrollHome(int n);
  // Step one of attaching: leaves the printer object shown, which then posts nothing here
  // and is marked as no longer shown.
  void Detach();

  TVXPreviewImage* image_;  // owned as a component, freed with the control
  TVXPrinter* printer_ = nullptr;
  int pageNumber_ = 1;
  int zoom_ = 100;
  TVXZoomMode zoomMode_ = TVXZoomMode::Explicit;
};
