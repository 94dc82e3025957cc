// What is done with a printer object's stored pages: fetching by number, printing, saving,
// loading a saved-report file, and the preview, export and printer-setup requests.
#include <algorithm>

#include "output/ExportFilter.h"
#include "output/PreviewInterface.h"
#include "output/Printer.h"
#include "platform/forms/Application.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Format.h"

std::unique_ptr<TMetafile> TVXPrinter::FetchPage(int n) {
  const TVXPrinterStatus s = Status();
  if (s == TVXPrinterStatus::Ready || n < 1 || n > PageCount()) return nullptr;
  // Counted before the read: a worker may store the page just after a read that found it
  // missing, and only a page stored already can be damaged (the count only grows while the
  // object is busy or finished).
  const std::int32_t stored = pageList_.PageCount();
  std::unique_ptr<TMetafile> page;
  try {
    page = pageList_.ReadPage(n);
  } catch (const EInvalidGraphic& e) {
    throw EVXError(Format("Page %d cannot be read (%s)", n, e.Message()));
  }
  // The page still being drawn is not in the store yet.
  if (!page && n <= stored) throw EVXError(Format("Page %d cannot be read (the stored pages are damaged)", n));
  return page;
}

void TVXPrinter::PrintStoredPages() {
  if (HWND master = MasterHandle(); master && !printStoredPages_) {
    PostMessage(master, WM_VXPRINTREQUEST, 0, 0);
    return;
  }
  if (Status() != TVXPrinterStatus::Finished || !printersInstalled_) return;
  cancel_.store(false, std::memory_order_release);
  printer_->SetTitle(title_);
  if (printer_->Printing()) printer_->Abort();
  settings_.ApplyToPrinter();
  // The range, cut to the pages there are: a range without pages prints nothing, and every
  // sheet carries a page.
  const int first = std::max(firstPage_, 1);
  const int last = lastPage_ <= 0 ? PageCount() : std::min(lastPage_, PageCount());
  const std::weak_ptr<int> alive = life_;
  try {
    for (int i = first; i <= last; ++i) {
      TApplication::Instance().ProcessMessages();
      // A message handler may have freed this object, and its printer with it.
      if (alive.expired()) return;
      std::unique_ptr<TMetafile> page;
      try {
        page = FetchPage(i);
      } catch (const EVXError& e) {
        // A job without the page would be a short print: none is submitted.
        if (printer_->Printing()) printer_->Abort();
        throw EVXError(Format("%s: nothing was printed", e.Message()));
      }
      // A printer document keeps no pages to print.
      if (!page) continue;
      if (printer_->Printing())
        printer_->NewPage();
      else
        printer_->BeginDoc();
      printer_->Canvas().StretchDraw(Rect(0, 0, printer_->PageWidth(), printer_->PageHeight()), *page);
      if (CancelRequested()) {
        printer_->Abort();
        break;
      }
    }
  } catch (...) {
    if (!alive.expired() && printer_->Printing()) {
      try {
        printer_->EndDoc();
      } catch (...) {
        // The first failure is the one to report.
      }
    }
    throw;
  }
  if (printer_->Printing()) printer_->EndDoc();
}

void TVXPrinter::StoreSavedReport(const std::string& fileName) {
  // A printer document has no page stream to save.
  if (Status() == TVXPrinterStatus::Finished && pageList_.Stream()) pageList_.CopyToFile(fileName);
}

void TVXPrinter::LoadSavedReport(const std::string& fileName) {
  {
    // Claimed like a run while the file is read: a run that fills the object, or is about
    // to, ends first (cancelled), and none can begin meanwhile.
    std::unique_lock lock(runLock_);
    WaitForRunEnd(lock);
    running_ = true;
    runThread_ = std::this_thread::get_id();
  }
  try {
    ReleaseStream();
    savedReport_.store(false, std::memory_order_release);
    SetStatus(TVXPrinterStatus::Ready);
    pageList_.OpenSavedFile(fileName);
    pageCount_.store(pageList_.PageCount(), std::memory_order_release);
    SetFactors(ScreenPixelsPerInch(), ScreenPixelsPerInch());
    if (PageCount() > 0) GuessPaperFromFirstPage();
  } catch (...) {
    ReleaseStream();
    pageCount_.store(0, std::memory_order_release);
    SetStatus(TVXPrinterStatus::Ready);
    EndRun();
    throw;
  }
  SetStatus(TVXPrinterStatus::Finished);
  OnPrinterSetup = {};
  OnExport = {};
  printStoredPages_ = true;
  savedReport_.store(true, std::memory_order_release);
  EndRun();
}

// Paper size and orientation from the first page's size in 4-millimetre classes. Every row
// that matches is chosen in turn, so the last one the driver takes wins.
void TVXPrinter::GuessPaperFromFirstPage() {
  std::unique_ptr<TMetafile> page = pageList_.ReadPage(1);
  if (!page) return;
  const long double factor = HorizontalFactor();
  const int w = static_cast<int>(page->Width() / factor / 40);
  const int h = static_cast<int>(page->Height() / factor / 40);
  page.reset();
  for (int ordinal = static_cast<int>(TVXPaperSize::Letter); ordinal <= static_cast<int>(TVXPaperSize::ESheet);
       ++ordinal) {
    const auto size = static_cast<TVXPaperSize>(ordinal);
    const TVXPaperInfo& info = PaperInfo(size);
    const int width = static_cast<int>(info.WidthMM / 4);
    const int length = static_cast<int>(info.LengthMM / 4);
    if (width == w && length == h) {
      ChoosePaperSize(size);
      ChooseOrientation(TPrinterOrientation::poPortrait);
    }
    if (width == h && length == w) {
      ChoosePaperSize(size);
      ChooseOrientation(TPrinterOrientation::poLandscape);
    }
  }
}

void TVXPrinter::ShowPreview() {
  if (OnPreview) {
    OnPreview(this);
    return;
  }
  std::unique_ptr<TComponent> made(PreviewInterfaceClass().Create(nullptr));
  if (auto* preview = dynamic_cast<TVXPreviewInterface*>(made.get())) preview->OpenPreview(*this);
}

void TVXPrinter::ShowPreviewModal() {
  if (OnPreview) {
    OnPreview(this);
    return;
  }
  std::unique_ptr<TComponent> made(PreviewInterfaceClass().Create(nullptr));
  if (auto* preview = dynamic_cast<TVXPreviewInterface*>(made.get())) preview->OpenPreviewModal(*this);
}

void TVXPrinter::RequestExport(TVXExportFilter& filter) {
  if (OnExport) OnExport(filter);
}

void TVXPrinter::RequestPrinterSetup(TObject* argument) {
  if (OnPrinterSetup) OnPrinterSetup(argument);
}
