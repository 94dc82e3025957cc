// The ready-made preview window opened by a real report without a preview handler of its
// own, offscreen: a threaded preview opens it, modal or not; its Print button asks the
// report to print only once the report's run is over; closing it lets the report free the
// printer object.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <memory>
#include <thread>

#include "output/PreviewInterface.h"
#include "output/VXPrev.h"
#include "platform/forms/Application.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/Forms.h"
#include "tests/TestSupport.h"
#include "tests/engine/RunsTesting.h"
#include "tests/platform/forms/FileDialogTestSupport.h"

namespace {

using namespace printer_test;
using namespace runs_test;

class ReportPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFormsModule();
    StartReportPrinterUnit();
    StartStandardPreview();
    report = std::make_unique<TRunsReport>(30);  // three pages
  }
  void TearDown() override {
    report.reset();
    DeliverPosted();
    for (TCustomForm* f : std::vector<TCustomForm*>(TScreen::Instance().Forms()))
      if (dynamic_cast<TVXStandardPreview*>(f)) delete f;
    StopStandardPreview();
    StopReportPrinterUnit();
  }

  static std::vector<TVXStandardPreview*> Windows() {
    std::vector<TVXStandardPreview*> found;
    for (TCustomForm* f : TScreen::Instance().Forms())
      if (auto* w = dynamic_cast<TVXStandardPreview*>(f)) found.push_back(w);
    return found;
  }
  // The window the report's preview opened. Its scroll bars go before any paint: the style
  // paints them through Qt's own worker threads, which the thread checker cannot follow.
  static TVXStandardPreview* Opened() {
    const auto windows = Windows();
    if (windows.size() != 1) return nullptr;
    windows[0]->VXPreview->HorzScrollBar().SetVisible(false);
    windows[0]->VXPreview->VertScrollBar().SetVisible(false);
    return windows[0];
  }
  std::size_t Sheets() { return fake.Driver().sheets.size(); }

  TFakeDriverScope fake{{OfficePrinter()}};
  std::unique_ptr<TRunsReport> report;
};

TEST_F(ReportPreview, PrintDoesNothingWhileTheReportGeneratesAndPrintsOnceItIsIdle) {
  EXPECT_EQ(&PreviewInterfaceClass(), &TVXStandardPreviewInterface::StaticClass());
  TEventLog log(*report);
  report->GateRow = 5;
  report->Gate.Close();
  report->StartThreadedPreview(false);
  TVXStandardPreview* w = Opened();
  ASSERT_NE(w, nullptr) << "no preview handler: the ready-made window opens";
  ASSERT_TRUE(report->Gate.WaitForArrival());
  TVXPrinter* shown = report->PrinterObject();
  EXPECT_EQ(w->Printer(), shown);
  EXPECT_FALSE(w->Modal());

  w->PrintClick(w->Print);
  DeliverPosted();
  EXPECT_EQ(Sheets(), 0u) << "the report is still generating";
  EXPECT_FALSE(w->Print->Enabled());

  report->Gate.Open();
  ASSERT_TRUE(WaitIdle(*report));
  EXPECT_TRUE(w->Print->Enabled());
  EXPECT_EQ(w->StatusBar->Panels()[1].Text(), "Page 1 of 3");
  w->PrintClick(w->Print);
  DeliverPosted();
  EXPECT_EQ(Sheets(), 3u);
  EXPECT_EQ(log.AfterPrint, 1);
  EXPECT_EQ(w->Printer(), shown) << "the window keeps its pages";
  EXPECT_TRUE(log.Errors.empty());

  // Closing lets the report free the printer object the window showed.
  w->ExitClick(w->ExitButton);
  ASSERT_TRUE(WaitIdle(*report));
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(report->OwnedPrinterCount(), 0);
  EXPECT_EQ(log.AfterPreview, 1);
}

TEST_F(ReportPreview, ClosingWhileTheReportGeneratesCancelsTheRunAndFreesThePrinterObject) {
  TEventLog log(*report);
  report->GateRow = 5;
  report->Gate.Close();
  report->StartThreadedPreview(false);
  TVXStandardPreview* w = Opened();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(report->Gate.WaitForArrival());
  w->ExitClick(w->ExitButton);
  EXPECT_TRUE(report->Run().CancelRequested.load());
  report->Gate.Open();
  ASSERT_TRUE(WaitIdle(*report));
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(report->PrinterObject(), nullptr);
  EXPECT_EQ(report->OwnedPrinterCount(), 0);
  EXPECT_LT(report->StartedPages.load(), 3) << "the run stopped";
  EXPECT_TRUE(log.Errors.empty());
}

