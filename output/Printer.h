#pragma once
// The report printer object: what a report generation draws on. It produces one document,
// page by page, onto recorded-drawing pages (enhanced metafiles kept in its page list) or
// straight onto a printer; converts native lengths (tenths of a millimetre) to device
// pixels; tells its client window by posted messages how far the run has come and how many
// pages are available; and afterwards hands out, prints, saves and loads the stored pages
// and passes preview, export and printer-setup requests to the handlers its report put in.
//
// Threads: a threaded preview runs StartDocument, NextPage, AnnounceProgress and
// FinishDocument or AbandonDocument on a worker thread while the user-interface thread
// fetches pages and reads status, counts and progress (all atomic) and may ask for a
// cancel. Everything else runs on the user-interface thread, and so does the destruction;
// a worker thread that must free a printer object hands it to FreeOnUiThread.
//
// The client window and the master are held by their window handles: a window that goes
// takes its handle with it, so nothing here is left pointing at it, and messages for it
// are dropped.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "output/PageList.h"
#include "output/PrinterSettings.h"
#include "platform/classes/ClassInfo.h"
#include "platform/classes/Messages.h"
#include "platform/classes/Persistent.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "platform/printing/Printers.h"
#include "platform/rtl/Exceptions.h"

class TMetafileCanvas;
class TVXExportFilter;
class TVXPrinter;
class TWinControl;

// The printer object's exception: a message only.
class EVXError : public Exception { using Exception::Exception; };

namespace printer_texts {
inline constexpr const char* NotReady = "VXPrinter not ready";
inline constexpr const char* IllegalNewPage = "Illegal call to NewPage";
inline constexpr const char* ReleaseInOwnRun =
    "The pages of a printer object cannot be released by the run that is still drawing them";
}  // namespace printer_texts

// Window messages of the report system (1027 is not used).
inline constexpr unsigned WM_VXPROGRESS = WM_USER;            // posted to the client; wParam: percent
inline constexpr unsigned WM_VXPAGESAVAILABLE = WM_USER + 1;  // posted to the client; wParam: pages
inline constexpr unsigned WM_VXPRINTREQUEST = WM_USER + 2;    // posted to the master
inline constexpr unsigned WM_VXPREVIEWCLOSED = WM_USER + 4;   // sent to the master; lParam: the printer object

// The master of a printer object: the report (or a composite report's window). It is the
// object that is registered for the window handle it gives.
class TVXPrinterMaster {
 public:
  virtual ~TVXPrinterMaster() = default;
  // The window that takes the print request and the preview-closed message.
  virtual HWND MasterHandle() = 0;
  // Whether the master's own run is generating now (a preview window prints only when not).
  virtual bool OwnRunBusy() = 0;
};

// A control that shows a printer object's pages (the preview control). A printer object
// that goes detaches itself from the control that is its client window and shows it.
class TVXPrinterView {
 public:
  virtual ~TVXPrinterView() = default;
  virtual TVXPrinter* ShownPrinter() const = 0;
  // Shows another printer object, or none.
  virtual void AttachPrinter(TVXPrinter* printer) = 0;
};

enum class TVXPrinterStatus : std::uint8_t { Ready = 0, Busy = 1, Finished = 2 };
enum class TVXDestination : std::uint8_t { RecordedPages = 0, Printer = 1 };

using TVXExportEvent = TEvent<void(TVXExportFilter& filter)>;
using TVXPrinterSetupEvent = TEvent<void(TObject* argument)>;

class TVXPrinter : public TPersistent {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXPrinter();
  // User-interface thread. A busy printer object is cancelled and its run waited for.
  ~TVXPrinter() override;
  TVXPrinter(const TVXPrinter&) = delete;
  TVXPrinter& operator=(const TVXPrinter&) = delete;

  // Frees the printer object on the user-interface thread: at once when called there,
  // else after the messages posted before.
  static void FreeOnUiThread(std::unique_ptr<TVXPrinter> printer);

