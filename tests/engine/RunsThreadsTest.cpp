// A threaded preview's worker against what the user-interface thread does meanwhile, at
// varied moments of the run: a cancel; the ready-made preview window closed (message
// 1028) and freed; the report's form freed with its data set; the running printer object's
// pages replaced by a saved report; the report destroyed. The thread checker watches.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "output/VXPrev.h"
#include "platform/classes/Thread.h"
#include "tests/TestSupport.h"
#include "tests/engine/RunsTesting.h"

namespace {

using namespace printer_test;
using namespace runs_test;

// Moments into the worker's run, in microseconds: before it has begun, early, later.
constexpr int kDelays[] = {0, 50, 300, 1000, 4000};
constexpr int kRows = 400;

void Pause(int micros) {
  if (micros > 0) std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

class RunsThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFormsModule();
    StartReportPrinterUnit();
    // A worker whose printer object was taken over before its run began fails to start its
    // document; its message goes to the application's handler.
    TApplication::Instance().OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
  }
  void TearDown() override {
    DeliverPosted();
    TApplication::Instance().OnException = nullptr;
    for (const std::string& e : errors) EXPECT_EQ(e, "VXPrinter not ready");
    StopReportPrinterUnit();
    EXPECT_EQ(UnjoinedThreadCount(), 0);
  }
  TFakeDriverScope fake{{OfficePrinter()}};
  std::vector<std::string> errors;
};

TEST_F(RunsThreads, ACancelAtAnyMomentLetsTheRunsObjectGo) {
  for (int delay : kDelays) {
    SCOPED_TRACE(delay);
    TRunsReport report(kRows);
    TVXPrinter* shown = nullptr;
    report.OnPreview.Handler = [&](TObject* sender) { shown = dynamic_cast<TVXPrinter*>(sender); };
    report.StartThreadedPreview(false);
    Pause(delay);
    report.CancelRun();
    ASSERT_TRUE(WaitIdle(report));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(report.PrinterObject(), nullptr);
    EXPECT_EQ(report.OwnedPrinterCount(), 0);
  }
}

TEST_F(RunsThreads, TheReadyMadePreviewClosedWhileRunning) {
  StartStandardPreview();
  for (int delay : kDelays) {
    SCOPED_TRACE(delay);
    TRunsReport report(kRows);
    int afterPreview = 0;
    report.AfterPreview.Handler = [&](TObject*) { ++afterPreview; };
    report.StartThreadedPreview(false);
    TVXStandardPreview* window = nullptr;
    for (TCustomForm* f : TScreen::Instance().Forms())
      if (auto* w = dynamic_cast<TVXStandardPreview*>(f)) window = w;
    ASSERT_NE(window, nullptr);
    window->VXPreview->HorzScrollBar().SetVisible(false);
    window->VXPreview->VertScrollBar().SetVisible(false);
    Pause(delay);
    DeliverPosted();
    window->Close();  // sends 1028 and frees the window after this
    DeliverPosted();
    ASSERT_TRUE(WaitIdle(report));
    EXPECT_EQ(report.OwnedPrinterCount(), 0) << "let go whether the run had ended or not";
    EXPECT_EQ(report.PrinterObject(), nullptr);
    EXPECT_LE(afterPreview, 1);
  }
  StopStandardPreview();
}

TEST_F(RunsThreads, TheFormAndItsDataSetFreedWhileRunning) {
  for (int delay : kDelays) {
    SCOPED_TRACE(delay);
    auto form = std::make_unique<TForm>(nullptr);
    auto* report = new TRunsReport(kRows, form.get());
    report->OnPreview.Handler = [](TObject*) {};
    report->StartThreadedPreview(false);
    Pause(delay);
    form.reset();  // the report and its data set go: the worker stops first
    EXPECT_EQ(UnjoinedThreadCount(), 0);
    DeliverPosted();  // the worker's end step finds the report gone
  }
}

TEST_F(RunsThreads, TheRunningObjectReleasedOrTheReportDestroyed) {
  TTempDir dir;
  const std::string saved = dir.File("saved.vxp");
  {
    TRunsReport source(20);
    source.Render();
    source.PrinterObject()->StoreSavedReport(saved);
  }
  for (int delay : kDelays) {
    SCOPED_TRACE(delay);
    {
      TRunsReport report(kRows);
      TVXPrinter* shown = nullptr;
      report.OnPreview.Handler = [&](TObject* sender) { shown = dynamic_cast<TVXPrinter*>(sender); };
      report.StartThreadedPreview(false);
      // Running: its document has begun (the worker configures the object before that).
      while (shown->Status() == TVXPrinterStatus::Ready) std::this_thread::yield();
      Pause(delay);
      shown->LoadSavedReport(saved);  // cancels the run and waits for it
      EXPECT_EQ(shown->Status(), TVXPrinterStatus::Finished);
      EXPECT_EQ(shown->PageCount(), 2);
      ASSERT_TRUE(WaitIdle(report));
    }
    {
      TRunsReport report(kRows);
      report.OnPreview.Handler = [](TObject*) {};
      report.StartThreadedPreview(false);
      Pause(delay);
    }  // destroyed while its worker may still run
    DeliverPosted();
  }
}

}  // namespace