TEST_F(ReportPreview, AReportThatFinishesBeforeItsWindowOpensShowsItsEndFittedToTheWidth) {
  TEventLog log(*report);
  // The window is made only once the worker is done: nothing it announced reached a window.
  const TVXStandardPreviewHooks hooks = StandardPreviewHooks();
  SetStandardPreviewHooks({[&](TComponent* owner, TVXPrinter& printer) {
                             while (printer.Status() != TVXPrinterStatus::Finished)
                               std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             return hooks.Open(owner, printer);
                           },
                           hooks.OpenModal});
  report->StartThreadedPreview(false);
  SetStandardPreviewHooks(hooks);
  TVXStandardPreview* w = Opened();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->StatusBar->Panels()[0].Text(), "") << "the run is over: no progress to show";
  EXPECT_EQ(w->StatusBar->Panels()[1].Text(), "Page 1 of 3");
  EXPECT_TRUE(w->Print->Enabled());
  TVXPreview& preview = *w->VXPreview;
  EXPECT_TRUE(preview.PageImage()->PageShown());
  EXPECT_TRUE(w->ZoomToWidth->Down());
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::PageWidth) << "page 1 at the width, as the pressed button says";
  EXPECT_NEAR(preview.PageImage()->Width(), 0.9 * preview.Width(), 0.02 * preview.Width());
  ASSERT_TRUE(WaitIdle(*report));
  EXPECT_TRUE(log.Errors.empty());
}

TEST_F(ReportPreview, ASavedReportLoadedDuringTheRunStaysAfterItsEnd) {
  // Loaded while the worker stands in its walk, and while it has not begun its document
  // (BeforePrint holds it until the load cancels the run).
  TTempDir dir;
  const std::string file = dir.File("two.vxp");
  {
    TVXPrinter source;
    MakeDocument(source, 2);
    source.StoreSavedReport(file);
  }
  auto runner = std::make_unique<TAnsweringRunner>();
  runner->Answer = file;
  SetFileDialogRunner(std::move(runner));
  for (bool documentBegun : {true, false}) {
    SCOPED_TRACE(documentBegun ? "in the walk" : "before the document");
    report = std::make_unique<TRunsReport>(30);
    TEventLog log(*report);
    std::thread opener;
    if (documentBegun) {
      report->GateRow = 5;
      report->Gate.Close();
    } else {
      report->OnGenerationBegins = [this] {
        TVXPrinter* p = report->PrinterObject();
        for (int i = 0; i < 2000 && !p->CancelRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
    }
    report->StartThreadedPreview(false);
    TVXStandardPreview* w = Opened();
    ASSERT_NE(w, nullptr);
    if (documentBegun) {
      ASSERT_TRUE(report->Gate.WaitForArrival());
      // The load waits for the cancelled run; the worker leaves the gate meanwhile.
      opener = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        report->Gate.Open();
      });
    }
    TVXPrinter* shown = w->Printer();
    w->LoadClick(w->LoadReport);
    if (opener.joinable()) opener.join();
    EXPECT_EQ(w->StatusBar->Panels()[1].Text(), "Page 1 of 2");
    ASSERT_TRUE(WaitIdle(*report));
    EXPECT_EQ(w->Printer(), shown) << "the run's end left the loaded pages alone";
    ASSERT_NE(w->Printer(), nullptr);
    EXPECT_EQ(w->Printer()->PageCount(), 2);
    EXPECT_NE(w->Printer()->FetchPage(2), nullptr);
    EXPECT_EQ(w->StatusBar->Panels()[0].Text(), "");
    EXPECT_EQ(w->StatusBar->Panels()[1].Text(), "Page 1 of 2");
    EXPECT_TRUE(w->Print->Enabled());
    fake.Driver().sheets.clear();
    w->PrintClick(w->Print);
    DeliverPosted();
    EXPECT_EQ(Sheets(), 2u) << "the loaded pages print";
    EXPECT_TRUE(log.Errors.empty()) << log.Errors.front();
    w->ExitClick(w->ExitButton);
    DeliverPosted();
    EXPECT_EQ(report->OwnedPrinterCount(), 0) << "closing lets the object go";
  }
  SetFileDialogRunner(nullptr);
}

TEST_F(ReportPreview, AModalPreviewOpensTheWindowModalAndReturnsWhenItCloses) {
#if defined(__SANITIZE_THREAD__)
  // The modal loop paints the window as it opens, scroll bars too (see Opened).
  GTEST_SKIP() << "left to the plain and address-checked runs";
#endif
  TEventLog log(*report);
  bool wasModal = false;
  std::string status;
  // Asked from inside the window's loop: once it is open and the run has ended, End and Esc
  // as typed.
  std::function<void()> whenIdle = [&] {
    auto* w = Opened();
    if (!w || !report->Run().Idle.load()) {
      QTimer::singleShot(1, whenIdle);
      return;
    }
    wasModal = w->Modal() && w->Printer() == report->PrinterObject();
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Escape}) {
      if (key == Qt::Key_Escape) status = w->StatusBar->Panels()[1].Text();
      QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(w->Peer()->windowHandle(), &e);
    }
  };
  QTimer::singleShot(0, whenIdle);
  report->StartThreadedPreview(true);  // returns once the window has closed
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(status, "Page 3 of 3");
  ASSERT_TRUE(WaitIdle(*report));
  EXPECT_TRUE(Windows().empty()) << "freed as its loop ended";
  EXPECT_EQ(report->OwnedPrinterCount(), 0);
  EXPECT_EQ(log.AfterPreview, 1);
  EXPECT_TRUE(log.Errors.empty());
}

}  // namespace
