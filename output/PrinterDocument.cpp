// The printer object's document: construction and destruction, the document lifecycle,
// coordinates, paper values and the messages it posts and sends.
#include <algorithm>
#include <limits>

#include "output/Printer.h"
#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/GdiConstants.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Rounding.h"

namespace {

int ToDevice(long double v) {
  const std::int64_t r = RoundHalfEven(v);
  return static_cast<int>(std::clamp<std::int64_t>(r, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

void ProcessMessages() { TApplication::Instance().ProcessMessages(); }

}  // namespace

const TClassInfo& TVXPrinter::StaticClass() {
  static const TClassInfo info("TVXPrinter", &TPersistent::StaticClass(), nullptr);
  return info;
}

TVXPrinter::TVXPrinter() {
  printersInstalled_ = !Printer().Printers().empty();
  printer_ = std::make_unique<TPrinter>();
  if (printersInstalled_) {
    settings_.AttachPrinter(printer_.get());
    ProcessMessages();
  }
  topWaste_.store(settings_.TopOffset(), std::memory_order_relaxed);
  leftWaste_.store(settings_.LeftOffset(), std::memory_order_relaxed);
}

TVXPrinter::~TVXPrinter() {
  if (OnMessageThread()) DetachFromView();
  try {
    bool ownRun;
    {
      std::lock_guard lock(runLock_);
      ownRun = running_ && runThread_ == std::this_thread::get_id();
    }
    // The run cannot be waited for on its own thread: it ends here, with what it drew kept.
    if (ownRun) AbandonDocument();
    ReleasePages();
  } catch (...) {
    // Nothing can be reported from a destructor; the pages go with the page list.
  }
}

void TVXPrinter::FreeOnUiThread(std::unique_ptr<TVXPrinter> printer) {
  if (!printer) return;
  if (OnMessageThread()) {
    printer.reset();
    return;
  }
  // A shared pointer, so that a posted call that never runs still frees the object.
  std::shared_ptr<TVXPrinter> shared(std::move(printer));
  PostToMessageThread([shared]() mutable { shared.reset(); });
}

void TVXPrinter::DetachFromView() {
  auto* view = dynamic_cast<TVXPrinterView*>(WindowTarget(ClientHandle()));
  if (view && view->ShownPrinter() == this) GuardedCall([&] { view->AttachPrinter(nullptr); });
}

// ---- the document

void TVXPrinter::StartDocument() {
  {
    // Claimed under the run lock, so that a release on another thread either waits for
    // this run or is done before it begins.
    std::lock_guard lock(runLock_);
    if (running_ || Status() != TVXPrinterStatus::Ready) throw EVXError(printer_texts::NotReady);
    running_ = true;
    runThread_ = std::this_thread::get_id();
    // A reserved run was cleared of cancels when it was reserved: one asked for since holds.
    if (!reserved_) cancel_.store(false, std::memory_order_release);
  }
  try {
    openPage_.reset();
    metafileCanvas_.reset();
    pageCanvas_ = nullptr;
    availablePages_.store(0, std::memory_order_release);
    savedReport_.store(false, std::memory_order_release);
    if (destination_ == TVXDestination::Printer) settings_.ApplyToPrinter();
    leftWaste_.store(LeftMarginLoss(), std::memory_order_relaxed);
    topWaste_.store(TopMarginLoss(), std::memory_order_relaxed);
    pageNumber_.store(0, std::memory_order_release);
    pageCount_.store(0, std::memory_order_release);
    if (destination_ == TVXDestination::RecordedPages) {
      std::lock_guard guard(pageList_.Lock());
      pageList_.ResetCount();
      pageList_.SetStream(std::make_unique<TVXStream>(kPageStreamMemoryLimit));
      SetFactors(ScreenPixelsPerInch(), ScreenPixelsPerInch());
    } else {
      PrinterFactors();
    }
  } catch (...) {
    // A start that fails (a printer that cannot be set up) leaves the object ready.
    EndRun();
    throw;
  }
  // Busy only once the stream exists: whoever sees a busy object finds its pages.
  SetStatus(TVXPrinterStatus::Busy);
}

void TVXPrinter::NextPage() {
  if (Status() != TVXPrinterStatus::Busy) throw EVXError(printer_texts::IllegalNewPage);
  if (PageNumber() > 0) {
    CloseOpenPage(PageCount());
    AnnouncePages(AvailablePages() + 1);
  }
  const int count = pageCount_.fetch_add(1, std::memory_order_acq_rel) + 1;
  pageNumber_.fetch_add(1, std::memory_order_acq_rel);
  OpenNextPage(count);
}

bool TVXPrinter::InPrintRange(int n) const {
  return (firstPage_ <= 0 || n >= firstPage_) && (lastPage_ <= 0 || n <= lastPage_);
}

void TVXPrinter::OpenNextPage(int count) {
  if (destination_ == TVXDestination::Printer && InPrintRange(count))
    StartPrinterPage();
  else
    StartMetafilePage();  // a throw-away page when it is outside a printer's range
}

void TVXPrinter::CloseOpenPage(int count) {
  if (destination_ == TVXDestination::RecordedPages) {
    CloseMetafilePage();
    StoreOpenPage();
  } else if (InPrintRange(count)) {
    ClosePrinterPage(count);
  } else {
    DropOpenPage();
  }
}

void TVXPrinter::StartMetafilePage() {
  auto page = std::make_unique<TMetafile>();
  page->SetWidth(DeviceWidth(OrientedPaperWidth()));
  page->SetHeight(DeviceHeight(OrientedPaperLength()));
  metafileCanvas_ = std::make_unique<TMetafileCanvas>(
      *page, ScreenPixelsPerInch(), discardDrawing_ ? TRecording::Discard : TRecording::Keep);
  openPage_ = std::move(page);
  pageCanvas_ = metafileCanvas_.get();
  SetFactors(ScreenPixelsPerInch(), ScreenPixelsPerInch());
}

void TVXPrinter::StartPrinterPage() {
  if (!printer_->Printing()) {
    printer_->SetTitle(title_);
    printer_->BeginDoc();
  } else {
    // The sheet was begun when the page before was closed.
    printer_->Canvas().Refresh();
  }
  pageCanvas_ = &printer_->Canvas();
  PrinterFactors();
}

void TVXPrinter::CloseMetafilePage() {
  pageCanvas_ = nullptr;
  if (!metafileCanvas_) return;
  std::unique_ptr<TMetafileCanvas> canvas = std::move(metafileCanvas_);
  canvas->Close();
}

void TVXPrinter::ClosePrinterPage(int count) {
  pageCanvas_ = nullptr;
  if (printer_->Printing() && count != lastPage_) printer_->NewPage();
}

void TVXPrinter::StoreOpenPage() {
  std::unique_ptr<TMetafile> page = std::move(openPage_);
  if (page) pageList_.AppendPage(*page);
}

void TVXPrinter::DropOpenPage() {
  pageCanvas_ = nullptr;
  metafileCanvas_.reset();
  openPage_.reset();
}

template <class Body>
void TVXPrinter::EndingRun(Body&& body, bool last) {
  try {
    body();
  } catch (...) {
    CleanUpFailedRun();
    EndRun();
    throw;
  }
  if (last) EndRun();
}

void TVXPrinter::CleanUpFailedRun() noexcept {
  DropOpenPage();
  try {
    if (destination_ == TVXDestination::Printer) {
      if (printer_->Printing()) printer_->Abort();
    } else {
      pageList_.Complete();
    }
  } catch (...) {
    // The failure that brought us here is the one to report.
  }
  SetStatus(TVXPrinterStatus::Finished);
}

// The last thing a run does to this object: a waiting ReleasePages may free it right after.
void TVXPrinter::EndRun() {
  std::lock_guard lock(runLock_);
  running_ = false;
  runEnded_.notify_all();
}

void TVXPrinter::FinishDocument() {
  if (Status() != TVXPrinterStatus::Busy) return;
  const bool pageOpen = PageNumber() > 0;
  EndingRun([&] {
    if (destination_ == TVXDestination::Printer) {
      if (printer_->Printing()) printer_->EndDoc();
      DropOpenPage();
    } else {
      if (PageCount() > 0) {
        CloseMetafilePage();
        StoreOpenPage();
      }
      // Before the status says finished, so a save or fetch that sees it finds the final
      // header.
      pageList_.Complete();
    }
    SetStatus(TVXPrinterStatus::Finished);
  }, false);
  std::weak_ptr<int> alive = life_;
  ProcessMessages();
  // A message handler may have freed this object (on the user-interface thread only).
  if (alive.expired()) return;
  EndingRun([&] {
    // After the status: a client that handles it already sees a finished document. A
    // document without pages has none to announce.
    AnnouncePages(pageOpen ? AvailablePages() + 1 : AvailablePages());
    if (destination_ == TVXDestination::Printer && OnPrintFinished) OnPrintFinished(this);
  }, true);
}

void TVXPrinter::AbandonDocument() {
  if (Status() != TVXPrinterStatus::Busy) return;
  EndingRun([&] {
    if (destination_ == TVXDestination::Printer) {
      if (printer_->Printing()) printer_->Abort();
      DropOpenPage();
    } else {
      if (openPage_) {
        CloseMetafilePage();
        StoreOpenPage();
      }
      // A saved copy of the abandoned document lists every page it holds.
      pageList_.Complete();
    }
    SetStatus(TVXPrinterStatus::Finished);
  }, true);
}

void TVXPrinter::ReleaseStream() {
  std::lock_guard guard(pageList_.Lock());
  pageList_.FreeStream();
  pageList_.ResetCount();
}

void TVXPrinter::ReserveForRun() {
  std::lock_guard lock(runLock_);
  reserved_ = true;
  cancel_.store(false, std::memory_order_release);
}

void TVXPrinter::EndRunReservation() {
  std::lock_guard lock(runLock_);
  reserved_ = false;
  runEnded_.notify_all();
}

void TVXPrinter::WaitForRunEnd(std::unique_lock<std::mutex>& lock) {
  if (!running_ && !reserved_) return;
  if (running_ && runThread_ == std::this_thread::get_id()) throw EInvalidOperation(printer_texts::ReleaseInOwnRun);
  RequestCancel();
  runEnded_.wait(lock, [&] { return !running_ && !reserved_; });
}

void TVXPrinter::ReleasePages() {
  {
    std::unique_lock lock(runLock_);
    WaitForRunEnd(lock);
  }
  ReleaseStream();
  savedReport_.store(false, std::memory_order_release);
  SetStatus(TVXPrinterStatus::Ready);
}

// ---- coordinates and paper

void TVXPrinter::SetFactors(int ppiX, int ppiY) {
  ppiX_.store(ppiX, std::memory_order_relaxed);
  ppiY_.store(ppiY, std::memory_order_relaxed);
}

void TVXPrinter::PrinterFactors() {
  SetFactors(printer_->DeviceCaps(LOGPIXELSX), printer_->DeviceCaps(LOGPIXELSY));
}

int TVXPrinter::DeviceX(long double x) const { return ToDevice((x - LeftWaste()) * HorizontalFactor()); }
int TVXPrinter::DeviceY(long double y) const { return ToDevice((y - TopWaste()) * VerticalFactor()); }
int TVXPrinter::DeviceWidth(long double w) const { return ToDevice(w * HorizontalFactor()); }
int TVXPrinter::DeviceHeight(long double h) const { return ToDevice(h * VerticalFactor()); }

int TVXPrinter::LeftMarginLoss() const {
  return destination_ == TVXDestination::Printer ? settings_.LeftOffset() : 0;
}

int TVXPrinter::TopMarginLoss() const {
  return destination_ == TVXDestination::Printer ? settings_.TopOffset() : 0;
}

// The settings give the table's size for a named paper and their own for Default and Custom.
int TVXPrinter::OrientedPaperWidth() const {
  return settings_.Orientation() == TPrinterOrientation::poLandscape ? settings_.PaperLength()
                                                                     : settings_.PaperWidth();
}

int TVXPrinter::OrientedPaperLength() const {
  return settings_.Orientation() == TPrinterOrientation::poLandscape ? settings_.PaperWidth()
                                                                     : settings_.PaperLength();
}

void TVXPrinter::ChoosePaperSize(TVXPaperSize size) {
  if (printersInstalled_)
    settings_.SetPaperSize(size);
  else
    settings_.StorePaperSize(size == TVXPaperSize::Default ? TVXPaperSize::Custom : size);
}

void TVXPrinter::ChooseOrientation(TPrinterOrientation orientation) {
  if (printersInstalled_)
    settings_.SetOrientation(orientation);
  else
    settings_.StoreOrientation(orientation);
}

void TVXPrinter::ChooseCopies(int copies) {
  if (printersInstalled_)
    settings_.SetCopies(copies);
  else
    settings_.StoreCopies(copies);
}

void TVXPrinter::ChooseBin(TVXBin bin) {
  if (printersInstalled_)
    settings_.SetOutputBin(bin);
  else
    settings_.StoreOutputBin(bin);
}

void TVXPrinter::ChoosePrinter(int index) {
  if (!printersInstalled_) return;
  printer_->SetPrinterIndex(index);
  ResetPrinterDevice(*printer_);
  settings_.ReadFromPrinter();
}

// ---- messages

void TVXPrinter::AnnouncePages(int n) {
  availablePages_.store(n, std::memory_order_release);
  if (HWND h = ClientHandle()) PostMessage(h, WM_VXPAGESAVAILABLE, n, 0);
}

void TVXPrinter::AnnounceProgress(int percent) {
  progress_.store(percent, std::memory_order_release);
  if (HWND h = ClientHandle()) PostMessage(h, WM_VXPROGRESS, percent, 0);
}

void TVXPrinter::NotifyPreviewClosed() {
  if (HWND h = MasterHandle()) SendMessage(h, WM_VXPREVIEWCLOSED, 0, reinterpret_cast<std::intptr_t>(this));
}

void TVXPrinter::MarkPreviewShown(bool shown) {
  const bool was = showingPreview_.exchange(shown, std::memory_order_acq_rel);
  if (!was || shown) return;
  bool reserved;
  {
    std::lock_guard lock(runLock_);
    reserved = reserved_;
  }
  if (Status() == TVXPrinterStatus::Busy || reserved) RequestCancel();
  if (OnPreviewClosed) OnPreviewClosed(this);
}

TWinControl* TVXPrinter::ClientWindow() const {
  return dynamic_cast<TWinControl*>(WindowTarget(ClientHandle()));
}

void TVXPrinter::SetClientWindow(TWinControl* window) {
  client_.store(window ? window->Handle() : 0, std::memory_order_release);
}

TVXPrinterMaster* TVXPrinter::Master() const {
  return dynamic_cast<TVXPrinterMaster*>(WindowTarget(MasterHandle()));
}

void TVXPrinter::SetMaster(TVXPrinterMaster* master) {
  master_.store(master ? master->MasterHandle() : 0, std::memory_order_release);
}
