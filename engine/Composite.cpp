// The composite report: its run over the listed reports, its direct print, its message
// window and its printer settings.
#include "engine/Composite.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "platform/rtl/Rounding.h"

namespace {

int Round(long double v) { return static_cast<int>(RoundHalfEven(v)); }

// Holds the claims of the listed reports for the length of a run, so that nothing else
// starts one of them meanwhile; gives back at the end whatever it still holds (the reports
// a cancel or an exception kept from running).
class TReportClaims {
 public:
  // Every distinct report is claimed, or none: a busy one raises, before anything of the
  // run has begun.
  explicit TReportClaims(const std::vector<TLumbrel*>& reports) {
    try {
      for (TLumbrel* report : reports) Hold(*report);
    } catch (...) {
      ReleaseAll();
      throw;
    }
  }
  ~TReportClaims() { ReleaseAll(); }
  TReportClaims(const TReportClaims&) = delete;
  TReportClaims& operator=(const TReportClaims&) = delete;

  // Claims the report unless it is held already (a report listed twice is claimed again
  // for its second run).
  void Hold(TLumbrel& report) {
    if (held_.count(&report)) return;
    if (!report.ClaimRun()) throw EInvalidOperation("Report " + report.Name() + " is generating already");
    held_.insert(&report);
  }
  // The claim goes to the report's generation, which makes the report idle at its end.
  void HandOver(TLumbrel& report) { held_.erase(&report); }

 private:
  void ReleaseAll() {
    for (TLumbrel* report : held_) report->ReleaseClaim();
    held_.clear();
  }
  std::unordered_set<TLumbrel*> held_;
};

// A report's own printer object and Tag while it runs as part of the composite; both come
// back whatever way its generation ends.
class TPartOfComposite {
 public:
  TPartOfComposite(TLumbrel& report, TVXPrinter* printer, bool last)
      : report_(report), printer_(report.PrinterObject()), tag_(report.Tag()) {
    report.SetPrinterObject(printer);
    // The last report alone finishes the last page.
    if (last) report.SetTag(999);
  }
  ~TPartOfComposite() {
    report_.SetTag(tag_);
    report_.SetPrinterObject(printer_);
  }
  TPartOfComposite(const TPartOfComposite&) = delete;
  TPartOfComposite& operator=(const TPartOfComposite&) = delete;

