#pragma once
// The progress window of a report run that prints directly or exports: a gauge, a line
// saying how far the run has come, and a Cancel button that asks the run to stop. The run
// makes it, gives it its report and its printer object, makes it that object's client
// window (so the progress messages arrive here), shows it or not, and frees it at its end.
//
// User-interface thread only: the runs that make it generate on that thread and let the
// messages through between records.
#include "output/Printer.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TCustomLumbrel;

class TVXProgressForm : public TForm {
 public:
  // Reads the window's definition (and runs no OnCreate: it has none).
  explicit TVXProgressForm(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // The components of the definition.
  TLabel* Info = nullptr;
  TButton* CancelButton = nullptr;
  TProgressBar* Gauge = nullptr;

  // The run's printer object, not owned; set by the run right after construction.
  TVXPrinter* Printer() const { return printer_; }
  void SetPrinter(TVXPrinter* printer) { printer_ = printer; }
  // The report whose run this is, not owned: Cancel asks it (its CancelRun), so that a
  // cancel before the document begins is kept. Without one, the printer object is asked.
  TCustomLumbrel* Report() const { return report_; }
  void SetReport(TCustomLumbrel* report) { report_ = report; }

  // Message 1024: shows the printer object's progress when it is a multiple of 5 (held
  // within 0..100), then lets pending messages through so that Cancel is heard.
  void HandleProgressMessage(TMessage& message);
  void CancelButtonClick(TObject* sender);
  // The close box cancels the run; only the run frees the window.
  bool CloseQuery() override;

 protected:
  std::string WindowDefinition() const override;
  void WndProc(TMessage& message) override;

 private:
  TVXPrinter* printer_ = nullptr;
  TCustomLumbrel* report_ = nullptr;
};