  // ---- the document (on the thread that runs the generation)
  // Ready only; EVXError "VXPrinter not ready" otherwise, changing nothing. A start that
  // fails leaves the object ready.
  void StartDocument();
  // Ends the open page (if any) and begins the next. Busy only: EVXError "Illegal call to
  // NewPage".
  void NextPage();
  // Ends the last page and the document. Does nothing unless busy.
  void FinishDocument();
  // Ends a cancelled or export run: keeps what was drawn of recorded-drawing pages, aborts a
  // printer job. Does nothing unless busy.
  void AbandonDocument();
  // Any thread.
  void RequestCancel() { cancel_.store(true, std::memory_order_release); }
  bool CancelRequested() const { return cancel_.load(std::memory_order_acquire); }
  // A run on another thread that is to fill this object (user-interface thread, before the
  // thread starts): from here to EndRunReservation (which that thread calls when it is
  // done, document or not) the run counts as begun. A release or a load cancels it and
  // waits for its end, closing the preview cancels it, and the cancel flag is cleared here
  // rather than when its document starts, so that a cancel before then holds.
  void ReserveForRun();
  void EndRunReservation();
  // Drops the stored pages and returns to ready. A busy (or reserved) printer object is
  // cancelled first and its run waited for; asked on the thread that runs it, the release is
  // refused (EInvalidOperation), since that run cannot end while it waits.
  void ReleasePages();
  // Where the open page is drawn; nullptr while no page is open.
  TCanvas* PageCanvas() const { return pageCanvas_; }
  // Whether page count n lies in the print range.
  bool InPrintRange(int n) const;

  // ---- coordinates: native units in, device pixels out, rounded halves to even
  int DeviceX(long double x) const;
  int DeviceY(long double y) const;
  int DeviceWidth(long double w) const;
  int DeviceHeight(long double h) const;
  // Device pixels per native unit: pixels per inch / 254 (1.0 before any document).
  long double HorizontalFactor() const { return ppiX_.load(std::memory_order_relaxed) / 254.0L; }
  long double VerticalFactor() const { return ppiY_.load(std::memory_order_relaxed) / 254.0L; }
  // The printer's unprintable offsets (native) for the printer destination, else 0.
  int LeftMarginLoss() const;
  int TopMarginLoss() const;
  int LeftWaste() const { return leftWaste_.load(std::memory_order_relaxed); }
  int TopWaste() const { return topWaste_.load(std::memory_order_relaxed); }

  // ---- paper (native units)
  int OrientedPaperWidth() const;
  int OrientedPaperLength() const;
  TVXPaperSize CurrentPaperSize() const { return settings_.PaperSize(); }
  TPrinterOrientation CurrentOrientation() const { return settings_.Orientation(); }
  int CurrentPaperWidth() const { return settings_.PaperWidth(); }
  int CurrentPaperLength() const { return settings_.PaperLength(); }
  // With printers installed each takes only what the driver supports. Without printers
  // (a normal state) there is no driver to refuse anything: every value is taken as if a
  // driver supported every size, Default standing for Custom, so the pages get the report
  // page's paper rather than the A4 portrait the settings start with.
  void ChoosePaperSize(TVXPaperSize size);
  void ChooseOrientation(TPrinterOrientation orientation);
  void ChooseCopies(int copies);
  void ChooseBin(TVXBin bin);
  void ChoosePaperWidth(int width) { settings_.SetPaperWidth(width); }
  void ChoosePaperLength(int length) { settings_.SetPaperLength(length); }
  void ChooseDestination(TVXDestination destination) { destination_ = destination; }
  TVXDestination Destination() const { return destination_; }
  // With printers installed: the printer of that index (-1: the system's default) with its
  // driver's default settings, read anew. Without printers nothing happens.
  void ChoosePrinter(int index);
  // For the next document.
  void UseCompression(bool compress) { pageList_.SetCompressed(compress); }
  // For the object of a run that throws its pages away (an export run): recorded-drawing
  // pages then keep nothing drawn on them (TRecording::Discard), so a run that draws a
  // picture for every row costs no memory for them; text is measured as on a kept page.
  void SetDiscardDrawing(bool discard) { discardDrawing_ = discard; }
  bool DiscardsDrawing() const { return discardDrawing_; }

