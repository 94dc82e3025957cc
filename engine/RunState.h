#pragma once
// The report as its parts see it. Bands, controllers, groups, printables and size objects
// never include the report component itself: they hold a TVXReportServices (implemented by
// TCustomLumbrel) and reach the report only through the run state below and the operations
// and properties declared here.
//
// Threads. A generation runs on one thread: the user-interface thread, or the worker
// thread of a threaded preview, which touches no widget and only posts messages.
//  - Any thread: Idle, CancelRequested and PrinterObject (atomic), MeasureTextWidth and
//    MeasureTextHeight (each thread measures on a canvas of its own).
//  - The thread that runs the generation: the rest of the run state and the operations
//    marked "run" (OutputBand ... CurrentDetailNumber, AddAggregateClient); nothing else
//    writes the run state meanwhile, so it has no lock.
//  - The user-interface thread, while the report is idle: everything else (band order,
//    layout, units, zoom, naming and creating bands, MarkModified).
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BandTypes.h"
#include "engine/Units.h"
#include "expr/VXExpr.h"

class TControl;
class TDataSet;
class TFont;
class TVXBand;
class TVXCustomBand;
class TVXExportFilter;
class TVXPage;
class TVXPrintable;
class TVXPrinter;

enum class TLumbrelOption { FirstPageHeader, LastPageFooter, Compression };
using TLumbrelOptions = TSet<TLumbrelOption>;
extern const TEnumInfo LumbrelOptionNames;

// The fields one generation sets up and its parts read and write. Lengths and positions
// are native units (tenths of a millimetre).
struct TVXRunState {
  // No generation runs. Written only by the generation itself.
  std::atomic<bool> Idle{true};
  // A cancel was asked for in this run (the user-interface thread may set it).
  std::atomic<bool> CancelRequested{false};
  // The final pass: printables, backgrounds and frames draw and every page is started on
  // the printer object. False during an export run.
  bool DrawOutput = true;
  // An export filter is attached; text printables hand their lines to ActiveFilter.
  bool ExportActive = false;
  TVXExportFilter* ActiveFilter = nullptr;  // not owned
  // The main walk has ended: the page being finished is the last.
  bool OnLastPage = false;
  int PageCounter = 0;  // pages started in this run
  int Column = 1;       // the current column, from 1
  int CursorX = 0;      // left edge of the current column
  int CursorY = -1;     // top of the next band; -1 before the first page
  int ColumnTop = 0;    // where the further columns of the page start
  long double FooterReserve = 0;  // height kept above the bottom margin for page footers
  // The next forced page break is swallowed.
  bool SkipNextPageBreak = false;
  // A forced column break was asked for in column 1; from then on every request breaks.
  bool ColumnBreakPending = false;
  // Set by the generation's NextColumn and StartPage. StartingPageOrColumn: a page or a
  // column is being started (its page header, column header and reprinted group headers
  // are printing); bands printed meanwhile make no forced break. FreshColumn: the current
  // column holds only the bands printed while it was started (set when a column starts,
  // cleared by the first band printed after the start): a band that does not fit there
  // would fit no other column either and is printed where it stands.
  bool StartingPageOrColumn = false;
  bool FreshColumn = false;
  // The lowest CursorY the earlier columns of the current page reached (-1: none): with
  // CursorY, where whatever follows this report on the page may begin.
  int ColumnsBottom = -1;
  // A composite report's part goes on below the report before it on that report's page:
  // its further columns there begin at the same height as its first, so they are no
  // fresher than the first. Cleared when a page starts.
  bool ContinuedPage = false;
  // The data sets the report's expressions compile against; exists only during a run and
  // may list a data set twice.
  std::unique_ptr<TVXDataSetList> RunDataSets;
  // The constant elements of the report's Functions that carry the report constants.
  TVXEvElement* PageNumberConst = nullptr;
  TVXEvElement* ColumnNumberConst = nullptr;
  TVXEvElement* ReportTitleConst = nullptr;
};

class TVXReportServices {
 public:
  virtual ~TVXReportServices() = default;

  TVXRunState& Run() { return run_; }
  const TVXRunState& Run() const { return run_; }

