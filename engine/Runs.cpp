// The report's runs (render, threaded preview, direct print, export), the printer objects
// it makes and frees for them, the print dialog and the window messages the printer
// objects send the report.
#include <algorithm>
#include <exception>
#include <utility>

#include "engine/ReportRuns.h"
#include "engine/VXPrgres.h"
#include "output/ExportFilter.h"
#include "output/PrintDialog.h"
#include "platform/forms/Application.h"
#include "platform/printing/Printers.h"

// ---- the worker

TVXCreateReportThread::TVXCreateReportThread(TCustomLumbrel& report, TVXPrinter* runPrinter,
                                             std::function<void()> ended)
    : report_(report), runPrinter_(runPrinter), ended_(std::move(ended)) {}

TVXCreateReportThread::~TVXCreateReportThread() {
  if (Started() && !FreeOnTerminate()) WaitFor();
}

void TVXCreateReportThread::Execute() {
  // On every way out: the printer object's reservation ends (a load waiting for it goes
  // on), then the end step is posted, after everything the generation posted.
  struct TPostEnd {
    TVXPrinter* Printer;
    std::function<void()>& Ended;
    ~TPostEnd() {
      if (Printer) Printer->EndRunReservation();
      if (Ended) PostToMessageThread(Ended);
    }
  } postEnd{runPrinter_, ended_};
  report_.GenerateForWorker();
}

// ---- the report's printer objects

namespace {

// The report's own handlers on a printer object it made.
void WireEvents(TCustomLumbrel& report, TVXPrinter& printer) {
  printer.OnPreviewClosed.Handler = [&report](TObject* sender) { report.FireAfterPreview(sender); };
  printer.OnPrintFinished.Handler = [&report](TObject* sender) { report.FireAfterPrint(sender); };
}

// A run of the user-interface thread claims the report; the claim goes back when the
// generation never began (the generation gives back its own).
class TClaim {
 public:
  explicit TClaim(TCustomLumbrel& report) : report_(report), held_(report.ClaimRun()) {}
  ~TClaim() {
    if (held_) report_.ReleaseClaim();
  }
  explicit operator bool() const { return held_; }
  // The generation takes it over.
  void HandOver() { held_ = false; }

 private:
  TCustomLumbrel& report_;
  bool held_;
};

}  // namespace

bool TCustomLumbrel::NewPrinterObject() {
  if (!Run().Idle.load()) return false;
  MakePrinterObject();
  return true;
}

TVXPrinter* TCustomLumbrel::MakePrinterObject() {
  // A preview control that shows another printer object is not this one's client: it
  // would hear of pages it does not show.
  TWinControl* client = nullptr;
  if (TVXPrinter* current = PrinterObject()) {
    client = current->ClientWindow();
    if (auto* view = dynamic_cast<TVXPrinterView*>(client); view && view->ShownPrinter() != current) client = nullptr;
  }
  auto printer = std::make_unique<TVXPrinter>();
  printer->SetClientWindow(client);
  WireEvents(*this, *printer);
  TVXPrinter* made = printer.get();
  runs_->Printers.push_back(std::move(printer));
  SetPrinterObject(made);
  return made;
}

// What a printer object for rendering or a preview takes besides its events.
void TCustomLumbrel::WireForPages(TVXPrinter& printer) {
  printer.ChooseDestination(TVXDestination::RecordedPages);
  printer.SetMaster(this);
  printer.OnPrinterSetup.Handler = [this](TObject* argument) { RunPrintDialog(argument); };
  // The export remembers the object it was asked through: closing that object's preview
  // stops it.
  printer.OnExport.Handler = [this, &printer](TVXExportFilter& filter) { ExportThrough(&printer, filter); };
  printer.SetTitle(ReportTitle());
  if (OnPreview) printer.OnPreview = OnPreview;
}

void TCustomLumbrel::Render() {
  if (!ClaimRun()) return;
  // The claim goes back before the run's end is told, whatever way this is left.
  struct TEnd {
    TCustomLumbrel& Report;
    bool Generating = false;
    ~TEnd() {
      if (!Generating) Report.ReleaseClaim();
      Report.EndOfRun();
    }
  } end{*this};
  TVXPrinter* printer = MakePrinterObject();
  WireForPages(*printer);
  end.Generating = true;
  GenerateClaimed(false);
  printer->SetPrintStoredPages(true);
}

void TCustomLumbrel::ShowPreview() { StartThreadedPreview(true); }

