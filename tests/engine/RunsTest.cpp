// The report's runs: render, threaded preview, direct print and export, each against what
// it leaves behind (the current printer object, the wiring, the events, what was printed or
// exported), with requests while busy and failing runs; the messages 1025, 1026 and 1028;
// the print dialog; and the printer objects the report frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/Lumbrel.h"
#include "engine/VXPrgres.h"
#include "platform/classes/Thread.h"
#include "output/PrintDialog.h"
#include "platform/printing/PrintDlg.h"
#include "tests/TestSupport.h"
#include "tests/engine/RecordingFilter.h"
#include "tests/engine/RunsTesting.h"

namespace {

using namespace printer_test;
using namespace runs_test;
using engine_test::TRecordingFilter;

// Ten rows fill a page, so 30 rows give the three pages and the last text "Person 30" that the
// cases expect, and the 50 rows of the dialog test give five. Changing this value breaks those
// literals.
constexpr int kRows = 30;  // three pages

// A fake printer (or the given ones), the printer unit started, and a report of three pages.
struct TRunsRig {
  // The fake driver has to be in place before the printer unit starts, and the unit before the
  // report is built; the member initializer and the order of the body keep it so.
  explicit TRunsRig(std::vector<TFakePrinterDriver::Queue> queues = {OfficePrinter()}) : fake(std::move(queues)) {
    InitializeFormsModule();
    StartReportPrinterUnit();
    report = std::make_unique<TRunsReport>(kRows);
  }
  ~TRunsRig() {
    // The report goes first, then whatever is still queued is delivered, and only then is the
    // printer unit stopped, so neither step runs without the unit.
    report.reset();
    DeliverPosted();
    StopReportPrinterUnit();
  }
  // Renders once and returns the page count (the reference for the other runs).
  int RenderedPages() {
    report->Render();
    return report->PrinterObject()->PageCount();
  }
  // A threaded preview whose worker waits at row 5 until the gate opens.
  TVXPrinter* StartGatedPreview() {
    // Row 5 is halfway down page 1, so while the gate is closed the run has begun but cannot have
    // ended. The gate must be closed before the start, or the worker could pass row 5 unheld. This
    // replaces any OnPreview handler a test has set. The arrival is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    report->GateRow = 5;
    report->Gate.Close();
    report->OnPreview.Handler = [this](TObject* sender) { previewed = dynamic_cast<TVXPrinter*>(sender); };
    report->StartThreadedPreview(false);
    EXPECT_TRUE(report->Gate.WaitForArrival());
    return previewed;
  }
  void FinishGatedPreview() {
    // Opening comes before waiting: the worker held at row 5 would otherwise never let the report
    // become idle. A failed ASSERT here leaves only this helper, and the calling test goes on.
    report->Gate.Open();
    ASSERT_TRUE(WaitIdle(*report));
  }

