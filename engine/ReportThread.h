#pragma once
// The worker thread of a threaded preview: it runs one generation of a report that the
// user-interface thread has claimed already, then posts the report's end-of-run step (which
// joins it, gives the claim back and frees it). It touches only model objects: the report,
// its bands and printables, its data sets and the run's printer object; every message it
// causes is posted.
//
// Made and started by TCustomLumbrel::StartThreadedPreview on the user-interface thread,
// owned by the report; an exception that ends the generation is kept (FatalException) for
// the end-of-run step.
#include <functional>

#include "platform/classes/Thread.h"

class TCustomLumbrel;
class TVXPrinter;

class TVXCreateReportThread : public TThread {
 public:
  // ended runs on the user-interface thread after everything the generation posted.
  TVXCreateReportThread(TCustomLumbrel& report, TVXPrinter* runPrinter, std::function<void()> ended);
  // Waits for a body still running (it uses the members below).
  ~TVXCreateReportThread() override;

  TCustomLumbrel& Report() const { return report_; }
  // The printer object the run generates into; the report owns it.
  TVXPrinter* RunPrinter() const { return runPrinter_; }

 protected:
  void Execute() override;

 private:
  TCustomLumbrel& report_;
  TVXPrinter* runPrinter_;
  std::function<void()> ended_;
};
