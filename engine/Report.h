#pragma once
// The report component: a panel (no widget) that holds a report's page setup, printer
// settings, options, named expressions (Functions), data set and events, and whose child
// controls are the report's bands and the printables placed directly on the page. It
// keeps the bands in printing order, creates and names new bands, switches all lengths
// between units, applies the design view's zoom, measures text for its printables and
// carries the run state that a generation sets up (TVXReportServices, engine/RunState.h:
// the face the report's parts see).
//
// Use TLumbrel, which publishes all of this and walks its DataSet with a TVXController;
// TCustomLumbrel is the base for report classes of their own. Everything here belongs to
// the user-interface thread except what RunState.h gives to the generation's thread.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Bands.h"
#include "engine/Controllers.h"
#include "engine/Panels.h"
#include "engine/RunState.h"
#include "engine/SizesAndPage.h"
#include "expr/VXExpr.h"
#include "output/Printer.h"
#include "output/PrinterSettings.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Forms.h"

class TCustomLumbrel;
class TMetafile;

// Whether the locale in force when the program started is Japanese (LC_ALL, LC_CTYPE,
// LANG): a new report then keeps the panel's font instead of Arial 10. Read at the report
// engine's start-up and settable.
bool StartupLocaleIsJapanese();
void SetStartupLocaleIsJapanese(bool japanese);
bool ReadLocaleIsJapanese();

// Stem followed by the smallest whole number from 1 for which the owner has no component
// of that name (names compared without regard to case).
std::string NextFreeComponentName(const TComponent& owner, const std::string& stem);

using TVXReportBeforePrintEvent = TEvent<void(TCustomLumbrel* Sender, bool& PrintReport)>;
using TVXNotifyEvent = TEvent<void(TCustomLumbrel* Sender)>;
using TVXAfterPrintEvent = TEvent<void(TObject* Sender)>;
using TVXAfterPreviewEvent = TEvent<void(TObject* Sender)>;

// The presence flags of the standard bands. Index 1 title, 2 page header, 3 column header,
// 4 detail, 6 page footer, 7 summary; 5 names no band.
class TLumbrelBands : public TPersistent {
 public:
  explicit TLumbrelBands(TCustomLumbrel* report) : report_(report) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // The first band of the type in the band order; none without a report.
  TVXCustomBand* FindBandOfType(TVXBandType type) const;
  TVXCustomBand* BandAt(int index) const;
  bool Has(int index) const { return BandAt(index) != nullptr; }
  // Wanted makes a band of the type when there is none; not wanted frees the first one.
  void EnsureBand(TVXBandType type, bool wanted);
  void Set(int index, bool wanted);

 private:
  TCustomLumbrel* report_;
};