  TFakeDriverScope fake;
  std::unique_ptr<TRunsReport> report;
  // Borrowed: the report owns the object and may free it, as it does when the object's preview is
  // closed, so this pointer must not be used after that.
  TVXPrinter* previewed = nullptr;
};

// The rig is a base of its own, apart from the test class, so that the table below can also build
// a fresh one for each row.
class Runs : public ::testing::Test, public TRunsRig {};

// A failed ASSERT in a body returns from that body only, so the remaining rows still run.
struct TRunCase {
  const char* Name;
  std::function<void(TRunsRig&, TRunsReport&, TEventLog&)> Body;
};

TEST(RunsTableCases, EachRow) {
  // Every row runs on a fresh report and a fake printer, with the events recorded.
  const TRunCase cases[] = {
      {"RenderWiresItsPrinterObjectAndKeepsThePages",
       [](TRunsRig&, TRunsReport& r, TEventLog& log) {
         bool previewCalled = false;
         r.OnPreview.Handler = [&](TObject*) { previewCalled = true; };
         r.Render();
         TVXPrinter* p = r.PrinterObject();
         ASSERT_NE(p, nullptr);
         EXPECT_TRUE(r.Run().Idle.load());
         EXPECT_EQ(p->Status(), TVXPrinterStatus::Finished);
         EXPECT_EQ(p->PageCount(), 3);
         EXPECT_EQ(p->Destination(), TVXDestination::RecordedPages);
         // The cast converts to the base class that Master() returns, so that two pointers of the
         // same type are compared.
         EXPECT_EQ(p->Master(), static_cast<TVXPrinterMaster*>(&r));
         EXPECT_EQ(p->Title(), "Runs report");
         EXPECT_TRUE(p->PrintStoredPagesFlag());
         EXPECT_TRUE(p->OnPrinterSetup && p->OnExport && p->OnPreview && p->OnPreviewClosed && p->OnPrintFinished);
         EXPECT_FALSE(previewCalled) << "nothing shows a render's pages";
         EXPECT_EQ(log.RunsEnded, 1);
       }},
      {"ThreadedPreviewHandsOverItsObjectWhileBusy",
       [](TRunsRig& t, TRunsReport& r, TEventLog& log) {
         // Both are filled in by the handler, which runs inside StartThreadedPreview. The values
         // it captured are therefore those from before the call returned, not those of a finished
         // run.
         bool busyWhenShown = false;
         TVXPrinter* shown = nullptr;
         r.OnPreview.Handler = [&](TObject* sender) {
           shown = dynamic_cast<TVXPrinter*>(sender);
           busyWhenShown = r.OwnRunBusy();
         };
         r.GateRow = 5;
         r.Gate.Close();
         r.StartThreadedPreview(false);
         ASSERT_TRUE(r.Gate.WaitForArrival());
         EXPECT_TRUE(busyWhenShown) << "busy before the worker began";
         EXPECT_EQ(shown, r.PrinterObject());
         // A threaded preview leaves this flag off, whereas a plain render turns it on.
         EXPECT_FALSE(shown->PrintStoredPagesFlag());
         EXPECT_EQ(log.RunsEnded, 0);
         t.FinishGatedPreview();
         EXPECT_EQ(shown->Status(), TVXPrinterStatus::Finished);
         EXPECT_EQ(shown->PageCount(), 3);
         EXPECT_EQ(UnjoinedThreadCount(), 0);
         EXPECT_EQ(log.RunsEnded, 1);
       }},
      {"DirectPrintPrintsThePagesAndLeavesTheShownObject",
       [](TRunsRig& t, TRunsReport& r, TEventLog& log) {
         const int pages = t.RenderedPages();
         TVXPrinter* p0 = r.PrinterObject();
         TFakePreview hostPreview;
         hostPreview.AttachPrinter(p0);
         // Forgets earlier sheets, so that the count below is that of the direct print alone.
         t.fake.Driver().sheets.clear();
         r.PrintDirect();
         EXPECT_EQ(static_cast<int>(t.fake.Driver().sheets.size()), pages);
         EXPECT_EQ(log.AfterPrint, 1);
         // The rendered object has to be current again after the print, still shown by its preview
         // and still naming that preview as its client window.
         EXPECT_EQ(r.PrinterObject(), p0);
         EXPECT_EQ(hostPreview.ShownPrinter(), p0);
         EXPECT_EQ(p0->ClientWindow(), &hostPreview);
         EXPECT_TRUE(r.Run().Idle.load());
         // The preview is local to this body while p0 lives on with the report, so the link is cut
         // before the preview is destroyed.
         hostPreview.AttachPrinter(nullptr);
       }},
      {"DirectPrintWithoutPrintersDoesNothing",
       [](TRunsRig& t, TRunsReport& r, TEventLog& log) {
         t.RenderedPages();
         TVXPrinter* p0 = r.PrinterObject();
         // The printers vanish only after the render, so there is a current object to compare
         // with. The refused print must neither replace it nor leave an extra object behind.
         SetPrinterDriver(std::make_unique<TFakePrinterDriver>());
         const int owned = r.OwnedPrinterCount();
         r.PrintDirect();
         EXPECT_EQ(r.PrinterObject(), p0);
         EXPECT_EQ(r.OwnedPrinterCount(), owned);
         EXPECT_EQ(log.AfterPrint, 0);
         EXPECT_TRUE(r.Run().Idle.load());
       }},
      {"ExportWithItsProgressWindowShown",
       [](TRunsRig& t, TRunsReport& r, TEventLog& log) {
         t.RenderedPages();
         TVXPrinter* p0 = r.PrinterObject();
         TRecordingFilter filter;
         bool shownProgress = false;
         r.SetShowProgress(true);
         // Runs inside the export, when the current object is the export's own. That is why its
         // client window is the progress form and why it differs from p0, although p0 is current
         // again afterwards.
         r.OnGenerationBegins = [&] {
           auto* form = dynamic_cast<TVXProgressForm*>(r.PrinterObject()->ClientWindow());
           shownProgress = form && form->Showing() && r.PrinterObject() != p0;
           // Hidden again before anything paints it (see RunsTesting.h).
           if (form) form->Hide();
         };
         r.ExportWith(filter);
         EXPECT_TRUE(shownProgress);
         EXPECT_EQ(filter.ExportingReport, &r);
         // The filter is told of the rendered object, not of the one the export itself runs on.
         EXPECT_EQ(filter.ReportPrinter, p0);
         EXPECT_EQ(filter.Calls.front(), "Start 2100 2970");
         EXPECT_EQ(filter.Calls.back(), "Finish");
         EXPECT_EQ(filter.TextsOfPage(3).back(), "Person 30");
         EXPECT_EQ(r.PrinterObject(), p0);
         // The export's changes to the run state must be undone: drawing is on again and no filter
         // is attached.
         EXPECT_TRUE(r.Run().DrawOutput);
         EXPECT_FALSE(r.Run().ExportActive);
         EXPECT_EQ(r.Run().ActiveFilter, nullptr);
         EXPECT_EQ(log.AfterPrint, 0);
       }},
      {"ExportWithoutShowProgressStillHasTheWindowAsClient",
       [](TRunsRig&, TRunsReport& r, TEventLog&) {
         TRecordingFilter filter;
         bool hiddenClient = false;
         // With ShowProgress left alone the form exists but stays hidden. It is still tied to the
         // run's own object, which is what lets a cancel from it reach the run.
         r.OnPageStarted = [&] {
           auto* form = dynamic_cast<TVXProgressForm*>(r.PrinterObject()->ClientWindow());
           hiddenClient = form && !form->Visible() && form->Printer() == r.PrinterObject();
         };
         r.ExportWith(filter);
         EXPECT_TRUE(hiddenClient);
         // Nothing was rendered before, so what the export puts back is no object at all.
         EXPECT_EQ(r.PrinterObject(), nullptr);
         EXPECT_FALSE(filter.Texts.empty());
       }},
      {"RequestsWhileBusyChangeNothing",
       [](TRunsRig& t, TRunsReport& r, TEventLog& log) {
         TVXPrinter* running = t.StartGatedPreview();
         // Taken while the worker is held. Each of the five requests must be turned down before it
         // creates a printer object, so the count and the current object stay the same.
         const int owned = r.OwnedPrinterCount();
         TRecordingFilter filter;
         r.Render();
         r.StartThreadedPreview(false);
         r.PrintDirect();
         r.ExportWith(filter);
         EXPECT_FALSE(r.NewPrinterObject());
         EXPECT_EQ(r.PrinterObject(), running);
         EXPECT_EQ(r.OwnedPrinterCount(), owned);
         EXPECT_TRUE(filter.Calls.empty());
         EXPECT_TRUE(t.fake.Driver().sheets.empty());
         t.FinishGatedPreview();
         EXPECT_EQ(running->PageCount(), 3) << "the running generation was not disturbed";
         EXPECT_EQ(log.RunsEnded, 1);
       }},
      {"AFailingRenderRaisesAndLeavesTheReportIdle",
       [](TRunsRig&, TRunsReport& r, TEventLog& log) {
         r.FailOnPage = 2;
         // A render fails on the calling thread, so the exception reaches the caller. The end of
         // the run is still told once and the object still becomes Finished.
         EXPECT_THROW(r.Render(), Exception);
         EXPECT_TRUE(r.Run().Idle.load());
         EXPECT_EQ(r.PrinterObject()->Status(), TVXPrinterStatus::Finished);
         EXPECT_EQ(log.RunsEnded, 1);
       }},
      {"AFailingDirectPrintRaisesAndRestores",
       [](TRunsRig& t, TRunsReport& r, TEventLog& log) {
         t.RenderedPages();
         TVXPrinter* p0 = r.PrinterObject();
         // Set after the reference render, which would otherwise be the run that fails.
         r.FailOnPage = 2;
         EXPECT_THROW(r.PrintDirect(), Exception);
         EXPECT_EQ(r.PrinterObject(), p0);
         EXPECT_TRUE(r.Run().Idle.load());
       }},
      {"AFailingExportRaisesAndDetachesTheFilter",
       [](TRunsRig& t, TRunsReport& r, TEventLog&) {
         t.RenderedPages();
         TVXPrinter* p0 = r.PrinterObject();
         r.FailOnPage = 2;
         TRecordingFilter filter;
         EXPECT_THROW(r.ExportWith(filter), Exception);
         EXPECT_EQ(r.PrinterObject(), p0);
         EXPECT_TRUE(r.Run().DrawOutput);
         // The filter is local to this body, so a pointer left in the run state would outlive it.
         EXPECT_EQ(r.Run().ActiveFilter, nullptr);
         EXPECT_TRUE(r.Run().Idle.load());
       }},
      {"AFailingWorkerKeepsItsPagesAndReportsOnce",
       [](TRunsRig&, TRunsReport& r, TEventLog& log) {
         TVXPrinter* shown = nullptr;
         r.OnPreview.Handler = [&](TObject* sender) { shown = dynamic_cast<TVXPrinter*>(sender); };
         r.FailOnPage = 2;
         r.StartThreadedPreview(false);
         ASSERT_TRUE(WaitIdle(r));
         // Delivers what is still queued before counting, so that a second report of the same
         // failure would show up. A worker's exception cannot reach the caller of
         // StartThreadedPreview and arrives as an error event instead.
         DeliverPosted();
         ASSERT_EQ(log.Errors.size(), 1u);
         EXPECT_EQ(log.Errors[0], "page failed");
         EXPECT_EQ(r.PrinterObject(), shown);
         EXPECT_GE(shown->AvailablePages(), 1) << "page 1 stays";
         EXPECT_NE(shown->FetchPage(1), nullptr);
         EXPECT_EQ(log.RunsEnded, 1);
       }},
      {"APrintRequestWaitsForTheWorker",
       [](TRunsRig& t, TRunsReport& r, TEventLog& log) {
         TVXPrinter* running = t.StartGatedPreview();
         running->PrintStoredPages();  // posts 1026 to the report
         DeliverPosted();
         EXPECT_TRUE(t.fake.Driver().sheets.empty()) << "refused while the worker runs";
         t.FinishGatedPreview();
         // The first request was dropped, not kept for later, so it has to be made again. Had both
         // printed, there would be 6 sheets and 2 AfterPrint events instead of 3 and 1.
         running->PrintStoredPages();
         DeliverPosted();
         EXPECT_EQ(t.fake.Driver().sheets.size(), 3u);
         EXPECT_EQ(log.AfterPrint, 1);
       }},
  };
  // Guards the table itself: a repeated name fails here, and the count at the end has to be raised
  // when a row is added.
  std::set<std::string> names;
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(names.insert(c.Name).second);
    TRunsRig rig;
    TEventLog log(*rig.report);
    c.Body(rig, *rig.report, log);
    // Destroys the report while the log is still alive. Left to the end of the scope, the log
    // would go first, since it is declared after the rig.
    rig.report.reset();
  }
  EXPECT_EQ(names.size(), 12u);
}

