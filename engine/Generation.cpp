// The report's run operations: what bands and controllers call while a generation lays the
// report out (bottom alignment, the room left, forced breaks, the record count).
#include "engine/Report.h"
#include "engine/Printables.h"
#include "output/ExportFilter.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Rounding.h"

namespace {
int Round(long double v) { return static_cast<int>(RoundHalfEven(v)); }
}  // namespace

void TCustomLumbrel::OutputBand(TVXCustomBand* band) {
  if (!band) return;
  TVXRunState& run = Run();
  if (band->AlignToBottom()) {
    if (band->BandType() == TVXBandType::rbSummary && !Options().Contains(TLumbrelOption::LastPageFooter))
      run.FooterReserve = 0;
    const TVXPrinter* printer = PrinterObject();
    long double paper = page_->Native(TVXPage::kLength);
    if (printer)
      paper = page_->Orientation() == TPrinterOrientation::poPortrait ? printer->CurrentPaperLength()
                                                                      : printer->CurrentPaperWidth();
    const int y = Round(paper - page_->Native(TVXPage::kBottomMargin) - band->Size().NativeHeight() - run.FooterReserve);
    if (y > run.CursorY) run.CursorY = y;
  }
  band->PrintOut();
}

int TCustomLumbrel::SpaceLeft() {
  const TVXRunState& run = Run();
  if (run.Idle.load() || run.CursorY == -1) return 0;
  const TVXPrinter* printer = PrinterObject();
  if (run.ExportActive && run.ActiveFilter && run.ActiveFilter->GetSinglePage())
    return printer ? printer->CurrentPaperLength() : Round(page_->Native(TVXPage::kLength));
  long double paper = page_->Native(TVXPage::kLength);
  if (printer)
    paper = page_->Orientation() == TPrinterOrientation::poLandscape && page_->PaperSize() != TVXPaperSize::Custom
                ? printer->CurrentPaperWidth()
                : printer->CurrentPaperLength();
  return Round(paper - page_->Native(TVXPage::kBottomMargin) - run.FooterReserve - run.CursorY);
}

// Starting columns and pages is the generation's own work, which a generating report
// class provides; the base has no page to start.
void TCustomLumbrel::NextColumn() {}
void TCustomLumbrel::StartPage() {}

void TCustomLumbrel::RequestPageBreak() {
  TVXRunState& run = Run();
  if (run.Idle.load()) return;
  if (run.SkipNextPageBreak) {
    run.SkipNextPageBreak = false;
    return;
  }
  // Through the remaining columns to column 1 of a new page; never more steps than the
  // page has columns, whatever NextColumn does.
  for (int step = 0; step <= page_->Columns(); ++step) {
    NextColumn();
    if (run.Column == 1) break;
  }
}

void TCustomLumbrel::RequestColumnBreak() {
  TVXRunState& run = Run();
  if (run.Idle.load()) return;
  if (run.ColumnBreakPending || run.Column > 1)
    NextColumn();
  else
    run.ColumnBreakPending = true;
}

void TCustomLumbrel::AttachChildren() {
  for (TControl* c : ControlList()) {
    if (auto* band = dynamic_cast<TVXCustomBand*>(c))
      band->AttachReport(this);
    else if (auto* printable = dynamic_cast<TVXPrintable*>(c))
      printable->AttachReport(this);
  }
}

int TCustomLumbrel::ProgressRecordCount() {
  TDataSet* dataSet = ReportDataSet();
  if (!dataSet || !dataSet->Active()) return 1;
  try {
    return dataSet->RecordCount();
  } catch (const std::exception&) {
    return 1;
  }
}

int TCustomLumbrel::CurrentDetailNumber() {
  auto* c = dynamic_cast<TVXController*>(mainController_.get());
  return c ? c->DetailNo() : 0;
}

void TCustomLumbrel::AddAggregateClient(TVXPrintable* printable) { mainController_->AddAggregateClient(printable); }