  // ---- messages and notifications
  // Posts WM_VXPAGESAVAILABLE / WM_VXPROGRESS to the client window, when there is one.
  void AnnouncePages(int n);
  void AnnounceProgress(int percent);
  // Sends WM_VXPREVIEWCLOSED to the master, when there is one (user-interface thread). The
  // master may free this printer object while it handles the message.
  void NotifyPreviewClosed();
  // Going from shown to not shown cancels a busy run and fires OnPreviewClosed; the flag is
  // cleared even when the handler raises.
  void MarkPreviewShown(bool shown);
  bool ShowingPreview() const { return showingPreview_.load(std::memory_order_acquire); }

  // ---- stored pages (user-interface thread)
  // Page n as a new metafile while busy or finished and 1 <= n <= PageCount(); else nullptr
  // (also for the page still being drawn). A page the store holds that cannot be read (its
  // record is broken, or its body is no metafile) raises EVXError "Page n cannot be read
  // (...)": damage is never shown as an empty page.
  std::unique_ptr<TMetafile> FetchPage(int n);
  // With a master and without the print-stored-pages flag: posts WM_VXPRINTREQUEST to the
  // master. Otherwise, when finished and with printers installed, prints the stored pages of
  // the print range (clamped to the stored pages; a range without pages begins no job). A
  // page that cannot be read aborts the job, so nothing is printed, and raises EVXError
  // "Page n cannot be read (...): nothing was printed".
  void PrintStoredPages();
  // Writes the page stream to the file when finished; otherwise nothing.
  void StoreSavedReport(const std::string& fileName);
  // Replaces the pages by a saved-report file's and guesses paper size and orientation from
  // its first page; the object is then finished, prints its pages itself and passes no
  // export or printer-setup request on. A run that fills the object (or is reserved for it)
  // is cancelled and waited for first, and no document begins while the file is read. A
  // load that fails leaves it ready, without pages, the file closed, and raises.
  void LoadSavedReport(const std::string& fileName);
  // The pages are a loaded saved report's, no run's (until the next document or release).
  bool HoldsSavedReport() const { return savedReport_.load(std::memory_order_acquire); }
  // OnPreview when installed, else the process-wide preview interface.
  void ShowPreview();
  void ShowPreviewModal();
  // The filter stays the caller's.
  void RequestExport(TVXExportFilter& filter);
  void RequestPrinterSetup(TObject* argument);

  // ---- state read by the report and the previews
  TVXPrinterStatus Status() const { return status_.load(std::memory_order_acquire); }
  // Pages begun in the current document (during a run including the page being drawn).
  int PageCount() const { return pageCount_.load(std::memory_order_acquire); }
  // The page being produced; 0 before the first.
  int PageNumber() const { return pageNumber_.load(std::memory_order_acquire); }
  int AvailablePages() const { return availablePages_.load(std::memory_order_acquire); }
  int Progress() const { return progress_.load(std::memory_order_acquire); }
  bool PrintersInstalled() const { return printersInstalled_; }

  // ---- set by the report before a run (user-interface thread)
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  int FirstPage() const { return firstPage_; }
  int LastPage() const { return lastPage_; }
  // 0: no limit on that side.
  void SetFirstPage(int page) { firstPage_ = page; }
  void SetLastPage(int page) { lastPage_ = page; }
  bool PrintStoredPagesFlag() const { return printStoredPages_; }
  void SetPrintStoredPages(bool on) { printStoredPages_ = on; }
  // The client window receives WM_VXPROGRESS and WM_VXPAGESAVAILABLE; nullptr when none or
  // when it is gone.
  TWinControl* ClientWindow() const;
  HWND ClientHandle() const { return client_.load(std::memory_order_acquire); }
  void SetClientWindow(TWinControl* window);
  // nullptr when none or when it is gone.
  TVXPrinterMaster* Master() const;
  HWND MasterHandle() const { return master_.load(std::memory_order_acquire); }
  void SetMaster(TVXPrinterMaster* master);