// ---- messages

TEST_F(Runs, APrintRequestPrintsWhenIdleOnly) {
  // No run came before, so the request generates its own three pages and does not depend on a
  // rendered object.
  PostMessage(report->Handle(), WM_VXPRINTREQUEST, 0, 0);
  DeliverPosted();
  EXPECT_EQ(fake.Driver().sheets.size(), 3u);
  fake.Driver().sheets.clear();
  StartGatedPreview();
  PostMessage(report->Handle(), WM_VXPRINTREQUEST, 0, 0);
  DeliverPosted();
  EXPECT_TRUE(fake.Driver().sheets.empty());
  FinishGatedPreview();
}

TEST_F(Runs, PreviewClosedActsOnThePrinterObjectItNames) {
  TEventLog log(*report);
  // An earlier preview, shown in a preview control, then a later run that is still busy.
  report->StartThreadedPreview(false);
  ASSERT_TRUE(WaitIdle(*report));
  TVXPrinter* earlier = report->PrinterObject();
  TFakePreview shownEarlier;
  shownEarlier.AttachPrinter(earlier);
  TVXPrinter* later = StartGatedPreview();
  // Each run gets an object of its own, which is what lets the message name one of them by its
  // address.
  ASSERT_NE(later, earlier);
  const int owned = report->OwnedPrinterCount();

  // A real printer object that the report does not own. Its address must be ignored just as a null
  // one is.
  TVXPrinter stranger;
  for (std::intptr_t unknown : {std::intptr_t(0), reinterpret_cast<std::intptr_t>(&stranger)}) {
    // SendMessage runs the handler before it returns, so the counts can be checked at once without
    // DeliverPosted.
    SendMessage(report->Handle(), WM_VXPREVIEWCLOSED, 0, unknown);
    EXPECT_EQ(report->OwnedPrinterCount(), owned) << "ignored";
  }
  // The earlier preview's object: its preview ends and it goes; the later run goes on.
  SendMessage(report->Handle(), WM_VXPREVIEWCLOSED, 0, reinterpret_cast<std::intptr_t>(earlier));
  EXPECT_EQ(log.AfterPreview, 1);
  EXPECT_EQ(report->OwnedPrinterCount(), owned - 1);
  // The preview must forget the freed object, or it would keep a dangling pointer.
  EXPECT_EQ(shownEarlier.ShownPrinter(), nullptr);
  // Both cancel flags are checked, the object's and the run's, since either one would stop the
  // later run.
  EXPECT_FALSE(later->CancelRequested());
  EXPECT_FALSE(report->Run().CancelRequested.load());
  // The running one's: the run is cancelled, and its end lets the object go.
  SendMessage(report->Handle(), WM_VXPREVIEWCLOSED, 0, reinterpret_cast<std::intptr_t>(later));
  // The object is only marked here, because the worker is still drawing on it. It is freed once
  // the run has ended, after which neither later nor previewed may be used.
  EXPECT_TRUE(later->CancelRequested());
  FinishGatedPreview();
  EXPECT_EQ(report->PrinterObject(), nullptr);
  EXPECT_EQ(report->OwnedPrinterCount(), 0);
  // A later run has no client to copy.
  report->Render();
  EXPECT_EQ(report->PrinterObject()->ClientWindow(), nullptr);
}

