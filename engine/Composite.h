#pragma once
// The composite report: several reports generated one after another into one document.
// Each report goes on on the page where the one before it ended; they share the composite's
// printer object, its page count and its printer choices, and only the last finishes its
// last page. Which reports take part is asked anew at every run (OnAddReports).
//
// Use a TLumbrel's own runs for a single report; the composite offers only a direct print
// (PrintDirect) and a generation into a printer object it is given (GenerateAll), and no
// preview or export of its own. A preview of its printer object may print it: the printer
// object's master is then the composite's window (CompositeWindow), which takes the print
// request (1026) and the preview-closed message (1028).
//
// User-interface thread only: the reports run on it, and the controllers let pending
// messages through between records, so 1026 and 1028 may arrive while the reports run.
#include <memory>
#include <string>
#include <vector>

#include "engine/Report.h"
#include "output/Printer.h"
#include "output/PrinterSettings.h"
#include "platform/forms/Controls.h"

class TVXCompositeReport;

// The composite's printer choices: a report's, with the paper size and orientation as
// well. Letter, one copy, no duplex, no page limits, the system's default printer, the
// automatic bin, portrait.
class TVXCompositePrinterSettings : public TLumbrelPrinterSettings {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

// The composite's hidden message window: hands 1026 and 1028 to its ForwardTarget. As a
// printer object's master it lets a preview window always ask for a print; the composite
// refuses one itself while its reports run.
class TVXCompositeWinControl : public TWinControl, public TVXPrinterMaster {
 public:
  explicit TVXCompositeWinControl(TComponent* owner);
  // Clears the composite's reference to this window.
  ~TVXCompositeWinControl() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXCompositeReport* ForwardTarget = nullptr;

  HWND MasterHandle() override { return Handle(); }
  bool OwnRunBusy() override { return false; }

 protected:
  void WndProc(TMessage& message) override;
};

class TVXCompositeReport : public TComponent {
 public:
  explicit TVXCompositeReport(TComponent* owner);
  ~TVXCompositeReport() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Sender: the composite. The handler adds the reports to ReportList in printing order.
  TNotifyEvent OnAddReports;
  // Sender: each report that ran without being cancelled, and at the end of every run
  // the composite.
  TNotifyEvent OnFinished;

  // Stored with the component; a run applies none of them.
  TLumbrelOptions Options() const { return options_; }
  void SetOptions(TLumbrelOptions v) { options_ = v; }
  TVXCompositePrinterSettings& PrinterSettings() { return printerSettings_; }
  const std::string& ReportTitle() const { return reportTitle_; }
  void SetReportTitle(const std::string& v) { reportTitle_ = v; }
  // The reports of the run (not owned); emptied at the start of every run.
  std::vector<TLumbrel*>& ReportList() { return reportList_; }

  // The composite's current printer object, owned by the composite: a cancelled run and a
  // preview-closed message while idle free it, and so does the composite's destruction.
  TVXPrinter* PrinterObject() const { return printer_.get(); }
  // Takes the printer object; the one it replaces is freed.
  void SetPrinterObject(std::unique_ptr<TVXPrinter> printer) { printer_ = std::move(printer); }

  // True while the reports run.
  bool Generating() const { return generating_; }
  // The report that runs, or ran last.
  TLumbrel* CurrentReport() const { return currentReport_; }
  // Made by the constructor without an owner; none once it was freed.
  TVXCompositeWinControl* CompositeWindow() const { return compositeWindow_; }

  // Generates all reports straight to the printer of PrinterSettings on a printer object of
  // its own, then puts the previous printer object back, on every path. Nothing checks
  // that a printer is installed: the printer layer's error goes on to the caller.
  void PrintDirect();
  // Every report, in ReportList's order, into the current printer object as one document
  // (nothing without a printer object). A listed report that is busy raises before the
  // document starts and is left alone. An exception from a report abandons the document,
  // leaves every report as it was and goes on to the caller.
  void GenerateAll();
  // The printer object takes the printer index, paper size, orientation, copies, bin and
  // page range of PrinterSettings, and ReportTitle as its title (not the duplex).
  void ConfigurePrinterObject();

  // 1026: a direct print, unless the reports are running.
  void HandlePrintRequest();
  // 1028: while the reports run, the current report is cancelled; otherwise the printer
  // object is freed.
  void HandlePreviewClosed();

 private:
  friend class TVXCompositeWinControl;
  // The composite's window goes on the owner when the owner is a window control; any
  // other owner keeps it without a parent.
  void PlaceWindow();
  void RunReports();

  TLumbrelOptions options_;
  TVXCompositePrinterSettings printerSettings_;
  std::unique_ptr<TVXPrinter> printer_;
  std::vector<TLumbrel*> reportList_;
  std::string reportTitle_;
  bool generating_ = false;
  TLumbrel* currentReport_ = nullptr;
  TVXCompositeWinControl* compositeWindow_ = nullptr;  // owned; clears itself here when freed
};
