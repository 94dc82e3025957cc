// The preview control: attaching a printer object, paging, zoom and fitting, and the
// messages of a run.
#include "output/Preview.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "platform/rtl/Rounding.h"

namespace {

constexpr int kMinZoom = 2;
constexpr int kMaxZoom = 2000;
// Without a printer object the page is letter size, its millimetres taken as pixels at
// zoom 100 (220 by 283 pixels with the shadow).
constexpr long double kLetterWidth = 215.9L;
constexpr long double kLetterLength = 279.4L;
// The frame and shadow around the paper.
constexpr int kShadow = 4;

int Rounded(long double v) {
  return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(v), INT_MIN, INT_MAX));
}

// W over a paper size in pixels; 0 (a zoom the setter refuses) for a paper of no size.
long double Ratio(long double w, int paper) { return paper > 0 ? w / paper : 0; }

int WithShadow(int size) { return size > INT_MAX - kShadow ? INT_MAX : size + kShadow; }

}  // namespace

const TClassInfo& TVXPreview::StaticClass() {
  static const TClassInfo info(
      "TVXPreview", &TScrollBox::StaticClass(), ComponentFactory<TVXPreview>(),
      {props::Integer<TVXPreview>("PageNumber", &TVXPreview::PageNumber, &TVXPreview::SetPageNumber, 1),
       props::Integer<TVXPreview>("Zoom", &TVXPreview::Zoom, &TVXPreview::SetZoom, 100),
       props::Event<TVXPreview>("OnPageAvailable", &TVXPreview::OnPageAvailable),
       props::Event<TVXPreview>("OnProgressUpdate", &TVXPreview::OnProgressUpdate)});
  return info;
}

TVXPreview::TVXPreview(TComponent* owner) : TScrollBox(owner), image_(new TVXPreviewImage(this)) {
  image_->SetParent(this);
  SetBounds(Left(), Top(), 250, 250);
  HorzScrollBar().SetTracking(true);
  VertScrollBar().SetTracking(true);
  // No method name: the handler is the control's own and is never written to a window
  // definition; one assigned there replaces it.
  OnResize.Handler = [this](TObject* sender) { ResizeHandler(sender); };
}

TVXPreview::~TVXPreview() {
  Destroying();
  // Only the detaching: the page image goes with the control.
  GuardedCall([this] { Detach(); });
}

void TVXPreview::Detach() {
  TVXPrinter* old = printer_;
  if (!old) return;
  // Cleared first, so that a handler that frees the printer object, or shows it elsewhere,
  // finds this control detached.
  printer_ = nullptr;
  image_->printer_ = nullptr;
  if (HandleMade() && old->ClientHandle() == Handle()) {
    // No message is posted here any more, then the run (if still going) is cancelled. The
    // printer object may be gone after MarkPreviewShown: its closed handler may free it.
    old->SetClientWindow(nullptr);
    old->MarkPreviewShown(false);
  }
}

void TVXPreview::AttachPrinter(TVXPrinter* p) {
  std::exception_ptr fault;
  // Showing the printer object shown already is no detaching: its run goes on.
  if (p != printer_) {
    try {
      Detach();
    } catch (...) {
      // The old printer object's handler failed; the new one is attached all the same.
      fault = std::current_exception();
    }
    printer_ = p;
    image_->printer_ = p;
  }
  if (p) {
    p->SetClientWindow(this);
    p->MarkPreviewShown(true);
  }
  // The control and its image go to page 1 together, so that the announcement that brings
  // page 1 finds the number it compares with.
  try {
    ShowPageAndScrollHome(1);
    // A page 1 stored before the control attached was announced to no one: it shows now as
    // its announcement would have shown it, fitted to the width, whatever the timing.
    if (p && image_->PageShown()) FitPageWidth();
  } catch (...) {
    if (!fault) fault = std::current_exception();
  }
  Repaint();
  // Clicks on the page reach the handlers the control has now.
  image_->OnClick = OnClick;
  image_->OnDblClick = OnDblClick;
  image_->OnDragDrop = OnDragDrop;
  image_->OnDragOver = OnDragOver;
  image_->OnEndDrag = OnEndDrag;
  image_->OnMouseDown = OnMouseDown;
  image_->OnMouseMove = OnMouseMove;
  image_->OnMouseUp = OnMouseUp;
  if (fault) std::rethrow_exception(fault);
}