TEST_F(Runs, PagesAvailableFetchesPageOneByTheLowSixteenBits) {
  report->Render();
  // 2 comes first, while no page has been fetched yet, and must leave the page null. 65537 is
  // 0x10001, whose low sixteen bits are 1, so it counts as page one.
  for (std::intptr_t w : {std::intptr_t(2), std::intptr_t(1), std::intptr_t(65537)}) {
    SCOPED_TRACE(w);
    PostMessage(report->Handle(), WM_VXPAGESAVAILABLE, w, 0);
    DeliverPosted();
    EXPECT_EQ(report->DesignPreviewPage() != nullptr, w != 2);
  }
}

// ---- cancel, client copying, and the printer objects the report frees

TEST_F(Runs, EitherCancelFlagStopsADirectPrintWithoutAfterPrint) {
  TEventLog log(*report);
  for (bool byProgressWindow : {false, true}) {
    SCOPED_TRACE(byProgressWindow);
    fake.Driver().log.clear();
    fake.Driver().sheets.clear();
    report->OnPageStarted = [&] {
      // Acts when page 2 starts, so that the job is already under way and has to be aborted rather
      // than never begun.
      if (report->StartedPages != 2) return;
      if (byProgressWindow)
        dynamic_cast<TVXProgressForm*>(report->PrinterObject()->ClientWindow())->CancelButton->Click();
      else
        report->CancelRun();
    };
    report->PrintDirect();
    // The last thing the driver saw must be the abort. The log is cleared on each pass, so the
    // entry belongs to this pass's run.
    EXPECT_EQ(fake.Driver().log.back(), "abort");
    EXPECT_EQ(log.AfterPrint, 0);
    EXPECT_TRUE(report->Run().Idle.load());
  }
}

