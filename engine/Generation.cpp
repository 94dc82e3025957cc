// The report's generation: one run from the claim of the report to the end of its
// document, and the unwinding that releases exactly what the run prepared, whatever way
// the run is left.
#include <exception>

#include "engine/Printables.h"
#include "engine/Report.h"
#include "output/ExportFilter.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Rounding.h"

namespace {

int Round(long double v) { return static_cast<int>(RoundHalfEven(v)); }

// Every data set the owner owns, in ownership order; a windowed control is searched the
// same way through what it owns (not through the controls it contains).
void CollectOwnedDataSets(const TComponent& owner, TVXDataSetList& list) {
  for (TComponent* c : owner.Components()) {
    if (auto* dataSet = dynamic_cast<TDataSet*>(c))
      list.push_back(dataSet);
    else if (auto* control = dynamic_cast<TWinControl*>(c))
      CollectOwnedDataSets(*control, list);
  }
}

// Negative room between a pair of margins on a sheet of that native width and length:
// both go, for this run and later ones.
void ClearMarginsWithoutRoom(TVXPage& p, long double width, long double length) {
  if (width - p.Native(TVXPage::kLeftMargin) - p.Native(TVXPage::kRightMargin) < 0) {
    p.SetValue(TVXPage::kLeftMargin, 0);
    p.SetValue(TVXPage::kRightMargin, 0);
  }
  if (length - p.Native(TVXPage::kTopMargin) - p.Native(TVXPage::kBottomMargin) < 0) {
    p.SetValue(TVXPage::kTopMargin, 0);
    p.SetValue(TVXPage::kBottomMargin, 0);
  }
}

// What a run has prepared so far. Release undoes exactly that, in the order the run
// releases it, each step once.
struct TRunPreparations {
  bool SheetTaken = false;
  long double PageWidth = 0, PageLength = 0;  // the page's own, while the run is on a sheet
  bool UnitSwitched = false;
  TVXUnit SavedUnit = TVXUnit::Native;
  bool ControllerPrepared = false;
  bool PrintablesPrepared = false;
  bool GlobalCompiled = false;
  bool FunctionsCompiled = false;