void TCustomLumbrel::StartThreadedPreview(bool modal) {
  // Busy before the worker begins, so no request slips in between.
  TClaim claim(*this);
  if (!claim) return;
  TVXPrinter* printer = MakePrinterObject();
  WireForPages(*printer);
  auto ended = [this, alive = std::weak_ptr<int>(runs_->Life), token = printer] {
    if (!alive.expired()) EndWorkerRun(token, true);
  };
  runs_->RunPrinter = printer;
  // The run owns the object from now, not only once its document begins on the worker: a
  // load or a closed preview meanwhile cancels it and is not undone by the document's start.
  printer->ReserveForRun();
  try {
    runs_->Worker = std::make_unique<TVXCreateReportThread>(*this, printer, ended);
    runs_->Worker->Start();
  } catch (...) {
    runs_->Worker.reset();
    runs_->RunPrinter = nullptr;
    printer->EndRunReservation();
    throw;  // the claim goes back: the report is idle
  }
  claim.HandOver();
  // The preview may close (and the run end) before these return: the printer object is
  // not touched afterwards.
  if (modal)
    printer->ShowPreviewModal();
  else
    printer->ShowPreview();
}

void TCustomLumbrel::EndWorkerRun(TVXPrinter* runPrinter, bool notify) {
  TVXCreateReportThread* worker = runs_->Worker.get();
  if (!worker || worker->RunPrinter() != runPrinter) return;
  worker->WaitFor();
  const std::exception_ptr fault = worker->FatalException();
  std::unique_ptr<TVXCreateReportThread> joined = std::move(runs_->Worker);
  joined.reset();
  // A cancelled run's object goes, unless a saved report was loaded into it meanwhile: those
  // pages are no longer the run's (a closed preview lets it go itself, HandlePreviewClosed).
  const bool cancelled = Run().CancelRequested.load() || runPrinter->CancelRequested();
  if (cancelled && !runPrinter->HoldsSavedReport()) runs_->LetGo.insert(runPrinter);
  runs_->RunPrinter = nullptr;
  ReleaseClaim();
  if (!notify) return;
  // The pages drawn so far stay; the message goes to the application's handler once, after
  // this step, with the report idle.
  if (fault) PostToMessageThread([fault] { HandleExceptionPtr(fault); });
  EndOfRun();
}

void TCustomLumbrel::PrintDirect() {
  TClaim claim(*this);
  if (!claim) return;
  auto printer = std::make_unique<TVXPrinter>();
  // Nothing is printed and nothing changes without a printer.
  if (!printer->PrintersInstalled()) return;
  WireEvents(*this, *printer);
  claim.HandOver();
  RunInForeground(std::move(printer), [](TVXPrinter& p) { p.ChooseDestination(TVXDestination::Printer); });
}

void TCustomLumbrel::ExportWith(TVXExportFilter& filter) { ExportThrough(nullptr, filter); }

void TCustomLumbrel::ExportThrough(TVXPrinter* requestedThrough, TVXExportFilter& filter) {
  TClaim claim(*this);
  if (!claim) return;
  // Not wired: the throw-away object fires nothing and serves no request.
  auto printer = std::make_unique<TVXPrinter>();
  AttachExportFilter(&filter);
  filter.ExportingReport = this;
  filter.ReportPrinter = PrinterObject();
  Run().DrawOutput = false;
  runs_->RequestedThrough = requestedThrough;
  claim.HandOver();
  // The run's end detaches the filter before it tells of the end. Pictures draw in export
  // runs too; the throw-away page keeps none of them, so the run's memory stays flat whatever
  // it draws, and abandoning the page at the end has nothing to store that could fail.
  RunInForeground(std::move(printer), [](TVXPrinter& p) { p.SetDiscardDrawing(true); });
}

void TCustomLumbrel::RunInForeground(std::unique_ptr<TVXPrinter> printer,
                                     const std::function<void(TVXPrinter&)>& prepare) {
  TRuns& r = *runs_;
  // The caller's claim: given back here unless the generation began (it gives back its own).
  bool generating = false;
  r.SavedPrinter = PrinterObject();
  r.RunPrinter = printer.get();
  r.ForegroundRun = true;
  std::unique_ptr<TVXProgressForm> progress;
  // Whatever way the run is left: the throw-away printer object and the progress window go
  // (the object first, so nothing it posts finds the window), the previous printer object
  // comes back.
  struct TRestore {
    TCustomLumbrel& Report;
    std::unique_ptr<TVXPrinter>& Printer;
    std::unique_ptr<TVXProgressForm>& Progress;
    bool& Generating;
    ~TRestore() {
      TRuns& r = *Report.runs_;
      if (!Generating) Report.ReleaseClaim();
      Printer.reset();
      Progress.reset();
      // An export's filter is detached before the end is told: a handler of the end that
      // starts the next run finds none.
      Report.AttachExportFilter(nullptr);
      Report.Run().DrawOutput = true;
      Report.SetPrinterObject(r.SavedPrinter);
      r.SavedPrinter = nullptr;
      r.RunPrinter = nullptr;
      r.RequestedThrough = nullptr;
      r.ForegroundRun = false;
      Report.EndOfRun();
    }
  } restore{*this, printer, progress, generating};
  prepare(*printer);
  progress = std::make_unique<TVXProgressForm>(nullptr);
  progress->SetPrinter(printer.get());
  progress->SetReport(this);
  if (ShowProgress()) progress->Show();
  // Its only client: the progress messages reach the window, shown or not.
  printer->SetClientWindow(progress.get());
  SetPrinterObject(printer.get());
  generating = true;
  GenerateClaimed(false);
}