TEST_F(Runs, ACancelFromTheProgressWindowBeforeTheDocumentBeginsStopsTheRun) {
  // Cancel pressed while BeforePrint lets messages through, before the document begins.
  struct Row {
    const char* name;
    bool exporting;
  };
  for (const Row& row : {Row{"direct print", false}, Row{"export", true}}) {
    SCOPED_TRACE(row.name);
    TEventLog log(*report);
    fake.Driver().log.clear();
    fake.Driver().sheets.clear();
    report->OnGenerationBegins = [&] {
      // The client window is the progress form even though ShowProgress was not set here, so its
      // button can be clicked while it is hidden. The reference cast throws if the client is
      // something else.
      dynamic_cast<TVXProgressForm*>(report->PrinterObject()->ClientWindow())->CancelButton->Click();
    };
    TRecordingFilter filter;
    if (row.exporting)
      report->ExportWith(filter);
    else
      report->PrintDirect();
    EXPECT_TRUE(fake.Driver().sheets.empty());
    // Searches the whole log, because a run stopped this early must not have ended a job at any
    // point.
    EXPECT_EQ(std::count(fake.Driver().log.begin(), fake.Driver().log.end(), "end"), 0) << "no job submitted";
    EXPECT_TRUE(filter.Texts.empty()) << "no row reached the filter";
    EXPECT_EQ(log.AfterPrint, 0);
    EXPECT_TRUE(report->Run().Idle.load());
    report->OnGenerationBegins = nullptr;
  }
}