class TCustomLumbrel : public TVXBasePanel,
                       public TVXReportServices,
                       public TVXPrinterMaster,
                       public TFormCloseGuard {
 public:
  explicit TCustomLumbrel(TComponent* owner);
  ~TCustomLumbrel() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // ---- properties
  TVXPage& Page() override { return *page_; }
  const TVXPage& Page() const { return *page_; }
  const TFont& ReportFont() const override { return Font(); }
  using TControl::Font;
  const std::string& ReportTitle() const override { return reportTitle_; }
  void SetReportTitle(const std::string& v) { reportTitle_ = v; }
  TLumbrelOptions Options() const override { return options_; }
  void SetOptions(TLumbrelOptions v) { options_ = v; }
  TVXEvEnvironment& Functions() override { return functions_; }
  TStringList& Description() { return description_; }
  void SetDescription(const TStringList& lines) { description_.Assign(lines); }
  TLumbrelPrinterSettings& PrinterSettings() { return printerSettings_; }
  TLumbrelBands& Bands() { return bands_; }
  bool ShowProgress() const { return showProgress_; }
  void SetShowProgress(bool v) { showProgress_ = v; }
  bool SnapToGrid() const { return snapToGrid_; }
  void SetSnapToGrid(bool v) { snapToGrid_ = v; }
  bool PrintIfEmpty() const { return mainController_->PrintIfEmpty(); }
  virtual void SetPrintIfEmpty(bool v) { mainController_->SetPrintIfEmpty(v); }
  TDataSet* ReportDataSet() const override { return nullptr; }
  const std::vector<TVXCustomBand*>& BandOrder() const override { return bandOrder_; }
  TVXCustomBand* BandAt(int index) const override;
  TVXCustomBand* FirstChildBand(const TVXCustomBand* band) const override;
  TVXCustomController& MainController() { return *mainController_; }
  // Frees the main controller and takes the given one.
  void ReplaceController(std::unique_ptr<TVXCustomController> controller);

  TVXReportBeforePrintEvent BeforePrint;
  TVXAfterPrintEvent AfterPrint;
  TVXAfterPreviewEvent AfterPreview;
  TVXNotifyEvent OnStartPage;
  TVXNotifyEvent OnEndPage;
  TVXOnNeedDataEvent OnNeedData;
  TNotifyEvent OnPreview;

  // The page's unit; setting it sets the unit of the page and of every band and printable
  // size.
  TVXUnit Units() const override { return page_->CurrentUnits(); }
  void SetUnits(TVXUnit unit) override;
  int Zoom() const override { return TVXBasePanel::Zoom(); }
  void SetZoom(int percent) override { ApplyZoom(percent); }
  // 1 to 300 only; then the printables and bands, the page (which re-sizes the report)
  // and the layout follow.
  void ApplyZoom(int percent) override;
  void DrawRuler(TCanvas& canvas, TVXUnit unit) override;

  // ---- services of the report to its parts (RunState.h); the run operations are the
  // generation's (Generation.cpp)
  TControl& ReportControl() override { return *this; }
  void OutputBand(TVXCustomBand* band) override;
  int SpaceLeft() override;
  void NextColumn() override;
  int ColumnsRight() override;
  void StartPage() override;
  void RequestPageBreak() override;
  void RequestColumnBreak() override;
  void AttachChildren() override;
  int ProgressRecordCount() override;
  int CurrentDetailNumber() override;
  void AddAggregateClient(TVXPrintable* printable) override;
  int MeasureTextWidth(const TFont& font, std::string_view text) override;
  int MeasureTextHeight(const TFont& font, std::string_view text) override;
  void RegisterBand(TVXCustomBand* band) override;
  void UnregisterBand(TVXCustomBand* band) override;
  void RebuildBandOrder() override;
  void LayoutBands() override;
  void AppendBandChain(TVXCustomBand* band) override;
  TVXBand* AddBandOfType(TVXBandType type) override;
  void MarkModified() override;
  bool Modified() const { return modified_; }

  // Binds the main controller to the report's title, detail and summary bands; the base
  // does nothing.
  virtual void BindControllerBands() {}
  // The data walk of a run.
  virtual void RunMainController();

  // ---- the generation (Generation.cpp), on the thread that runs it
  // One generation onto the pages of PrinterObject: prepares the run, lets the main
  // controller walk the data and ends the document; whatever way it ends, everything it
  // prepared is released, the report is idle again and an exception goes on to the caller.
  // Composite: a composite report has started the document on PrinterObject and set
  // CursorY, PageCounter and Column for this report. While the report is busy it returns at
  // once and changes nothing: the report is claimed by one atomic exchange of Idle, so two
  // threads can never both run it.
  virtual void Generate(bool composite);
  // For a caller that claimed the report itself (ClaimRun, on its own thread) before the
  // thread that generates begins: the same generation without the claim.
  void GenerateClaimed(bool composite);
  // Idle becomes busy and CancelRequested false; false when the report was busy already.
  bool ClaimRun();
  // Gives back a claim whose generation never began.
  void ReleaseClaim();
  // The printer object takes the printer, paper, orientation, copies, bin and page range.
  void ConfigurePrinterObject();
  // When the sheet the printer object records is not the page (a queue refused the paper
  // or the orientation), the run lays out on the sheet: the page holds the sheet's width
  // and length, and the bands are laid out on them while the report control keeps its
  // size. PutPageBack gives the page the width and length it had and lays out again.
  bool TakeSheet(const TVXPrinter& printer);
  void PutPageBack(long double width, long double length);
  // FooterReserve := the heights of the enabled page footers with their child chains.
  void MeasurePageFooters();
  // The data sets owned by the report's form (and, searched the same way, by the windowed
  // controls it owns) join RunDataSets.
  void CollectFormDataSets();
  // Ends the current page (when there is one): page footer, decoration, OnEndPage; tells an
  // attached filter the page has ended (also before page 1).
  void FinishPage();
  // The printables placed directly on the report, and the report's frame.
  void DecoratePage();

  // ---- the runs (Runs.cpp), on the user-interface thread unless said otherwise
  // The report owns the printer objects it makes for rendering and previews; outside its
  // runs it frees each that no run, no preview and no PrinterObject needs any more (and
  // each let go by a cancel or a closed preview), at a run's end, when a preview lets one
  // go, and all of them when it goes. A direct print or an export uses a throw-away
  // printer object of its own. Every run first claims the report (Idle), so while one runs
  // every further request returns at once without effect.
  //
  // When idle: a new current printer object (the client window of the one it replaces
  // copied, unless that is a preview showing another printer object), wired to the report's
  // AfterPreview and AfterPrint; false when busy.
  bool NewPrinterObject();
  // Generates now, on this thread, into a new current printer object whose pages print
  // themselves.
  void Render();
  // StartThreadedPreview(true).
  void ShowPreview();
  // A new current printer object, a worker thread that generates into it, and at once the
  // printer object's preview (OnPreview, else the ready-made preview window). The claim
  // ends when the worker has been joined, in a step the worker posts at its end, which
  // also lets the run's printer object go after a cancel and hands an exception of the
  // run, once, to the application's handler.
  void StartThreadedPreview(bool modal);
  // Generates to the printer (nothing without printers) with a progress window; AfterPrint
  // fires when the job is finished. The form that owns the report refuses to close meanwhile.
  void PrintDirect();
  // Generates into the filter through a throw-away printer object, with a progress window.
  // The filter stays its creator's.
  void ExportWith(TVXExportFilter& filter);
  // The print dialog; refused while busy. The report's Tag says how it ended: 0 confirmed,
  // 1 cancelled (unchanged when refused).
  void RunPrintDialog(TObject* argument);
  void FireAfterPreview(TObject* printer);
  void FireAfterPrint(TObject* printer);
  // ActiveFilter := filter; ExportActive := a filter is given.
  void AttachExportFilter(TVXExportFilter* filter);
  // Any thread: asks a running generation to stop (both cancel flags).
  void CancelRun();
  // Messages 1025, 1026 and 1028 (the report is their window: MasterHandle).
  void HandlePagesAvailable(TMessage& message);
  void HandlePrintRequest(TMessage& message);
  void HandlePreviewClosed(TMessage& message);
  // Page 1 of the current printer object, fetched at its first announcement to the report.
  TMetafile* DesignPreviewPage() const;
  // The printer objects the report holds now (tests and the leak checks).
  int OwnedPrinterCount() const;
  // After every run's end, once the report is idle again (the preview button of a host
  // follows it).
  TNotifyEvent OnRunEnded;

  HWND MasterHandle() override { return Handle(); }
  // Any thread.
  bool OwnRunBusy() override { return !Run().Idle.load(); }
  // While a direct print or an export runs on this thread, the report's form stays open.
  bool AllowsFormClose() const override;
  // The report, or its owner, begins to go: a running worker is cancelled and joined. The
  // owner's destruction calls it before any owned component goes; a class derived from the
  // report calls it first in its destructor.
  void Destroying() override;

  // The worker's body (on the worker thread): the generation of a run already claimed.
  void GenerateForWorker();

  TVXReportServices* ReportOfPanel() const override { return const_cast<TCustomLumbrel*>(this); }

  // A size change from outside while the paper is Custom becomes the page's Width and
  // Length; then the bands are laid out again.
  void SetBounds(int left, int top, int width, int height) override;
  // The band order is built once loading has finished.
  void Loaded() override;
  // The child controls, and with the report as the root also what it owns without a parent.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

  // The design view: background, ruler, margin guides, the report's frame along the
  // margins and the column guides, in pixels of the current zoom. Clears the modified mark.
  void Paint(TCanvas& canvas) override;
  virtual void DrawColumnGuides(TCanvas& canvas);
  virtual void DrawMarginGuides(TCanvas& canvas);
  virtual void DrawPageFrame(TCanvas& canvas);

 protected:
  void WndProc(TMessage& message) override;

 private:
  struct TRuns;
  friend struct TRuns;
  void RunClaimedGeneration(bool composite, bool keepClaim);
  // ---- the runs (Runs.cpp)
  TVXPrinter* MakePrinterObject();
  // Destination, master, the printer-setup and export events, title and preview event of a
  // printer object for rendering or a preview.
  void WireForPages(TVXPrinter& printer);
  // ExportWith, remembering the printer object whose export event asked for it (or none).
  void ExportThrough(TVXPrinter* requestedThrough, TVXExportFilter& filter);
  // Joins the worker of the run into that printer object, gives the claim back and lets the
  // object go after a cancel; with notify also the run's end (exception, sweep, OnRunEnded).
  void EndWorkerRun(TVXPrinter* runPrinter, bool notify);
  // A direct print or an export: claimed by the caller, generated on this thread into the
  // throw-away printer object with a progress window.
  void RunInForeground(std::unique_ptr<TVXPrinter> printer, const std::function<void(TVXPrinter&)>& prepare);
  void EndOfRun();
  void PostSweep();
  void SweepPrinters();
  void ForgetPrinter(TVXPrinter* printer);
  void FreeOwnedPrinter(TVXPrinter* printer);
  bool OwnsPrinter(const TVXPrinter* printer) const;
  void StopWorker();
  void ReleaseRuns();

  // The first band of each type and the first child of each band, kept with the order.
  void RefreshBandLookups();
  // Sets StartingPageOrColumn while the bands that start a page or column print.
  void OutputStartingBand(TVXCustomBand* band);
  // The native width of a column, which with the column space makes the step from one
  // column to the next: the detail band's, else an equal share of the room between the
  // margins.
  int ColumnWidth() const;

  std::unique_ptr<TVXCustomController> mainController_;
  std::vector<TVXCustomBand*> bandOrder_;
  std::vector<TVXCustomBand*> bandOrderDraft_;
  std::unordered_set<const TVXCustomBand*> drafted_;
  std::vector<std::pair<TVXCustomBand*, TVXBandType>> typed_;
  std::array<TVXCustomBand*, kBandTypeCount> firstOfType_{};
  std::unordered_map<const TVXCustomBand*, TVXCustomBand*> firstChild_;
  TVXEvEnvironment functions_;
  TStringList description_;
  TLumbrelBands bands_;
  std::unique_ptr<TVXPage> page_;
  TLumbrelPrinterSettings printerSettings_;
  std::string reportTitle_;
  TLumbrelOptions options_{TLumbrelOption::FirstPageHeader, TLumbrelOption::LastPageFooter};
  bool showProgress_ = true;
  bool snapToGrid_ = true;
  bool modified_ = false;
  bool layingOut_ = false;
  int layoutSuspended_ = 0;
  // The bands are laid out on the page's width rather than the control's (TakeSheet).
  bool layoutOnSheet_ = false;
  // The page footers' height measured at the start of the run: footers stand above it on
  // every page, and every new page keeps it free again after a bottom-aligned summary
  // cleared FooterReserve.
  long double measuredFooterReserve_ = 0;
  std::unique_ptr<TRuns> runs_;
};

class TLumbrel : public TCustomLumbrel {
 public:
  explicit TLumbrel(TComponent* owner);
  // A running worker stops before anything of this class goes (a class derived from a
  // report whose members a run uses does the same first in its own destructor).
  ~TLumbrel() override { Destroying(); }
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // The main controller's data set (dropped when that data set goes).
  TDataSet* DataSet() const;
  void SetDataSet(TDataSet* dataSet);
  TDataSet* ReportDataSet() const override { return DataSet(); }

  void BindControllerBands() override;
  void RunMainController() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TVXController* Controller() const;
};