void TCustomLumbrel::AttachExportFilter(TVXExportFilter* filter) {
  Run().ActiveFilter = filter;
  Run().ExportActive = filter != nullptr;
}

void TCustomLumbrel::CancelRun() {
  if (Run().Idle.load()) return;
  Run().CancelRequested.store(true);
  if (TVXPrinter* printer = PrinterObject()) printer->RequestCancel();
}

void TCustomLumbrel::FireAfterPreview(TObject*) {
  if (AfterPreview) AfterPreview(this);
  // A preview that lets its printer object go may have made it unneeded; the sweep waits
  // until the preview's own handlers have returned.
  PostSweep();
}

void TCustomLumbrel::FireAfterPrint(TObject*) {
  if (AfterPrint) AfterPrint(this);
}

// ---- freeing what no one needs

void TCustomLumbrel::EndOfRun() {
  SweepPrinters();
  // Also while a run's exception unwinds: the handler's own goes to the application.
  if (OnRunEnded) GuardedCall([this] { OnRunEnded(this); });
}

void TCustomLumbrel::PostSweep() {
  if (runs_->SweepPosted) return;
  runs_->SweepPosted = true;
  PostToMessageThread([this, alive = std::weak_ptr<int>(runs_->Life)] {
    if (alive.expired()) return;
    runs_->SweepPosted = false;
    SweepPrinters();
  });
}

void TCustomLumbrel::SweepPrinters() {
  TRuns& r = *runs_;
  // Only outside every run: a run's own object and the one to put back stay.
  if (!Run().Idle.load() || r.Worker || r.ForegroundRun) return;
  std::vector<std::unique_ptr<TVXPrinter>> unneeded;
  for (auto it = r.Printers.begin(); it != r.Printers.end();) {
    TVXPrinter* p = it->get();
    const bool letGo = r.LetGo.count(p) != 0;
    const bool needed = p->Status() == TVXPrinterStatus::Busy || (!letGo && (p->ShowingPreview() || p == PrinterObject()));
    if (needed) {
      ++it;
      continue;
    }
    ForgetPrinter(p);
    unneeded.push_back(std::move(*it));
    it = r.Printers.erase(it);
  }
  // Freed after the list is settled: a freed object detaches its preview, whose handlers
  // may call back into the report.
  for (auto& p : unneeded) p.reset();
}

void TCustomLumbrel::ForgetPrinter(TVXPrinter* printer) {
  TRuns& r = *runs_;
  r.LetGo.erase(printer);
  if (PrinterObject() == printer) {
    SetPrinterObject(nullptr);
    r.DesignPreviewPage.reset();
  }
  if (r.SavedPrinter == printer) r.SavedPrinter = nullptr;
}

void TCustomLumbrel::FreeOwnedPrinter(TVXPrinter* printer) {
  TRuns& r = *runs_;
  auto it = std::find_if(r.Printers.begin(), r.Printers.end(), [&](const auto& p) { return p.get() == printer; });
  if (it == r.Printers.end()) return;
  ForgetPrinter(printer);
  std::unique_ptr<TVXPrinter> gone = std::move(*it);
  r.Printers.erase(it);
  gone.reset();
}

bool TCustomLumbrel::OwnsPrinter(const TVXPrinter* printer) const {
  return std::any_of(runs_->Printers.begin(), runs_->Printers.end(),
                     [&](const auto& p) { return p.get() == printer; });
}

int TCustomLumbrel::OwnedPrinterCount() const { return static_cast<int>(runs_->Printers.size()); }

TMetafile* TCustomLumbrel::DesignPreviewPage() const { return runs_->DesignPreviewPage.get(); }

bool TCustomLumbrel::AllowsFormClose() const { return !runs_->ForegroundRun; }