  TNotifyEvent OnPrintFinished;   // a printer document has been finished
  TNotifyEvent OnPreviewClosed;   // a preview of this object is no longer shown
  TNotifyEvent OnPreview;         // opens a preview of this object
  TVXExportEvent OnExport;
  TVXPrinterSetupEvent OnPrinterSetup;

  // ---- parts
  TPrinter& OwnPrinter() { return *printer_; }
  TPrinterSettings& DriverSettings() { return settings_; }
  const TPrinterSettings& DriverSettings() const { return settings_; }
  TVXPageList& PageList() { return pageList_; }
  // The page stream, owned by the page list; nullptr while none.
  TVXStream* PageStream() const { return pageList_.Stream(); }
  // The recorded-drawing page being drawn; nullptr while none.
  TMetafile* OpenPage() const { return openPage_.get(); }

 private:
  void SetStatus(TVXPrinterStatus s) { status_.store(s, std::memory_order_release); }
  void SetFactors(int ppiX, int ppiY);
  void PrinterFactors();
  void OpenNextPage(int count);
  void CloseOpenPage(int count);
  void StartMetafilePage();
  void StartPrinterPage();
  void CloseMetafilePage();
  void ClosePrinterPage(int count);
  void StoreOpenPage();
  void DropOpenPage();
  // Runs a step of the end of a document. When it fails the run ends, with what could be
  // kept stored and the status finished; when it succeeds the run ends if it was the last.
  template <class Body>
  void EndingRun(Body&& body, bool last);
  void CleanUpFailedRun() noexcept;
  void EndRun();
  // With the run lock held: cancels a run that fills this object, or is reserved for it,
  // and waits for its end (refused on the run's own thread).
  void WaitForRunEnd(std::unique_lock<std::mutex>& lock);
  void ReleaseStream();
  void GuessPaperFromFirstPage();
  void DetachFromView();

  std::unique_ptr<TPrinter> printer_;
  TPrinterSettings settings_;  // refers to printer_
  TVXPageList pageList_;
  std::unique_ptr<TMetafile> openPage_;
  std::unique_ptr<TMetafileCanvas> metafileCanvas_;
  TCanvas* pageCanvas_ = nullptr;

  std::atomic<HWND> client_ = 0;
  std::atomic<HWND> master_ = 0;
  std::atomic<TVXPrinterStatus> status_ = TVXPrinterStatus::Ready;
  std::atomic<int> pageCount_ = 0;
  std::atomic<int> pageNumber_ = 0;
  std::atomic<int> availablePages_ = 0;
  std::atomic<int> progress_ = 0;
  std::atomic<bool> cancel_ = false;
  std::atomic<bool> showingPreview_ = false;
  std::atomic<bool> savedReport_ = false;
  // The factors as pixels per inch over 254, so that they are read and written whole.
  std::atomic<int> ppiX_ = 254;
  std::atomic<int> ppiY_ = 254;
  std::atomic<int> leftWaste_ = 0;
  std::atomic<int> topWaste_ = 0;

  TVXDestination destination_ = TVXDestination::RecordedPages;
  int firstPage_ = 0;
  int lastPage_ = 0;
  bool printersInstalled_ = false;
  bool printStoredPages_ = false;
  bool discardDrawing_ = false;
  std::string title_;

  // The run that fills this object, from StartDocument to the very end of FinishDocument or
  // AbandonDocument: what ReleasePages waits for.
  std::mutex runLock_;
  std::condition_variable runEnded_;
  bool running_ = false;
  // ReserveForRun to EndRunReservation.
  bool reserved_ = false;
  std::thread::id runThread_;

  // Expires with the object: code that lets the platform process messages checks it
  // afterwards, since a message handler may have freed this object.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