  // Runs every step even when one fails; the first failure goes on afterwards.
  void Release(TCustomLumbrel& report) {
    std::exception_ptr first;
    auto step = [&first](bool& done, auto&& undo) {
      if (!done) return;
      done = false;
      try {
        undo();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    };
    step(SheetTaken, [&] { report.PutPageBack(PageWidth, PageLength); });
    step(UnitSwitched, [&] { report.SetUnits(SavedUnit); });
    step(PrintablesPrepared, [&] { UnpreparePrintables(report); });
    step(ControllerPrepared, [&] { report.MainController().FinishRun(); });
    step(FunctionsCompiled, [&] { report.Functions().ReleaseAll(); });
    step(GlobalCompiled, [&] { GlobalEvEnvironment()->ReleaseAll(); });
    // The constants were elements of the compiled entries, and the list the functions
    // compiled against goes with the run.
    TVXRunState& run = report.Run();
    run.PageNumberConst = run.ColumnNumberConst = run.ReportTitleConst = nullptr;
    report.Functions().AssignDataSets(nullptr);
    if (first) std::rethrow_exception(first);
  }
};

// The run proper: units, printer object and document, filter, footers, children, the
// controller tree, the environments with the report constants, the printables; the walk;
// the last page.
void PrepareAndWalk(TCustomLumbrel& report, TVXPrinter& printer, bool composite, TRunPreparations& prepared) {
  TVXRunState& run = report.Run();
  TVXPage& p = report.Page();
  prepared.SavedUnit = report.Units();
  prepared.UnitSwitched = true;
  report.SetUnits(TVXUnit::Native);
  if (!composite) {
    report.ConfigurePrinterObject();
    // A threaded preview's object has its title before the worker begins, while the
    // preview window reads it: written only when it differs.
    if (printer.Title() != report.ReportTitle()) printer.SetTitle(report.ReportTitle());
    printer.UseCompression(report.Options().Contains(TLumbrelOption::Compression));
    printer.StartDocument();
    run.CursorY = -1;
    run.PageCounter = 0;
    // The first band's room check then starts page 1.
    run.Column = p.Columns();
  } else {
    p.SetPaperSize(printer.CurrentPaperSize());
    p.SetOrientation(printer.CurrentOrientation());
    if (run.PageCounter == 0) {
      // First of the composite run: as in a single run, the first band's room check
      // starts page 1 (in column 1, whatever the columns).
      run.Column = p.Columns();
    } else {
      // Going on below the report before, on its page: further columns of this page
      // begin where this report begins, not over what was printed above.
      run.Column = 1;
      run.ColumnTop = run.CursorY;
      run.ContinuedPage = true;
    }
  }
  // Everything from here on measures the sheet the pages are recorded on.
  prepared.PageWidth = p.Native(TVXPage::kWidth);
  prepared.PageLength = p.Native(TVXPage::kLength);
  prepared.SheetTaken = report.TakeSheet(printer);
  if (run.ExportActive && run.ActiveFilter && !run.ActiveFilter->Started)
    run.ActiveFilter->Start(Round(p.Native(TVXPage::kWidth)), Round(p.Native(TVXPage::kLength)), report.Font());
  report.MeasurePageFooters();
  report.AttachChildren();
  run.CursorX = Round(p.Native(TVXPage::kLeftMargin));
  report.MainController().LinkDependents();
  prepared.GlobalCompiled = true;
  GlobalEvEnvironment()->CompileAll();
  report.Functions().AssignDataSets(run.RunDataSets.get());
  prepared.FunctionsCompiled = true;
  report.Functions().CompileAll();
  run.PageNumberConst = report.Functions().FindConstantElement("PAGENUMBER");
  run.ColumnNumberConst = report.Functions().FindConstantElement("COLUMNNUMBER");
  run.ReportTitleConst = report.Functions().FindConstantElement("REPORTTITLE");
  TVXEvEnvironment::StoreStringConstant(run.ReportTitleConst, report.ReportTitle());
  prepared.ControllerPrepared = true;
  report.MainController().PrepareRun();
  prepared.PrintablesPrepared = true;
  PreparePrintables(report);

  report.RunMainController();

  const bool cancelled = run.CancelRequested.load() || printer.CancelRequested();
  if (!composite) {
    run.CursorX = Round(p.Native(TVXPage::kLeftMargin));
    run.OnLastPage = true;
    if (!cancelled) report.FinishPage();
    // Also after a cancel.
    if (run.ExportActive && run.ActiveFilter) run.ActiveFilter->Finish();
  } else if (report.Tag() == 999 && !cancelled) {
    // The last report of a composite run ends the last page.
    run.OnLastPage = true;
    report.FinishPage();
  }
}

}  // namespace

bool TCustomLumbrel::ClaimRun() {
  if (!Run().Idle.exchange(false)) return false;
  // A run starts uncancelled at its claim, not when its generation begins: a cancel asked
  // for between the two (a worker not begun yet) stops it.
  Run().CancelRequested.store(false);
  return true;
}

void TCustomLumbrel::ReleaseClaim() { Run().Idle.store(true); }

void TCustomLumbrel::Generate(bool composite) {
  if (!ClaimRun()) return;
  RunClaimedGeneration(composite, false);
}

void TCustomLumbrel::GenerateClaimed(bool composite) { RunClaimedGeneration(composite, false); }

void TCustomLumbrel::GenerateForWorker() { RunClaimedGeneration(false, true); }

void TCustomLumbrel::RunClaimedGeneration(bool composite, bool keepClaim) {
  TVXRunState& run = Run();
  const bool visible = Visible();
  // A worker keeps the claim: the step that joins it gives it back, so no run can begin
  // before the worker is gone. (SetVisible changes nothing, and reaches no widget, unless
  // the run changed the visibility.)
  auto becomeIdle = [&] {
    SetVisible(visible);
    if (!keepClaim) run.Idle.store(true);
  };
  try {
    ClearMarginsWithoutRoom(*page_, page_->Native(TVXPage::kWidth), page_->Native(TVXPage::kLength));
    run.OnLastPage = false;
    run.SkipNextPageBreak = false;
    run.ColumnBreakPending = false;
    run.StartingPageOrColumn = false;
    run.FreshColumn = false;
    run.ColumnsBottom = -1;
    run.ContinuedPage = false;
    run.RunDataSets = std::make_unique<TVXDataSetList>();
    TRunPreparations prepared;
    TVXPrinter* printer = PrinterObject();
    // Either cancel flag: the report's, or its printer object's (a preview that closes
    // cancels the printer object's run).
    auto cancelled = [&] { return run.CancelRequested.load() || (printer && printer->CancelRequested()); };
    // The document ends whatever way the walk is left: abandoned when cancelled; else a
    // single report finishes it (an export run abandons its throw-away one) and a
    // composite report's part leaves it open for the next report. A job for the printer
    // that failed is abandoned too: nothing of it is submitted, and it is not finished.
    auto endDocument = [&](bool failed) {
      if (!printer) return;
      const bool failedJob = failed && printer->Destination() == TVXDestination::Printer;
      if (cancelled() || (failedJob && !composite))
        printer->AbandonDocument();
      else if (!composite && run.DrawOutput)
        printer->FinishDocument();
      else if (!composite)
        printer->AbandonDocument();
    };
    try {
      CollectFormDataSets();
      bool printReport = true;
      if (BeforePrint && !IsDesigning()) BeforePrint(this, printReport);
      if (printReport) {
        if (!printer) throw EInvalidOperation("The report has no printer object to generate into");
        try {
          PrepareAndWalk(*this, *printer, composite, prepared);
        } catch (...) {
          // The run's own exception goes on; what fails while unwinding is dropped.
          try {
            endDocument(true);
          } catch (...) {
          }
          throw;
        }
        std::exception_ptr releaseFailure;
        try {
          prepared.Release(*this);
        } catch (...) {
          releaseFailure = std::current_exception();
        }
        endDocument(releaseFailure != nullptr);
        if (releaseFailure) std::rethrow_exception(releaseFailure);
      }
    } catch (...) {
      Functions().AssignDataSets(nullptr);
      run.RunDataSets.reset();
      try {
        prepared.Release(*this);
      } catch (...) {
      }
      throw;
    }
    run.RunDataSets.reset();
  } catch (...) {
    becomeIdle();
    throw;
  }
  becomeIdle();
}

void TCustomLumbrel::ConfigurePrinterObject() {
  TVXPrinter* printer = PrinterObject();
  if (!printer) return;
  const TVXPage& p = *page_;
  printer->ChoosePrinter(printerSettings_.PrinterIndex);
  printer->ChoosePaperSize(p.PaperSize());
  if (printer->CurrentPaperSize() == TVXPaperSize::Custom) {
    // The printer object's paper is given upright and its orientation turns it, as a named
    // paper's is; a Custom page holds its Width and Length as they lie, so a landscape
    // page's Width runs along the paper's length.
    const bool landscape = p.Orientation() == TPrinterOrientation::poLandscape;
    printer->ChoosePaperWidth(Round(p.Native(landscape ? TVXPage::kLength : TVXPage::kWidth)));
    printer->ChoosePaperLength(Round(p.Native(landscape ? TVXPage::kWidth : TVXPage::kLength)));
  }
  printer->ChooseOrientation(p.Orientation());
  printer->ChooseCopies(printerSettings_.Copies);
  printer->ChooseBin(printerSettings_.OutputBin);
  printer->SetFirstPage(printerSettings_.FirstPage);
  printer->SetLastPage(printerSettings_.LastPage);
}

void TCustomLumbrel::MeasurePageFooters() {
  TVXRunState& run = Run();
  run.FooterReserve = 0;
  for (TControl* c : ControlList()) {
    auto* footer = dynamic_cast<TVXCustomBand*>(c);
    if (!footer || footer->BandType() != TVXBandType::rbPageFooter || !footer->Enabled()) continue;
    run.FooterReserve += footer->Size().NativeHeight();
    // The child chain, enabled or not; the chains hold no cycle, the bound only keeps a
    // mistake from hanging.
    std::size_t steps = 0;
    for (TVXCustomBand* child = FirstChildBand(footer); child && steps < bandOrder_.size();
         child = FirstChildBand(child), ++steps)
      run.FooterReserve += child->Size().NativeHeight();
  }
  measuredFooterReserve_ = run.FooterReserve;
}

void TCustomLumbrel::CollectFormDataSets() {
  TVXDataSetList* list = Run().RunDataSets.get();
  if (!list) return;
  for (TWinControl* p = Parent(); p; p = p->Parent())
    if (auto* form = dynamic_cast<TCustomForm*>(p)) {
      CollectOwnedDataSets(*form, *list);
      return;
    }
}

bool TCustomLumbrel::TakeSheet(const TVXPrinter& printer) {
  TVXPage& p = *page_;
  const int width = printer.OrientedPaperWidth(), length = printer.OrientedPaperLength();
  // A driver that tells no size leaves nothing to lay out on: the page stays.
  if (width <= 0 || length <= 0) return false;
  if (width == Round(p.Native(TVXPage::kWidth)) && length == Round(p.Native(TVXPage::kLength))) return false;
  // While the page still holds its own size, so the report control is never sized to the
  // sheet.
  ClearMarginsWithoutRoom(p, width, length);
  p.StoreSheet(width, length);
  layoutOnSheet_ = true;
  LayoutBands();
  return true;
}

void TCustomLumbrel::PutPageBack(long double width, long double length) {
  page_->StoreSheet(width, length);
  layoutOnSheet_ = false;
  LayoutBands();
}
