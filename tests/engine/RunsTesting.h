#pragma once
// What the tests of the report's runs share: a small report (page header, a detail label
// printing the row's NAME, page footer) over rows of a snapshot, whose detail label can hold
// the worker at a gate, a recorder of the report's events, and waiting for a run's end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "platform/classes/Messages.h"
#include "platform/data/DataSet.h"
#include "tests/engine/LayoutReport.h"
#include "tests/output/PrinterTestSupport.h"

namespace runs_test {

// Holds a thread that passes it while it is closed.
class TGate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void Pass() {
    std::unique_lock lock(mutex_);
    if (open_) return;
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    waiting_ = false;
  }
  // Waits (five seconds at most) until a thread stands at the gate.
  bool WaitForArrival() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return waiting_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  bool waiting_ = false;
};

// A4, margins 100; page header 100, detail 200 with a label of the row's NAME, page footer
// 100: eleven rows a page.
class TRunsReport : public TLumbrel {
 public:
  explicit TRunsReport(int rows = 30, TComponent* owner = nullptr) : TLumbrel(owner) {
    SetName("Runs");
    SetUnits(TVXUnit::Native);
    Page().SetPaperSize(TVXPaperSize::A4);
    for (TVXPage::TIndex margin :
         {TVXPage::kLeftMargin, TVXPage::kRightMargin, TVXPage::kTopMargin, TVXPage::kBottomMargin})
      Page().SetValue(margin, 100);
    SetReportTitle("Runs report");
    AddBand(TVXBandType::rbPageHeader, 100);
    TVXBand* detail = AddBand(TVXBandType::rbDetail, 200);
    AddBand(TVXBandType::rbPageFooter, 100);
    DetailLabel = new TVXLabel(this);
    DetailLabel->SetParent(detail);
    DetailLabel->Size().SetLeft(20);
    DetailLabel->Size().SetTop(10);
    DetailLabel->Size().SetHeight(40);
    DetailLabel->SetCaption("row");
    DetailLabel->OnPrint.Handler = [this](TObject*, std::string& value) {
      ++printedRows_;
      if (printedRows_ == GateRow) Gate.Pass();
      if (TField* f = Data->FindField("NAME")) value = f->AsString();
    };
    Data = new TSnapshotDataSet(this);
    Data->SetSnapshot(layout_fixture::People(rows));
    Data->Open();
    SetDataSet(Data);
    OnStartPage.Handler = [this](TCustomLumbrel*) {
      ++StartedPages;
      if (FailOnPage && StartedPages == FailOnPage) throw Exception("page failed");
      if (OnPageStarted) OnPageStarted();
    };
    BeforePrint.Handler = [this](TCustomLumbrel*, bool&) {
      printedRows_ = 0;
      StartedPages = 0;
      if (OnGenerationBegins) OnGenerationBegins();
    };
    // A shown progress window is painted by Qt's pooled threads, whose hand-over the thread
    // checker cannot follow; a test that needs it shown says so.
    SetShowProgress(false);
  }

  // The worker uses the gate and the counters.
  ~TRunsReport() override { Destroying(); }

  TVXBand* AddBand(TVXBandType type, long double height) { return layout_fixture::AddNativeBand(*this, type, height); }

  TSnapshotDataSet* Data = nullptr;
  TVXLabel* DetailLabel = nullptr;
  TGate Gate;
  int GateRow = 0;      // the row whose print passes the gate; 0: none
  int FailOnPage = 0;   // OnStartPage raises at that page; 0: never
  std::function<void()> OnPageStarted;
  std::function<void()> OnGenerationBegins;
  std::atomic<int> StartedPages = 0;

 private:
  std::atomic<int> printedRows_ = 0;
};

// Delivers posted messages until the report is idle (ten seconds at most).
inline bool WaitIdle(TCustomLumbrel& report) {
  for (int i = 0; i < 10000; ++i) {
    printer_test::DeliverPosted();
    if (report.Run().Idle.load()) {
      printer_test::DeliverPosted();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Counts the report's events and the messages that reach the application's handler.
struct TEventLog {
  explicit TEventLog(TCustomLumbrel& report) {
    report.AfterPrint.Handler = [this](TObject*) { ++AfterPrint; };
    report.AfterPreview.Handler = [this](TObject*) { ++AfterPreview; };
    report.OnRunEnded.Handler = [this](TObject*) { ++RunsEnded; };
    TApplication::Instance().OnException = [this](const std::exception& e) { Errors.push_back(e.what()); };
  }
  ~TEventLog() { TApplication::Instance().OnException = nullptr; }
  int AfterPrint = 0, AfterPreview = 0, RunsEnded = 0;
  std::vector<std::string> Errors;
};

}  // namespace runs_test
