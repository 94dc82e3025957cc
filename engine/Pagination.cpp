// The report's page and column operations: what bands and controllers call while a
// generation lays the report out (bottom alignment, the room left, the next column or
// page, the end and decoration of a page, forced breaks, the record count).
//
// The page places everything (the room left, bottom alignment, the page footers, the
// frame, the column step). A run gives it the width and length of the sheet its printer
// object records when they differ (TakeSheet, Generation.cpp), so a paper or orientation
// the queue refused, a landscape Custom page and a run with no printer all measure the
// sheet they are drawn on.
#include <algorithm>

#include "engine/Printables.h"
#include "engine/Report.h"
#include "output/ExportFilter.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Rounding.h"

namespace {

int Round(long double v) { return static_cast<int>(RoundHalfEven(v)); }

// Sets a run flag for the life of the guard and puts the value it found back.
class TFlagScope {
 public:
  TFlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~TFlagScope() { flag_ = saved_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

void TCustomLumbrel::OutputBand(TVXCustomBand* band) {
  if (!band) return;
  TVXRunState& run = Run();
  if (band->AlignToBottom()) {
    if (band->BandType() == TVXBandType::rbSummary && !Options().Contains(TLumbrelOption::LastPageFooter))
      run.FooterReserve = 0;
    const int y = Round(page_->Native(TVXPage::kLength) - page_->Native(TVXPage::kBottomMargin) -
                        band->Size().NativeHeight() - run.FooterReserve);
    if (y > run.CursorY) run.CursorY = y;
  }
  band->PrintOut();
}

void TCustomLumbrel::OutputStartingBand(TVXCustomBand* band) {
  TFlagScope starting(Run().StartingPageOrColumn, true);
  OutputBand(band);
}

int TCustomLumbrel::SpaceLeft() {
  const TVXRunState& run = Run();
  if (run.Idle.load() || run.CursorY == -1) return 0;
  if (run.ExportActive && run.ActiveFilter && run.ActiveFilter->GetSinglePage()) {
    // A single-page filter never runs out of room.
    const TVXPrinter* printer = PrinterObject();
    return printer ? printer->CurrentPaperLength() : Round(page_->Native(TVXPage::kLength));
  }
  return Round(page_->Native(TVXPage::kLength) - page_->Native(TVXPage::kBottomMargin) - run.FooterReserve -
               run.CursorY);
}

void TCustomLumbrel::NextColumn() {
  TVXRunState& run = Run();
  const TVXPage& p = *page_;
  // Before the first page there is no page to put a column on: the run starts page 1.
  if (run.Column >= p.Columns() || run.PageCounter == 0) {
    run.Column = 1;
    run.CursorX = Round(p.Native(TVXPage::kLeftMargin));
    StartPage();
  } else {
    run.CursorX += ColumnWidth() + Round(p.Native(TVXPage::kColumnSpace));
    run.ColumnsBottom = std::max(run.ColumnsBottom, run.CursorY);
    run.CursorY = run.ColumnTop;
    ++run.Column;
  }
  TVXEvEnvironment::StoreIntegerConstant(run.ColumnNumberConst, run.Column);
  // A column of a continued page has no more room than the one before it.
  run.FreshColumn = !run.ContinuedPage;
  // The first column header of a run is the main controller's.
  if (run.Column != 1 || run.PageCounter != 1) {
    OutputStartingBand(BandAt(3));
    TFlagScope starting(run.StartingPageOrColumn, true);
    MainController().ReprintGroupHeaders();
  }
}

int TCustomLumbrel::ColumnWidth() const {
  if (const TVXCustomBand* detail = BandAt(4)) return Round(detail->Size().NativeWidth());
  const TVXPage& p = *page_;
  return (Round(p.Native(TVXPage::kWidth) - (p.Native(TVXPage::kLeftMargin) + p.Native(TVXPage::kRightMargin))) -
          Round(p.Native(TVXPage::kColumnSpace)) * (p.Columns() - 1)) /
         p.Columns();
}

int TCustomLumbrel::ColumnsRight() {
  const TVXPage& p = *page_;
  const int last = Round(p.Native(TVXPage::kLeftMargin)) +
                   (p.Columns() - 1) * (ColumnWidth() + Round(p.Native(TVXPage::kColumnSpace))) + ColumnWidth();
  return std::max(last, Round(p.Native(TVXPage::kWidth) - p.Native(TVXPage::kRightMargin)));
}

void TCustomLumbrel::StartPage() {
  TVXRunState& run = Run();
  FinishPage();
  if (run.ExportActive && run.ActiveFilter) run.ActiveFilter->NewPage();
  ++run.PageCounter;
  TVXEvEnvironment::StoreIntegerConstant(run.PageNumberConst, run.PageCounter);
  // An export run starts one page on its throw-away printer object and draws nothing on it.
  if (run.DrawOutput || run.PageCounter == 1)
    if (TVXPrinter* printer = PrinterObject()) printer->NextPage();
  run.CursorY = Round(page_->Native(TVXPage::kTopMargin));
  run.ColumnsBottom = -1;
  run.ContinuedPage = false;
  // A bottom-aligned summary gave up the footers' room only for the page it stood on.
  run.FooterReserve = measuredFooterReserve_;
  run.FreshColumn = true;
  if (OnStartPage && !IsDesigning()) OnStartPage(this);
  if (run.PageCounter > 1 || Options().Contains(TLumbrelOption::FirstPageHeader)) OutputStartingBand(BandAt(2));
  run.ColumnTop = run.CursorY;
  // Further columns of page 1 start below the title.
  if (run.PageCounter == 1)
    if (const TVXCustomBand* title = BandAt(1)) run.ColumnTop += Round(title->Size().NativeHeight());
}

void TCustomLumbrel::FinishPage() {
  TVXRunState& run = Run();
  if (run.PageCounter > 0) {
    // Footers stand above the room measured for them, also when a bottom-aligned summary
    // gave that room up on this page.
    run.CursorY = Round(page_->Native(TVXPage::kLength) - page_->Native(TVXPage::kBottomMargin) -
                        measuredFooterReserve_);
    run.CursorX = Round(page_->Native(TVXPage::kLeftMargin));
    if (!run.OnLastPage || Options().Contains(TLumbrelOption::LastPageFooter)) OutputBand(BandAt(6));
    DecoratePage();
    if (OnEndPage && !IsDesigning()) OnEndPage(this);
  }
  if (run.ExportActive && run.ActiveFilter) run.ActiveFilter->EndPage();
}

void TCustomLumbrel::DecoratePage() {
  // Printed on every page and pass, without an enabled test. By index: a printable's
  // handler may change the report's children.
  for (std::size_t i = 0; i < ControlList().size(); ++i)
    if (auto* printable = dynamic_cast<TVXPrintable*>(ControlList()[i])) printable->PrintAt(0, 0);
  if (!Run().DrawOutput) return;
  TVXPrinter* printer = PrinterObject();
  if (!printer || !printer->PageCanvas()) return;
  const TVXPage& p = *page_;
  Frame().DrawSides(*printer->PageCanvas(),
                    Rect(printer->DeviceX(p.Native(TVXPage::kLeftMargin)), printer->DeviceY(p.Native(TVXPage::kTopMargin)),
                         printer->DeviceX(p.Native(TVXPage::kWidth) - p.Native(TVXPage::kRightMargin)),
                         printer->DeviceY(p.Native(TVXPage::kLength) - p.Native(TVXPage::kBottomMargin))),
                    printer->HorizontalFactor(), printer->VerticalFactor());
}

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