TEST_F(Runs, AFailedDirectPrintSubmitsNothingFiresNoAfterPrintAndReportsOnce) {
  TEventLog log(*report);
  report->FailOnPage = 2;
  // The print a preview asks for, as its Print button does.
  PostMessage(report->Handle(), WM_VXPRINTREQUEST, 0, 0);
  // The failure happens inside a message handler, so it is not thrown out of this call. It must
  // turn up in log.Errors exactly once.
  DeliverPosted();
  EXPECT_EQ(std::count(fake.Driver().log.begin(), fake.Driver().log.end(), "end"), 0) << "nothing submitted";
  EXPECT_EQ(fake.Driver().log.back(), "abort");
  EXPECT_EQ(log.AfterPrint, 0);
  EXPECT_EQ(log.Errors, std::vector<std::string>{"page failed"});
  EXPECT_TRUE(report->Run().Idle.load());
}

TEST_F(Runs, AnExportDetachesItsFilterBeforeItsEndIsTold) {
  TRecordingFilter filter;
  // A handler of the end that starts the next run.
  bool filterAttachedAtEnd = true;
  bool first = true;
  report->OnRunEnded.Handler = [&](TObject*) {
    // The render started below ends too and calls this handler again. std::exchange returns true
    // on the first call only, so the second call returns here instead of rendering without end.
    if (!std::exchange(first, false)) return;
    filterAttachedAtEnd = report->Run().ExportActive || report->Run().ActiveFilter || !report->Run().DrawOutput;
    const std::size_t exported = filter.Texts.size();
    // The report must already accept a new run while the end of the last one is being told. A
    // refused render would leave no object for the page count at the end.
    report->Render();
    EXPECT_EQ(filter.Texts.size(), exported) << "the render's texts went to the old filter";
  };
  report->ExportWith(filter);
  EXPECT_FALSE(filterAttachedAtEnd);
  EXPECT_EQ(report->PrinterObject()->PageCount(), 3) << "the render ran";
}

TEST_F(Runs, APreviewShowingAnotherObjectIsNotCopiedAsClient) {
  report->Render();
  TVXPrinter* rendered = report->PrinterObject();
  TFakePreview showsRendered;
  showsRendered.AttachPrinter(rendered);
  // At this point the preview shows the object that is current, so the new object takes it over as
  // its client.
  report->Render();
  EXPECT_EQ(report->PrinterObject()->ClientWindow(), &showsRendered) << "it shows the current object";
  TFakePreview other;
  other.AttachPrinter(rendered);
  // The current object is now the second one, and it names showsRendered as its client. Neither
  // preview was attached to that second object, so the third gets no client.
  report->Render();
  EXPECT_EQ(report->PrinterObject()->ClientWindow(), nullptr);
  // Both previews are locals that go before the fixture's report does, so they are detached first.
  other.AttachPrinter(nullptr);
  showsRendered.AttachPrinter(nullptr);
}

namespace fs = std::filesystem;