void TCustomLumbrel::StopWorker() {
  if (!runs_ || !runs_->Worker) return;
  CancelRun();
  runs_->Worker->Terminate();
  EndWorkerRun(runs_->Worker->RunPrinter(), false);
}

void TCustomLumbrel::Destroying() {
  // The owner's components are all still there: a worker that walks one of them stops
  // before any goes.
  if (!IsDestroying()) StopWorker();
  TVXBasePanel::Destroying();
}

void TCustomLumbrel::ReleaseRuns() {
  StopWorker();
  TRuns& r = *runs_;
  SetPrinterObject(nullptr);
  r.DesignPreviewPage.reset();
  // Freed objects detach their previews, which fire no event of a report that goes.
  std::vector<std::unique_ptr<TVXPrinter>> all = std::move(r.Printers);
  r.Printers.clear();
  r.LetGo.clear();
  for (auto& p : all) {
    p->OnPreviewClosed = {};
    p->OnPrintFinished = {};
    p->SetMaster(nullptr);
  }
  all.clear();
}

// ---- the print dialog

void TCustomLumbrel::RunPrintDialog(TObject*) {
  // A running generation reads these settings: nothing changes, the Tag neither.
  if (!Run().Idle.load()) return;
  TPrinter& printer = Printer();
  // No printer installed is a normal state: there is nothing to choose, as when cancelled.
  if (printer.Printers().empty()) {
    SetTag(1);
    return;
  }
  auto dialog = std::make_unique<TVXPrintDialog>(nullptr);
  dialog->SetPrinter(&printer);
  ResetPrinterDevice(printer);
  printer.SetPrinterIndex(printerSettings_.PrinterIndex);
  dialog->MinPage = 0;
  dialog->MaxPage = 9999;
  // A finished document offers its pages; one without pages the open range.
  if (TVXPrinter* p = PrinterObject(); p && p->Status() == TVXPrinterStatus::Finished && p->PageCount() > 0) {
    dialog->MinPage = 1;
    dialog->MaxPage = p->PageCount();
    dialog->FromPage = 1;
    dialog->ToPage = p->PageCount();
  }
  dialog->Options = TPrintDialogOptions{TPrintDialogOption::poPageNums, TPrintDialogOption::poWarning};
  printer.SetOrientation(page_->Orientation());
  dialog->SetCopies(printerSettings_.Copies);
  if (!dialog->Execute()) {
    SetTag(1);
    return;
  }
  printerSettings_.Copies = dialog->Copies();
  printerSettings_.PrinterIndex = printer.PrinterIndex();
  page_->SetOrientation(printer.Orientation());
  if (dialog->PrintRange == TPrintRange::prPageNums) {
    printerSettings_.FirstPage = dialog->FromPage;
    printerSettings_.LastPage = dialog->ToPage;
  } else {
    printerSettings_.FirstPage = 0;
    printerSettings_.LastPage = 0;
  }
  SetTag(0);
}

// ---- messages

void TCustomLumbrel::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_VXPAGESAVAILABLE: HandlePagesAvailable(message); break;
    case WM_VXPRINTREQUEST: HandlePrintRequest(message); break;
    case WM_VXPREVIEWCLOSED: HandlePreviewClosed(message); break;
    default: TVXBasePanel::WndProc(message);
  }
}

void TCustomLumbrel::HandlePagesAvailable(TMessage& message) {
  if ((message.WParam & 0xFFFF) != 1) return;
  TVXPrinter* printer = PrinterObject();
  if (!printer) return;
  runs_->DesignPreviewPage = printer->FetchPage(1);
  Repaint();
}

void TCustomLumbrel::HandlePrintRequest(TMessage&) { PrintDirect(); }

void TCustomLumbrel::HandlePreviewClosed(TMessage& message) {
  // The printer object whose preview closed; compared with the report's own before it is
  // used, since the message may name anything.
  const auto* named = reinterpret_cast<const TVXPrinter*>(message.LParam);
  TRuns& r = *runs_;
  if (!named || !OwnsPrinter(named)) return;
  auto* printer = const_cast<TVXPrinter*>(named);
  if (printer == r.RunPrinter || (r.ForegroundRun && printer == r.RequestedThrough)) {
    // The run's own object, or the one the export running now was asked through (its
    // window closes while the export lets messages through): the run stops, and its end
    // lets the object go.
    CancelRun();
    r.LetGo.insert(printer);
    return;
  }
  // An earlier preview's: a later run goes on undisturbed.
  if (printer->Status() == TVXPrinterStatus::Busy) return;
  printer->MarkPreviewShown(false);
  if (OwnsPrinter(printer)) FreeOwnedPrinter(printer);
}