 private:
  TLumbrel& report_;
  TVXPrinter* printer_;
  std::int64_t tag_;
};

// Sets a flag for the life of the guard.
class TFlagOn {
 public:
  explicit TFlagOn(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagOn() { flag_ = false; }
  TFlagOn(const TFlagOn&) = delete;
  TFlagOn& operator=(const TFlagOn&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// ---- printer settings and the message window

const TClassInfo& TVXCompositePrinterSettings::StaticClass() {
  using S = TVXCompositePrinterSettings;
  static const TClassInfo info(
      "TVXCompositePrinterSettings", &TLumbrelPrinterSettings::StaticClass(), nullptr,
      {props::Enum<S, TPrinterOrientation>("Orientation", PrinterOrientationNames, &S::Orientation, &S::Orientation,
                                           TPrinterOrientation::poPortrait),
       props::Enum<S, TVXPaperSize>("PaperSize", PaperSizeNames, &S::PaperSize, &S::PaperSize, TVXPaperSize::Letter)});
  return info;
}

const TClassInfo& TVXCompositeWinControl::StaticClass() {
  static const TClassInfo info("TVXCompositeWinControl", &TWinControl::StaticClass(), nullptr, {});
  return info;
}

TVXCompositeWinControl::TVXCompositeWinControl(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

TVXCompositeWinControl::~TVXCompositeWinControl() {
  if (ForwardTarget) ForwardTarget->compositeWindow_ = nullptr;
}

void TVXCompositeWinControl::WndProc(TMessage& message) {
  if (!ForwardTarget) return;
  if (message.Msg == WM_VXPRINTREQUEST)
    ForwardTarget->HandlePrintRequest();
  else if (message.Msg == WM_VXPREVIEWCLOSED)
    ForwardTarget->HandlePreviewClosed();
}

// ---- the composite

const TClassInfo& TVXCompositeReport::StaticClass() {
  using C = TVXCompositeReport;
  static const TClassInfo info(
      "TVXCompositeReport", &TComponent::StaticClass(), ComponentFactory<TVXCompositeReport>(),
      {props::Event<C>("OnAddReports", &C::OnAddReports), props::Event<C>("OnFinished", &C::OnFinished),
       props::Set<C, TLumbrelOption>("Options", LumbrelOptionNames, &C::Options, &C::SetOptions, TLumbrelOptions{}),
       props::Object<C>("PrinterSettings", [](C& c) { return &c.PrinterSettings(); }),
       props::String<C>("ReportTitle", &C::ReportTitle, &C::SetReportTitle)});
  return info;
}

TVXCompositeReport::TVXCompositeReport(TComponent* owner) : TComponent(owner) {
  compositeWindow_ = new TVXCompositeWinControl(nullptr);
  compositeWindow_->ForwardTarget = this;
}

TVXCompositeReport::~TVXCompositeReport() {
  // The window clears compositeWindow_ as it goes.
  delete compositeWindow_;
}

void TVXCompositeReport::PlaceWindow() {
  if (!compositeWindow_) return;
  if (auto* parent = dynamic_cast<TWinControl*>(Owner())) compositeWindow_->SetParent(parent);
}

void TVXCompositeReport::ConfigurePrinterObject() {
  TVXPrinter* p = printer_.get();
  if (!p) return;
  const TVXCompositePrinterSettings& s = printerSettings_;
  p->ChoosePrinter(s.PrinterIndex);
  p->ChoosePaperSize(s.PaperSize);
  p->ChooseOrientation(s.Orientation);
  p->ChooseCopies(s.Copies);
  p->ChooseBin(s.OutputBin);
  p->SetFirstPage(s.FirstPage);
  p->SetLastPage(s.LastPage);
  p->SetTitle(reportTitle_);
}

void TVXCompositeReport::GenerateAll() {
  if (!printer_) return;
  reportList_.clear();
  PlaceWindow();
  printer_->ChoosePrinter(printerSettings_.PrinterIndex);
  if (OnAddReports) OnAddReports(this);
  if (!reportList_.empty() && printer_) RunReports();
  if (OnFinished) OnFinished(this);
}

void TVXCompositeReport::RunReports() {
  // Each report a list may name: a copy, so that a handler changing the list changes
  // nothing of this run.
  const std::vector<TLumbrel*> reports = reportList_;
  TReportClaims claims(reports);
  TVXPrinter* printer = printer_.get();
  ConfigurePrinterObject();
  printer->StartDocument();

  TFlagOn generating(generating_);
  bool cancelled = false;
  try {
    TLumbrel& first = *reports.front();
    first.SetUnits(TVXUnit::Native);
    // Below the bottom of the page: the first band's room check starts page 1.
    int y = Round(first.Page().Native(TVXPage::kLength));
    int pages = 0;
    int column = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      TLumbrel& report = *reports[i];
      currentReport_ = &report;
      claims.Hold(report);
      {
        TPartOfComposite part(report, printer, i + 1 == reports.size());
        TVXRunState& run = report.Run();
        run.CursorY = y;
        run.PageCounter = pages;
        run.Column = column;
        claims.HandOver(report);
        report.GenerateClaimed(true);
      }
      const TVXRunState& run = report.Run();
      if (run.CancelRequested.load() || printer->CancelRequested()) {
        cancelled = true;
        break;
      }
      if (OnFinished) OnFinished(&report);
      // Below every column of the page, whichever the report ended in.
      y = std::max(run.CursorY, run.ColumnsBottom);
      pages = run.PageCounter;
      column = run.Column;
    }
  } catch (...) {
    try {
      printer->AbandonDocument();
    } catch (...) {
    }
    throw;
  }
  if (cancelled)
    printer_.reset();
  else
    printer->FinishDocument();
}

void TVXCompositeReport::PrintDirect() {
  // The previous printer object comes back whatever way the print ends; the print's own
  // goes with it, unless a cancel freed it already.
  class TRestore {
   public:
    explicit TRestore(std::unique_ptr<TVXPrinter>& slot) : slot_(slot), saved_(std::move(slot)) {}
    ~TRestore() {
      slot_.reset();
      slot_ = std::move(saved_);
    }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

   private:
    std::unique_ptr<TVXPrinter>& slot_;
    std::unique_ptr<TVXPrinter> saved_;
  };
  TRestore restore(printer_);
  printer_ = std::make_unique<TVXPrinter>();
  printer_->ChooseDestination(TVXDestination::Printer);
  GenerateAll();
}

void TVXCompositeReport::HandlePrintRequest() {
  // A print asked for from the preview while the reports run would start them again
  // inside their own run.
  if (generating_) return;
  PrintDirect();
}

void TVXCompositeReport::HandlePreviewClosed() {
  if (generating_) {
    if (currentReport_) currentReport_->CancelRun();
    return;
  }
  printer_.reset();
}