// The page files go to a folder of the test's own, which other tests running beside it
// do not write to.
class TPrivateTempFolder {
 public:
  TPrivateTempFolder() {
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. hadOne_ tells a variable that was unset from one that was set to an empty value.
    if (const char* t = std::getenv("TMPDIR")) saved_ = t, hadOne_ = true;
    setenv("TMPDIR", dir_.Path().c_str(), 1);
  }
  // Runs before the member dir_ is destroyed, so TMPDIR is back to its old value by the time the
  // folder object goes.
  ~TPrivateTempFolder() {
    if (hadOne_)
      setenv("TMPDIR", saved_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::set<std::string> PageFiles() const {
    std::set<std::string> names;
    // rfind with position 0 matches only at the start of the name, so this is a prefix test.
    for (const auto& e : fs::directory_iterator(dir_.Path()))
      if (e.path().filename().string().rfind("VXP", 0) == 0) names.insert(e.path().string());
    return names;
  }

 private:
  TTempDir dir_;
  std::string saved_;
  bool hadOne_ = false;
};

TEST_F(Runs, TwentyPreviewsOpenedAndClosedLeaveAtMostTwoPrinterObjects) {
  // Made before the report of this test, so that the report's page files land in this folder, and
  // still alive when the report is reset at the end.
  TPrivateTempFolder folder;
  auto PageFiles = [&] { return folder.PageFiles(); };
  // Enough rows that every preview's pages outgrow memory into a "VXP" file.
  report = std::make_unique<TRunsReport>(400);
  const std::set<std::string> before = PageFiles();
  TFakePreview preview;
  report->OnPreview.Handler = [&](TObject* sender) { preview.AttachPrinter(dynamic_cast<TVXPrinter*>(sender)); };
  // Each pass makes two printer objects, one for the render and one for the preview. If they were
  // not freed, 40 would pile up over the 20 passes.
  for (int i = 0; i < 20; ++i) {
    report->Render();
    report->StartThreadedPreview(false);
    ASSERT_TRUE(WaitIdle(*report));
    preview.AttachPrinter(nullptr);  // the preview closes
    DeliverPosted();
    EXPECT_LE(report->OwnedPrinterCount(), 2) << i;
  }
  // Without this check the limits on files would also hold if no page had ever been written to
  // disk. The limit below allows one file for each of the two objects that may remain.
  EXPECT_GT(PageFiles().size(), before.size()) << "the pages outgrew memory";
  EXPECT_LE(PageFiles().size(), before.size() + 2);
  report.reset();
  EXPECT_EQ(PageFiles(), before);
}

TEST_F(Runs, TheFormRefusesToCloseDuringADirectPrint) {
  auto form = std::make_unique<TForm>(nullptr);
  report = std::make_unique<TRunsReport>(kRows, form.get());
  // Starts as true, so the test also fails if no page is ever started and the handler never runs.
  bool closedDuring = true;
  report->OnPageStarted = [&] { closedDuring = form->CloseQuery(); };
  report->PrintDirect();
  EXPECT_FALSE(closedDuring);
  EXPECT_TRUE(form->CloseQuery());
  // Gives up the pointer without deleting, since the form deletes the report it owns. Keeping it
  // would delete the report twice.
  report.release();  // the form owns it
  form.reset();
}

TEST_F(Runs, TheOwnersDestructionCancelsAndJoinsTheWorker) {
  auto form = std::make_unique<TForm>(nullptr);
  // The rig's own report is not used here; the one that matters belongs to the form, which is why
  // it is held by a plain pointer.
  report.reset();
  auto* owned = new TRunsReport(kRows, form.get());
  owned->GateRow = 5;
  owned->Gate.Close();
  owned->StartThreadedPreview(false);
  ASSERT_TRUE(owned->Gate.WaitForArrival());
  // Destroying the form waits for the worker, and the worker is held at the gate, so another
  // thread has to open it or both would wait forever. The pause gives the destruction time to
  // begin first.
  std::thread opener([owned] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    owned->Gate.Open();
  });
  form.reset();  // the data set goes too
  // A std::thread that is still joinable when destroyed ends the program.
  opener.join();
  EXPECT_EQ(UnjoinedThreadCount(), 0);
  // Messages still queued are delivered after their report is gone and must do no harm.
  DeliverPosted();
}

// ---- the print dialog

struct TAnsweringRunner : TPrintDialogRunner {
  // Plays the user: it edits the data as the dialog would and returns true for OK or false for
  // Cancel. It must be set before Run is called.
  std::function<bool(TPrintDlgData&)> Answer;
  TPrintDlgData Seen;
  int Calls = 0;
  bool Run(TPrintDlgData& data) override {
    ++Calls;
    // Copied before Answer can change anything, so Seen holds what the report offered and not what
    // the user chose.
    Seen = data;
    return Answer(data);
  }
};

class PrintDialog : public ::testing::Test, public TRunsRig {
 protected:
  // Two printers, so that choosing "Second" gives index 1, which can be told from the unset index
  // -1 and from the first printer.
  PrintDialog() : TRunsRig({TFakePrinterDriver::A4Printer("First", true), TFakePrinterDriver::A4Printer("Second")}) {}
  void SetUp() override {
    auto r = std::make_unique<TAnsweringRunner>();
    // The plain pointer is kept because ownership moves away in the next line. It is valid until
    // TearDown replaces the runner.
    runner = r.get();
    SetPrintDialogRunner(std::move(r));
    runner->Answer = [](TPrintDlgData&) { return true; };
  }
  void TearDown() override {
    SetPrintDialogRunner(nullptr);
  }
  TAnsweringRunner* runner = nullptr;
};

// The dialog offers real limits only after a run with pages: 50 rows give five pages, hence 1 to
// 5. With no run or no pages the open range 0 to 9999 is offered.
TEST_F(PrintDialog, ThePageRangeOffered) {
  struct Case {
    const char* name;
    int rows;
    bool render;
    int min, max;
  } cases[] = {{"BeforeAnyRun", kRows, false, 0, 9999}, {"AfterARender", 50, true, 1, 5}, {"NoPages", 0, true, 0, 9999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report = std::make_unique<TRunsReport>(c.rows);
    // Lets the case with 0 rows end with no pages at all.
    report->SetPrintIfEmpty(false);
    if (c.render) report->Render();
    if (c.render) ASSERT_EQ(report->PrinterObject()->Status(), TVXPrinterStatus::Finished);
    report->RunPrintDialog(nullptr);
    EXPECT_EQ(runner->Seen.MinPage, c.min);
    EXPECT_EQ(runner->Seen.MaxPage, c.max);
    if (c.min == 1) {
      EXPECT_EQ(runner->Seen.FromPage, 1);
      EXPECT_EQ(runner->Seen.ToPage, c.max);
    }
    EXPECT_TRUE(runner->Seen.Flags & PD_NOSELECTION);
    EXPECT_FALSE(runner->Seen.Flags & PD_NOPAGENUMS);
    // Tag carries the dialog's outcome: 0 when confirmed, 1 when cancelled or when there is no
    // printer. A report that is busy leaves it as it was.
    EXPECT_EQ(report->Tag(), 0);
  }
}

TEST_F(PrintDialog, ChoicesAreKeptOnlyWhenConfirmed) {
  report->PrinterSettings().Copies = 2;
  report->PrinterSettings().FirstPage = 4;
  // Edits the data and then cancels: the printer index must stay -1 and the first page 4, not
  // become 1 and 7.
  runner->Answer = [](TPrintDlgData& d) {
    d.Device = "Second";
    d.FromPage = 7;
    return false;
  };
  report->RunPrintDialog(nullptr);
  EXPECT_EQ(report->Tag(), 1);
  EXPECT_EQ(report->PrinterSettings().FirstPage, 4);
  EXPECT_EQ(report->PrinterSettings().PrinterIndex, -1);

  runner->Answer = [](TPrintDlgData& d) {
    d.Device = "Second";
    // Works on a copy, because the device mode is held through a shared pointer and the copy of
    // the data in Seen may hold the same one.
    d.DevMode = std::make_shared<TDeviceMode>(*d.DevMode);
    d.DevMode->DeviceName = "Second";
    d.DevMode->Copies = 3;
    d.Copies = 1;  // the device mode keeps the count
    d.DevMode->Orientation = DMORIENT_LANDSCAPE;
    d.Flags = (d.Flags & ~PD_SELECTION) | PD_PAGENUMS;
    d.FromPage = 2;
    d.ToPage = 3;
    return true;
  };
  report->RunPrintDialog(nullptr);
  // The count is offered through the device mode, so this field is 0 although the settings held 2.
  // On the way back the 3 from the device mode wins over the 1 set here.
  EXPECT_EQ(runner->Seen.Copies, 0);
  EXPECT_EQ(report->Tag(), 0);
  EXPECT_EQ(report->PrinterSettings().Copies, 3);
  EXPECT_EQ(report->PrinterSettings().PrinterIndex, 1);
  EXPECT_EQ(report->Page().Orientation(), TPrinterOrientation::poLandscape);
  EXPECT_EQ(report->PrinterSettings().FirstPage, 2);
  EXPECT_EQ(report->PrinterSettings().LastPage, 3);

  runner->Answer = [](TPrintDlgData& d) {
    // With neither flag set the user wants all pages, which the settings express as 0 and 0. The
    // earlier range of 2 to 3 must not survive.
    d.Flags &= ~(PD_PAGENUMS | PD_SELECTION);
    return true;
  };
  report->RunPrintDialog(nullptr);
  EXPECT_EQ(report->PrinterSettings().FirstPage, 0);
  EXPECT_EQ(report->PrinterSettings().LastPage, 0);
  EXPECT_EQ(report->PrinterSettings().PrinterIndex, 1) << "the chosen printer stays chosen";
}

TEST_F(PrintDialog, WithoutPrintersNothingIsChosen) {
  SetPrinterDriver(std::make_unique<TFakePrinterDriver>());
  report->PrinterSettings().Copies = 2;
  report->RunPrintDialog(nullptr);
  // The dialog is not opened at all, yet the tag reads 1 as after a cancel.
  EXPECT_EQ(runner->Calls, 0);
  EXPECT_EQ(report->Tag(), 1);
  EXPECT_EQ(report->PrinterSettings().Copies, 2);
}

TEST_F(PrintDialog, RefusedWhileBusy) {
  // A value the dialog never sets itself, which shows that a refused call leaves the tag untouched
  // instead of reporting a cancel.
  report->SetTag(999);
  StartGatedPreview();
  report->RunPrintDialog(nullptr);
  EXPECT_EQ(runner->Calls, 0);
  EXPECT_EQ(report->Tag(), 999);
  FinishGatedPreview();
}

}  // namespace