void TVXPreview::SetPageNumber(int n) {
  if ((n == pageNumber_ && image_->PageShown()) || n <= 0 || !printer_ || n > printer_->PageCount()) return;
  ShowPageAndScrollHome(n);
}

void TVXPreview::ShowPageAndScrollHome(int n) {
  // Set with the image's, also when the page cannot be read.
  pageNumber_ = n;
  image_->ShowPage(n);
  VertScrollBar().SetPosition(0);
  HorzScrollBar().SetPosition(0);
}

void TVXPreview::SetZoom(int z) {
  if (z < kMinZoom || z > kMaxZoom) return;
  zoomMode_ = TVXZoomMode::Explicit;
  zoom_ = z;
  ApplyZoom();
}

void TVXPreview::ApplyZoom() {
  int w, h;
  if (printer_) {
    w = printer_->DeviceWidth(printer_->OrientedPaperWidth() / 100.0L * zoom_);
    h = printer_->DeviceHeight(printer_->OrientedPaperLength() / 100.0L * zoom_);
  } else {
    w = Rounded(kLetterWidth / 100 * zoom_);
    h = Rounded(kLetterLength / 100 * zoom_);
  }
  w = WithShadow(w);
  h = WithShadow(h);
  // Centred in the outer size, scroll bars and border included.
  const int left = w < Width() ? (Width() - w) / 2 : 0;
  const int top = h < Height() ? (Height() - h) / 2 : 0;
  image_->SetBounds(left, top, w, h);
  HorzScrollBar().SetPosition(0);
  VertScrollBar().SetPosition(0);
}

void TVXPreview::FitWholePage() {
  const long double w = Width(), h = Height();
  long double a, b;
  if (printer_) {
    a = Ratio(w, printer_->DeviceWidth(printer_->OrientedPaperWidth())) * 95;
    b = Ratio(h, printer_->DeviceHeight(printer_->OrientedPaperLength())) * 95;
  } else {
    a = w / kLetterWidth * 95;
    b = h / kLetterLength * 95;
  }
  const int za = Rounded(a), zb = Rounded(b);
  SetZoom(za < zb ? za : zb);
  // Also when the setter refused the value, so that later resizes keep fitting.
  zoomMode_ = TVXZoomMode::WholePage;
}

void TVXPreview::FitPageWidth() {
  const long double w = Width();
  SetZoom(printer_ ? Rounded(Ratio(w, printer_->DeviceWidth(printer_->OrientedPaperWidth())) * 90)
                   : Rounded(w / kLetterWidth * 95));
  ApplyZoom();
  zoomMode_ = TVXZoomMode::PageWidth;
}

void TVXPreview::ResizeHandler(TObject*) {
  switch (zoomMode_) {
    case TVXZoomMode::WholePage: FitWholePage(); break;
    case TVXZoomMode::PageWidth: FitPageWidth(); break;
    case TVXZoomMode::Explicit: break;
  }
  ApplyZoom();
}

// ---- messages

namespace {
// The counts travel in the low 16 bits of the parameter.
int Low16(std::intptr_t v) { return static_cast<int>(static_cast<std::uintptr_t>(v) & 0xFFFFu); }
}  // namespace

void TVXPreview::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_VXPAGESAVAILABLE: HandlePageAvailable(message); break;
    case WM_VXPROGRESS: HandleProgress(message); break;
    default: TScrollBox::WndProc(message);
  }
}

void TVXPreview::HandlePageAvailable(TMessage& message) {
  const int n = Low16(message.WParam);
  if (printer_ && n == pageNumber_) RefreshShownPage();
  if (OnPageAvailable) OnPageAvailable(this, n);
}

void TVXPreview::RefreshShownPage() {
  // The first announcement that covers the selected page shows it fitted to the width.
  if (image_->PageShown() || image_->PageNumber() > printer_->AvailablePages()) return;
  FitPageWidth();
  image_->ShowPage(image_->PageNumber());
}

void TVXPreview::HandleProgress(TMessage& message) {
  if (OnProgressUpdate) OnProgressUpdate(this, Low16(message.WParam));
}