  // The report's current printer object (not owned by the report); none at creation.
  TVXPrinter* PrinterObject() const { return printerObject_.load(std::memory_order_acquire); }
  void SetPrinterObject(TVXPrinter* printer) { printerObject_.store(printer, std::memory_order_release); }

  // ---- properties of the report its parts read
  // The report's own control: its pixel bounds and its component state (loading,
  // destroying, designing).
  virtual TControl& ReportControl() = 0;
  virtual TVXPage& Page() = 0;
  // The report font: base of the printables' fonts and of the Characters unit.
  virtual const TFont& ReportFont() const = 0;
  virtual const std::string& ReportTitle() const = 0;
  virtual TLumbrelOptions Options() const = 0;
  virtual TVXEvEnvironment& Functions() = 0;
  // The data set of a TLumbrel; none on any other report.
  virtual TDataSet* ReportDataSet() const = 0;
  // The bands in printing order.
  virtual const std::vector<TVXCustomBand*>& BandOrder() const = 0;
  // The first band of the type that a bands index names: 1 title, 2 page header, 3 column
  // header, 4 detail, 6 page footer, 7 summary; none for any other index.
  virtual TVXCustomBand* BandAt(int index) const = 0;
  virtual TVXUnit Units() const = 0;
  virtual void SetUnits(TVXUnit unit) = 0;
  virtual int Zoom() const = 0;
  // 1 to 300; anything else is ignored.
  virtual void SetZoom(int percent) = 0;

  // ---- run operations (the thread that runs the generation)
  // Bottom alignment, then the band's print routine; none: nothing.
  virtual void OutputBand(TVXCustomBand* band) = 0;
  // Native height left above the page footers in the current column; 0 when idle or
  // before the first page.
  virtual int SpaceLeft() = 0;
  // The next column, or after the last a new page (this also starts page 1).
  virtual void NextColumn() = 0;
  // The native right edge of the room the columns take: the right margin, or the last
  // column's right edge where the columns' whole-unit steps put it further.
  virtual int ColumnsRight() = 0;
  // Finishes the current page (if any) and starts the next.
  virtual void StartPage() = 0;
  // A band's forced page break and forced column break.
  virtual void RequestPageBreak() = 0;
  virtual void RequestColumnBreak() = 0;
  // Binds every band and printable placed on the report to it.
  virtual void AttachChildren() = 0;
  // The record count of the report's data set; 1 when it is not open or cannot count.
  virtual int ProgressRecordCount() = 0;
  // The main controller's detail counter.
  virtual int CurrentDetailNumber() = 0;
  // An expression printable that the main controller tells about every printed record.
  virtual void AddAggregateClient(TVXPrintable* printable) = 0;

  // ---- measuring (any thread): pixels at the screen's resolution; 0 when it fails
  // The width of the text plus 1.
  virtual int MeasureTextWidth(const TFont& font, std::string_view text) = 0;
  virtual int MeasureTextHeight(const TFont& font, std::string_view text) = 0;

  // ---- the bands of the report (user-interface thread, idle)
  // A band placed on the report joins the band order, which is rebuilt and laid out.
  virtual void RegisterBand(TVXCustomBand* band) = 0;
  // A band that leaves the report or goes leaves the band order (not while the report
  // itself goes).
  virtual void UnregisterBand(TVXCustomBand* band) = 0;
  // Nothing while the report loads; its Loaded rebuilds.
  virtual void RebuildBandOrder() = 0;
  // Places the bands one under the other in the design view and sets their widths.
  virtual void LayoutBands() = 0;
  // Appends a band and its chain of child bands to the order being rebuilt; skips none,
  // bands being destroyed and bands appended already.
  virtual void AppendBandChain(TVXCustomBand* band) = 0;
  // The first child band of the band in the band order (rbChild, naming it as its
  // parent); none when it has none. Also on the generation's thread: the lookup changes
  // only with the band order, between runs.
  virtual TVXCustomBand* FirstChildBand(const TVXCustomBand* band) const = 0;
  // A new plain band of that type, placed on the report and named.
  virtual TVXBand* AddBandOfType(TVXBandType type) = 0;
  // Design view: the report changed.
  virtual void MarkModified() = 0;

 private:
  TVXRunState run_;
  std::atomic<TVXPrinter*> printerObject_{nullptr};
};
