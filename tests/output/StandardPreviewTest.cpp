// The ready-made preview window, offscreen, on printer objects that a worker thread fills:
// its definition, the buttons that follow the printer object, the key table, the progress
// rule, printing by the master's state, saving through the export-filter library, loading
// (also files that will not open), closing, and the preview interface that opens it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/VXExport.h"
#include "output/VXPrev.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/KeyCodes.h"
#include "tests/TestSupport.h"
#include "tests/platform/forms/FileDialogTestSupport.h"
#include "tests/output/ExportTestSupport.h"
#include "tests/output/PrinterTestSupport.h"

namespace {

using namespace printer_test;

// A report as the window sees it: it takes the print request and the preview-closed
// message, and says whether its own run is busy.
class TReportDouble : public TFakeClient, public TVXPrinterMaster {
 public:
  HWND MasterHandle() override { return Handle(); }
  bool OwnRunBusy() override { return Busy; }
  bool Busy = false;
  // Reduces the recorded messages to their numbers, in order of arrival, so a test can compare
  // them with a plain list. An empty list therefore means that nothing reached the report. Seen
  // keeps growing until a test clears it.
  std::vector<unsigned> Received() const {
    std::vector<unsigned> m;
    for (const TSeenMessage& s : Seen) m.push_back(s.Msg);
    return m;
  }
};

// Runs the preview window against a fake driver, a report double as master, canned file dialog
// answers and recorded message boxes, so no test waits for a user. The members are built before
// SetUp runs, so the fake driver is already in place when the units are started.
class StandardPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFormsModule();
    StartReportPrinterUnit();
    StartStandardPreview();
    StartExportFilters();
    // What the application reports as an unhandled exception is collected here instead of being
    // shown. Tests check the list for emptiness or for a count of failures. The handler captures
    // the fixture, which is why TearDown has to take it away again.
    TApplication::Instance().OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
    // Records the text and answers OK at once; a real box would hold up the test until somebody
    // closed it.
    SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return IDOK;
    });
    // The plain pointer is taken before ownership moves to the dialog module. Tests set answers
    // and read requests through it, and it may be used only until TearDown replaces the runner.
    auto r = std::make_unique<TAnsweringRunner>();
    dialogs = r.get();
    SetFileDialogRunner(std::move(r));
    printer.SetMaster(&report);
  }
  void TearDown() override {
    // Windows that a test has closed free themselves through posted events. Delivering those first
    // leaves the loop below only the windows that are still open.
    DeliverPosted();
    // Walks a copy of the form list, because freeing a preview takes it out of the screen's own
    // list while the loop is running. Other forms are left alone.
    for (TCustomForm* f : std::vector<TCustomForm*>(TScreen::Instance().Forms()))
      if (dynamic_cast<TVXStandardPreview*>(f)) delete f;
    // The runner, the hook and the exception handler outlive a single test unless removed. Two of
    // them hold the fixture's address, so they must be gone before the fixture is.
    SetFileDialogRunner(nullptr);
    SetMessageBoxHook(nullptr);
    TApplication::Instance().OnException = nullptr;
    StopStandardPreview();
    StopReportPrinterUnit();
  }

  // Creates the window with the application as its owner and shows it. The caller gets a pointer
  // it need not delete: the window frees itself after closing, or TearDown frees it. The pointer
  // is no longer valid once a close has been delivered.
  TVXStandardPreview* Open(TVXPrinter* p) {
    auto* w = new TVXStandardPreview(&TApplication::Instance(), p);
    // The style paints scroll bars through Qt's own worker threads, whose hand-over the
    // thread checker cannot follow; nothing here depends on the bars.
    w->VXPreview->HorzScrollBar().SetVisible(false);
    w->VXPreview->VertScrollBar().SetVisible(false);
    w->ShowWithStatus();
    return w;
  }
  // Panel 0 holds the progress and panel 1 the page position, such as "Page 1 of 3".
  static std::string Status(TVXStandardPreview& w, int panel) { return w.StatusBar->Panels()[panel].Text(); }
  // Sends the key to the native window, so it takes the window's real key path instead of calling
  // the handler directly. The event is sent, not queued: its effects can be checked as soon as
  // this returns. The window must have been shown, since it has no native handle to send to before
  // that.
  static void Press(TVXStandardPreview& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(w.Peer()->windowHandle(), &e);
  }
  // A saved report of n pages.
  std::string SavedReport(int n, const std::string& name) {
    // A separate printer object makes the pages, so the fixture's printer keeps its own document,
    // status and client window.
    TVXPrinter source;
    MakeDocument(source, n);
    const std::string file = dir.File(name);
    source.StoreSavedReport(file);
    return file;
  }
  static int Windows() {
    int n = 0;
    for (TCustomForm* f : TScreen::Instance().Forms()) n += dynamic_cast<TVXStandardPreview*>(f) != nullptr;
    return n;
  }

  // The order of these members matters. The fake driver is declared before the printer object, so
  // it is installed before the printer is constructed and removed after the printer is destroyed.
  // The report likewise outlives the printer that has it as master.
  TFakeDriverScope fake{{OfficePrinter()}};
  TReportDouble report;
  TVXPrinter printer;
  TAnsweringRunner* dialogs = nullptr;
  TTempDir dir;
  std::vector<std::string> errors;
  std::vector<std::string> boxes;
};

TEST_F(StandardPreview, ItsDefinitionGivesItsSettingsComponentsAndButtons) {
  // Built directly and not through Open, which would switch off the scroll bars and show the
  // window; here the settings are checked as the constructor leaves them.
  auto* w = new TVXStandardPreview(&TApplication::Instance(), &printer);
  EXPECT_EQ(w->Owner(), &TApplication::Instance());
  EXPECT_EQ(w->Text(), "Print Preview");
  EXPECT_EQ(w->Width(), 652);
  EXPECT_EQ(w->Height(), 579);
  EXPECT_EQ(w->Position(), TPosition::poScreenCenter);
  EXPECT_EQ(w->Color(), clBtnFace);
  EXPECT_TRUE(w->KeyPreview());
  EXPECT_TRUE(w->ShowHint());
  EXPECT_EQ(w->WindowState(), TWindowState::wsMaximized);
  EXPECT_TRUE(w->HorzScrollBar().Tracking()) << "FormCreate ran";
  EXPECT_EQ(w->OnClose.MethodName, "FormClose");
  EXPECT_EQ(w->OnKeyDown.MethodName, "FormKeyDown");
  EXPECT_EQ(w->OnResize.MethodName, "FormResize");

  std::vector<std::string> names;
  for (TComponent* c : w->Components()) names.push_back(c->Name());
  // Compared as a sequence, so a component that is added, renamed or created in another order
  // fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"StatusBar", "ToolBar1", "ToolButton1", "ZoomFit", "Zoom100",
                                             "ZoomToWidth", "Separator1", "FirstPage", "PreviousPage",
                                             "ToolButton2", "LastPage", "Separator2", "PrintSetup", "Print",
                                             "Separator3", "SaveReport", "LoadReport", "Separator4", "ExitButton",
                                             "VXPreview", "Images"}));
  ASSERT_EQ(w->StatusBar->Panels().Count(), 2);
  EXPECT_EQ(w->StatusBar->Panels()[0].Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(w->StatusBar->Panels()[0].Width(), 40);
  EXPECT_EQ(Status(*w, 0), "0%");
  EXPECT_EQ(w->StatusBar->Panels()[1].Width(), 50);
  EXPECT_EQ(Status(*w, 1), "Page");
  EXPECT_TRUE(w->ToolBar1->Flat());
  EXPECT_TRUE(w->ToolBar1->AutoSize());
  EXPECT_EQ(w->ToolBar1->BorderWidth(), 2);
  EXPECT_EQ(w->ToolBar1->Images(), w->Images);
  EXPECT_EQ(w->Images->Count(), 13);

  struct Button {
    TToolButton* button;
    TToolButtonStyle style;
    const char* hint;
    int image;
    const char* click;
  };
  using S = TToolButtonStyle;
  // The columns are button, style, hint, image index and click method. Two rows are easy to
  // misread: the next-page button is named ToolButton2, and Save Report has image 10 while Load
  // Report, which follows it, has image 9.
  const Button table[] = {
      {w->ToolButton1, S::tbsDivider, "", 12, ""},
      {w->ZoomFit, S::tbsCheck, "Zoom to fit", 0, "ZoomToFitClick"},
      {w->Zoom100, S::tbsCheck, "100%", 1, "ZoomTo100Click"},
      {w->ZoomToWidth, S::tbsCheck, "Zoom to width", 2, "ZoomToWidthClick"},
      {w->Separator1, S::tbsDivider, "", 3, ""},
      {w->FirstPage, S::tbsButton, "First page", 3, "FirstPageClick"},
      {w->PreviousPage, S::tbsButton, "Previous page", 4, "PrevPageClick"},
      {w->ToolButton2, S::tbsButton, "Next page", 5, "NextPageClick"},
      {w->LastPage, S::tbsButton, "Last page", 6, "LastPageClick"},
      {w->Separator2, S::tbsDivider, "", 7, ""},
      {w->PrintSetup, S::tbsButton, "Printer setup", 7, "PrintSetupClick"},
      {w->Print, S::tbsButton, "Print", 8, "PrintClick"},
      {w->Separator3, S::tbsDivider, "", 9, ""},
      {w->SaveReport, S::tbsButton, "Save Report", 10, "SaveClick"},
      {w->LoadReport, S::tbsButton, "Load Report", 9, "LoadClick"},
      {w->Separator4, S::tbsDivider, "", 11, ""},
  };
  for (const Button& b : table) {
    EXPECT_EQ(b.button->Style(), b.style) << b.button->Name();
    EXPECT_EQ(b.button->Hint(), b.hint) << b.button->Name();
    EXPECT_EQ(b.button->ImageIndex(), b.image) << b.button->Name();
    EXPECT_EQ(b.button->OnClick.MethodName, b.click) << b.button->Name();
    // Only the check-style buttons, the three zoom modes, are expected to be grouped, so the
    // expectation is derived from the style and needs no column of its own.
    EXPECT_EQ(b.button->Grouped(), b.style == S::tbsCheck) << b.button->Name();
  }
  EXPECT_TRUE(w->ZoomToWidth->Down());
  EXPECT_FALSE(w->ZoomFit->Down());
  EXPECT_EQ(w->ExitButton->Text(), "&Close");
  EXPECT_EQ(w->ExitButton->Width(), 40);
  EXPECT_EQ(w->ExitButton->Height(), 22);
  EXPECT_EQ(w->ExitButton->OnClick.MethodName, "ExitClick");

  EXPECT_EQ(w->VXPreview->Align(), TAlign::alClient);
  EXPECT_TRUE(w->VXPreview->HorzScrollBar().Tracking());
  EXPECT_TRUE(w->VXPreview->VertScrollBar().Tracking());
  EXPECT_EQ(w->VXPreview->OnPageAvailable.MethodName, "VXPreviewPageAvailable");
  EXPECT_EQ(w->VXPreview->OnProgressUpdate.MethodName, "VXPreviewProgressUpdate");
  EXPECT_EQ(w->Printer(), &printer);
  EXPECT_EQ(printer.ClientWindow(), w->VXPreview);
  EXPECT_EQ(w->ShownProgress(), 0);
  // Nothing is finished yet: nothing to print, save or set up.
  EXPECT_FALSE(w->Print->Enabled());
  EXPECT_FALSE(w->SaveReport->Enabled());
  EXPECT_FALSE(w->PrintSetup->Enabled());
  delete w;
}

TEST_F(StandardPreview, TheCaptionIsThePrinterObjectsTitleWhenItHasOne) {
  printer.SetTitle("Sales by region");
  TVXStandardPreview* w = Open(&printer);
  EXPECT_EQ(w->Text(), "Sales by region");
  EXPECT_TRUE(w->Showing());
  EXPECT_EQ(w->Peer()->windowState() & Qt::WindowMaximized, Qt::WindowMaximized);
}

TEST_F(StandardPreview, ButtonsAndStatusFollowTheRunAsTheWorkerFillsThePages) {
  // Printer setup needs a handler before its button can become enabled. The second printer object
  // further down has none, and its button stays disabled although its document is finished.
  printer.OnPrinterSetup.Handler = [](TObject*) {};
  TVXStandardPreview* w = Open(&printer);
  // Three pages with the gate before the third: the worker starts and draws pages 1 and 2, then
  // waits. The page count is therefore a steady 2 while the checks run, whatever the thread
  // timing.
  TPageWorker worker(printer, 3, 3);
  // Waiting before page 3: page 1 stored, page 2 still being drawn.
  ASSERT_TRUE(worker.WaitAtGate());
  // The worker's announcements are posted to this thread and change nothing in the window until
  // they are delivered here. Join does the same for those posted after the gate.
  DeliverPosted();
  EXPECT_EQ(Status(*w, 1), "Page 1 of 2");
  EXPECT_TRUE(w->VXPreview->PageImage()->PageShown());
  EXPECT_FALSE(w->Print->Enabled()) << "still generating";
  EXPECT_FALSE(w->SaveReport->Enabled());
  EXPECT_FALSE(w->PrintSetup->Enabled());
  worker.Join();
  EXPECT_EQ(Status(*w, 1), "Page 1 of 3");
  EXPECT_TRUE(w->Print->Enabled());
  EXPECT_TRUE(w->SaveReport->Enabled()) << "saving is possible exactly when printing is";
  EXPECT_TRUE(w->PrintSetup->Enabled());

  // A printer object that is finished already when its window opens.
  TVXPrinter done;
  MakeDocument(done, 2);
  TVXStandardPreview* second = Open(&done);
  EXPECT_TRUE(second->Print->Enabled());
  EXPECT_TRUE(second->SaveReport->Enabled());
  EXPECT_FALSE(second->PrintSetup->Enabled()) << "no report to set the printer up for";
  EXPECT_EQ(Status(*second, 1), "Page 1 of 2");
}

TEST_F(StandardPreview, TheKeyTableWithShiftExactlyCtrl) {
  TVXStandardPreview* w = Open(&printer);
  // No gate is given, so the worker runs straight through its six pages. Join waits for it and
  // delivers its messages, so the document is finished before the first key is pressed.
  TPageWorker(printer, 6).Join();
  const auto none = Qt::NoModifier;
  const auto ctrl = Qt::ControlModifier;
  const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  struct Row {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int from, to;
  };
  // Each row starts on page from and must end on page to. Ctrl counts only without Shift: from
  // page 4, Ctrl+PgUp goes to page 1, while Ctrl+Shift+PgUp goes to page 3 just as plain PgUp
  // does. Home and End give the same result with any of the modifiers listed.
  const Row rows[] = {
      {"PgUp", Qt::Key_PageUp, none, 4, 3},           {"Ctrl+PgUp", Qt::Key_PageUp, ctrl, 4, 1},
      {"Ctrl+Shift+PgUp", Qt::Key_PageUp, ctrlShift, 4, 3}, {"PgDn", Qt::Key_PageDown, none, 4, 5},
      {"Ctrl+PgDn", Qt::Key_PageDown, ctrl, 4, 6},    {"Ctrl+Shift+PgDn", Qt::Key_PageDown, ctrlShift, 4, 5},
      {"End", Qt::Key_End, none, 2, 6},               {"Ctrl+End", Qt::Key_End, ctrl, 2, 6},
      {"Ctrl+Shift+End", Qt::Key_End, ctrlShift, 2, 6}, {"Home", Qt::Key_Home, none, 4, 1},
      {"Ctrl+Home", Qt::Key_Home, ctrl, 4, 1},        {"Ctrl+Shift+Home", Qt::Key_Home, ctrlShift, 4, 1},
      {"PgDn on the last page", Qt::Key_PageDown, none, 6, 6}, {"PgUp on page 1", Qt::Key_PageUp, none, 1, 1},
      {"another key", Qt::Key_Down, none, 4, 4},
  };
  for (const Row& r : rows) {
    w->VXPreview->SetPageNumber(r.from);
    // The panel is blanked so that its text proves the key was handled. For PgDn on page 6 the
    // page number stays 6 either way, and only the rewritten "Page 6 of 6" shows that the handler
    // ran. The Down key is exempt below because it is not in the window's table.
    w->StatusBar->Panels()[1].SetText("");
    Press(*w, r.key, r.modifiers);
    EXPECT_EQ(w->VXPreview->PageNumber(), r.to) << r.name;
    if (r.key != Qt::Key_Down) {
      EXPECT_EQ(Status(*w, 1), "Page " + std::to_string(r.to) + " of 6") << r.name;
    }
  }
  EXPECT_EQ(report.Received(), std::vector<unsigned>{}) << "no key closed the window";
}

TEST_F(StandardPreview, ProgressShowsInStepsOfFiveAndEndsCleared) {
  TVXStandardPreview* w = Open(&printer);
  auto progress = [&](int p) {
    printer.AnnounceProgress(p);
    DeliverPosted();
    return Status(*w, 0);
  };
  EXPECT_EQ(progress(3), "0%") << "3 changes nothing";
  EXPECT_EQ(progress(0), "");
  // A value is shown once it is at least 5 above the last one shown. After the 0 above, 3 is too
  // small, 5 appears, 7 is only 2 further and leaves "5%", and 12 is 7 further and appears as it
  // is, not rounded to a multiple of 5. The value 100 clears the text.
  const std::pair<int, const char*> rows[] = {{3, ""}, {5, "5%"}, {7, "5%"}, {12, "12%"}, {100, ""}};
  for (auto [p, shown] : rows) EXPECT_EQ(progress(p), shown) << p;
  // The panel is empty but the remembered value is 100, which is why the 50 that follows is
  // ignored.
  EXPECT_EQ(w->ShownProgress(), 100);
  EXPECT_EQ(progress(50), "") << "the progress shown never goes down";
}

TEST_F(StandardPreview, PrintAsksTheMasterOnlyWhenItsRunIsNotBusy) {
  MakeDocument(printer, 2);
  TVXStandardPreview* w = Open(&printer);
  // Counts the jobs started on the Office queue with an empty title, which is what a printer
  // object without a title gives. The driver's log is never cleared here, so the number covers the
  // whole test so far.
  auto jobs = [&] { return std::count(fake.Driver().log.begin(), fake.Driver().log.end(), "start Office \"\""); };

  report.Busy = true;
  w->PrintClick(w->Print);
  DeliverPosted();
  EXPECT_EQ(report.Received(), std::vector<unsigned>{}) << "a busy report is not asked";

  report.Busy = false;  // an idle report, or a composite report's window
  w->PrintClick(w->Print);
  DeliverPosted();
  EXPECT_EQ(report.Received(), std::vector<unsigned>{WM_VXPRINTREQUEST});
  EXPECT_EQ(jobs(), 0) << "the report prints itself afresh";

  // With no master to ask, the click prints the stored pages itself, and does so before it
  // returns: no posted messages are delivered before the checks. Two stored pages make two sheets.
  printer.SetMaster(nullptr);
  w->PrintClick(w->Print);
  EXPECT_EQ(jobs(), 1) << "without a master the stored pages are printed";
  EXPECT_EQ(fake.Driver().sheets.size(), 2u);
}

TEST_F(StandardPreview, TheSaveDialogOffersTheSavedReportAndEveryRegisteredFilter) {
  MakeDocument(printer, 2);
  TVXStandardPreview* w = Open(&printer);
  // The report's export: every filter gets one page with two cells.
  printer.OnExport.Handler = [](TVXExportFilter& f) {
    TFont font = FontOfSize(10);
    RunExport(f, {{{100, 100, "Region"}, {600, 100, "Sales"}}}, font);
  };
  // The component count is taken before the first dialog; finding it unchanged afterwards shows
  // that no dialog was left with the application as owner.
  const int owned = TApplication::Instance().ComponentCount();

  w->SaveClick(w->SaveReport);  // cancelled
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_TRUE(dialogs->Asked[0].Save);
  EXPECT_EQ(dialogs->Asked[0].Title, "Save report");
  EXPECT_EQ(dialogs->Asked[0].Filter, "Lumbrel file(*.VXP)|*.VXP") << "no filter component: the saved report only";
  EXPECT_EQ(dialogs->Asked[0].DefaultExt, "VXP");
  EXPECT_EQ(dialogs->Asked[0].FilterIndex, 1);
  EXPECT_EQ(TApplication::Instance().ComponentCount(), owned) << "the dialog is freed";

  dialogs->Answer = dir.File("report.VXP");
  w->SaveClick(w->SaveReport);
  // The saved file is the page stream written out, so the two must have the same length.
  EXPECT_EQ(ReadFileBytes(dir.File("report.VXP")).size(), printer.PageStream()->Size());

  // Creating a filter component is enough to register its filter. The local owner frees the three
  // components when the test ends.
  TComponent filters(nullptr);
  new TVXCSVFilter(&filters);
  new TVXHTMLFilter(&filters);
  new TVXTextFilter(&filters);
  struct Row {
    int index;
    const char* file;
    const char* holds;
  };
  // Entry 1 of the dialog is the saved report itself, so the registered filters start at 2 and
  // follow in order of creation: CSV 2, HTML 3, text 4.
  const Row rows[] = {{2, "report.csv", "\"Region\",\"Sales\"\r\n"},
                      {3, "report.htm", "<TD>Region</TD>"},
                      {4, "report.txt", "Region                  Sales"}};
  for (const Row& r : rows) {
    dialogs->Answer = dir.File(r.file);
    dialogs->Index = r.index;
    w->SaveClick(w->SaveReport);
    EXPECT_EQ(dialogs->Asked.back().Filter,
              "Lumbrel file(*.VXP)|*.VXP|Comma Separated (*.CSV)|*.CSV|HTML document (*.HTM)|*.HTM|"
              "Text file (*.TXT)|*.TXT");
    const std::string written = ReadFileBytes(dir.File(r.file));
    EXPECT_NE(written.find(r.holds), std::string::npos) << r.file << ": " << written.substr(0, 200);
  }
  EXPECT_TRUE(errors.empty());
}

// A filter that counts its instances, to see that a failing export still frees it.
class TCountingFilter : public TVXExportFilter {
 public:
  explicit TCountingFilter(const std::string& file) : TVXExportFilter(file) { ++Alive; }
  ~TCountingFilter() override { --Alive; }
  std::string GetFilterName() override { return "Counting"; }
  std::string GetExtension() override { return "cnt"; }
  static inline int Alive = 0;
  // The class record is a function-local static, so registering and unregistering pass the very
  // same object.
  static const TVXExportFilterClass& FilterClass() {
    static const TVXExportFilterClass cls{"TCountingFilter",
                                          [](const std::string& f) { return std::make_unique<TCountingFilter>(f); }};
    return cls;
  }
};

TEST_F(StandardPreview, AFilterIsFreedAlsoWhenTheExportRaises) {
  MakeDocument(printer, 1);
  TVXStandardPreview* w = Open(&printer);
  ExportFilterLibrary().RegisterFilter(TCountingFilter::FilterClass());
  TVXExportFilter* seen = nullptr;
  // Checks the filter while it is alive, then fails as a filter unable to create its file would.
  // The pointer kept in seen dangles after the export and is only compared with null.
  printer.OnExport.Handler = [&](TVXExportFilter& f) {
    seen = &f;
    EXPECT_EQ(TCountingFilter::Alive, 1);
    EXPECT_EQ(f.TargetFile, dir.File("x.cnt"));
    throw EFCreateError("Cannot create file x.cnt");
  };
  dialogs->Answer = dir.File("x.cnt");
  dialogs->Index = 2;
  const int owned = TApplication::Instance().ComponentCount();
  // The click method is called directly, so the exception arrives here; a real button click would
  // hand it to the application's handler.
  EXPECT_THROW(w->SaveClick(w->SaveReport), EFCreateError);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(TCountingFilter::Alive, 0);
  EXPECT_EQ(TApplication::Instance().ComponentCount(), owned) << "the dialog is freed on the way out";
  // The library is shared by the whole process. A filter left in it would turn up in the dialog
  // entries that other tests compare literally.
  ExportFilterLibrary().UnregisterFilter(TCountingFilter::FilterClass());
}

TEST_F(StandardPreview, LoadingASavedReportShowsItsFirstPageOrChangesNothing) {
  printer.OnPrinterSetup.Handler = [](TObject*) {};
  TVXStandardPreview* w = Open(&printer);
  TPageWorker(printer, 4).Join();
  // Page 3 of 4 with printer setup enabled differs from what a successful load leaves behind, so
  // even a partly performed load would show in the checks below.
  w->VXPreview->SetPageNumber(3);
  w->ShowPageStatus();
  const std::string good = SavedReport(2, "good.vxp");
  std::string damagedPage = ReadFileBytes(good);
  // Overwrites bytes 136 to 175 with the same number of characters. The file keeps its length, so
  // the damage lies in the page's content and not in a shifted or shortened file.
  damagedPage.replace(128 + 8, 40, std::string(40, 'x'));  // page 1's metafile header
  WriteFileBytes(dir.File("damaged-page.vxp"), damagedPage);
  WriteFileBytes(dir.File("text.vxp"), "This is a letter, not a saved report. It is long enough to fill a header, "
                                       "and more than long enough to be mistaken for one by a careless reader.");

  struct Unchanged {
    const char* name;
    std::string answer;
    const char* box;
  };
  // The last column is the message box expected, or null for none. Only the missing file brings up
  // a box; the last two rows fail by raising an exception, which ends up in errors.
  const Unchanged refused[] = {
      {"cancelled", "", nullptr},
      {"missing", dir.File("missing.vxp"), "File does not exist"},
      {"a damaged page", dir.File("damaged-page.vxp"), nullptr},
      {"not a saved report", dir.File("text.vxp"), nullptr},
  };
  for (const Unchanged& r : refused) {
    dialogs->Answer = r.answer;
    // The boxes are cleared for each row, but errors is left to add up and is checked once after
    // the loop.
    boxes.clear();
    try {
      w->LoadClick(w->LoadReport);
    } catch (const Exception& e) {
      TApplication::Instance().HandleException(e);  // as the button's click does
    }
    EXPECT_EQ(boxes, r.box ? std::vector<std::string>{r.box} : std::vector<std::string>{}) << r.name;
    EXPECT_EQ(dialogs->Asked.back().Title, "Load report");
    EXPECT_EQ(dialogs->Asked.back().Filter, "Lumbrel file (*.VXP)|*.VXP");
    EXPECT_FALSE(dialogs->Asked.back().Save);
    EXPECT_EQ(printer.Status(), TVXPrinterStatus::Finished) << r.name;
    EXPECT_EQ(printer.PageCount(), 4) << r.name;
    EXPECT_NE(printer.FetchPage(4), nullptr) << r.name << ": the pages are still there";
    EXPECT_EQ(w->VXPreview->PageNumber(), 3) << r.name;
    EXPECT_EQ(Status(*w, 1), "Page 3 of 4") << r.name;
    EXPECT_TRUE(w->PrintSetup->Enabled()) << r.name;
    EXPECT_TRUE(w->Print->Enabled()) << r.name;
  }
  EXPECT_EQ(errors.size(), 2u) << "the two files that would not open were reported";

  dialogs->Answer = good;
  w->LoadClick(w->LoadReport);
  EXPECT_EQ(printer.PageCount(), 2);
  EXPECT_EQ(w->VXPreview->PageNumber(), 1);
  EXPECT_TRUE(w->VXPreview->PageImage()->PageShown());
  EXPECT_EQ(Status(*w, 1), "Page 1 of 2");
  // The setup handler is still assigned, but these pages came from a file and not from the
  // report's run, so there is nothing to set the printer up for.
  EXPECT_FALSE(w->PrintSetup->Enabled());
  EXPECT_TRUE(w->Print->Enabled());
  EXPECT_TRUE(w->SaveReport->Enabled());
  // A late announcement of the old run does not bring printer setup back.
  SendMessage(w->VXPreview->Handle(), WM_VXPAGESAVAILABLE, 5, 0);
  EXPECT_FALSE(w->PrintSetup->Enabled());
}

TEST_F(StandardPreview, EscClosesTellingTheMasterAndTheWindowFreesItselfAfterTheKey) {
  TVXStandardPreview* w = Open(&printer);
  bool freed = false;
  w->OnDestroy.Handler = [&](TObject*) { freed = true; };
  // Runs while the message is being delivered, which makes it the place to check that the window
  // still exists when the master hears of the closing. LParam tells the master which printer
  // object the window was showing.
  report.OnMessage = [&](TMessage& m) {
    EXPECT_EQ(m.LParam, reinterpret_cast<std::intptr_t>(&printer));
    EXPECT_FALSE(freed);
  };
  Press(*w, Qt::Key_Escape);
  EXPECT_EQ(report.Received(), std::vector<unsigned>{WM_VXPREVIEWCLOSED}) << "sent, not posted";
  EXPECT_FALSE(freed) << "the key handler is still running";
  DeliverPosted();
  EXPECT_TRUE(freed);
  EXPECT_EQ(Windows(), 0);
  // The printer object must let go of the preview control, or it would later send its messages to
  // a freed window.
  EXPECT_EQ(printer.ClientWindow(), nullptr);
}

TEST_F(StandardPreview, WithItsPrinterObjectFreedTheWindowDoesNothingAndClosingTellsNobody) {
  auto p = std::make_unique<TVXPrinter>();
  MakeDocument(*p, 2);
  // The master is set so that the silence checked at the end comes from the missing printer object
  // and not from a missing master.
  p->SetMaster(&report);
  TVXStandardPreview* w = Open(p.get());
  p.reset();
  EXPECT_EQ(w->Printer(), nullptr);
  // Marker texts: if a handler below wrote a status in spite of the missing printer object, they
  // would be replaced.
  w->StatusBar->Panels()[0].SetText("before");
  w->StatusBar->Panels()[1].SetText("before");
  for (TToolButton* b : {w->FirstPage, w->PreviousPage, w->ToolButton2, w->LastPage, w->PrintSetup, w->Print,
                         w->SaveReport, w->LoadReport, w->ZoomFit, w->Zoom100, w->ZoomToWidth})
    b->Click();
  // Called directly, because no printer object is left that could announce progress.
  w->VXPreviewProgressUpdate(w->VXPreview, 50);
  EXPECT_EQ(Status(*w, 1), "before");
  EXPECT_EQ(Status(*w, 0), "before");
  EXPECT_TRUE(dialogs->Asked.empty()) << "no dialog without pages to save or replace";
  w->ExitClick(w->ExitButton);
  DeliverPosted();
  EXPECT_EQ(report.Received(), std::vector<unsigned>{});
  EXPECT_EQ(Windows(), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(StandardPreview, APrinterObjectWithoutAPreviewHandlerOpensTheWindowModalOrNot) {
#if defined(__SANITIZE_THREAD__)
  // The modal loop paints the window as opened, scroll bars too (see Open), and no thread
  // of ours takes part here.
  GTEST_SKIP() << "left to the plain and address-checked runs";
#endif
  printer.ShowPreview();
  ASSERT_EQ(Windows(), 1);
  auto* w = dynamic_cast<TVXStandardPreview*>(TScreen::Instance().Forms().back());
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Showing());
  EXPECT_EQ(w->Printer(), &printer);
  // No document was made, so the page count is 0 while the preview's page number still starts at
  // 1.
  EXPECT_EQ(Status(*w, 1), "Page 1 of 0");
  w->Close();
  DeliverPosted();
  EXPECT_EQ(Windows(), 0);
  EXPECT_EQ(report.Received(), std::vector<unsigned>{WM_VXPREVIEWCLOSED});
  // Cleared so that the final check sees only the message from the second, modal window.
  report.Seen.clear();

  TVXPrinter second;
  MakeDocument(second, 3);
  second.SetMaster(&report);
  bool wasModal = false;
  // Queued before the modal call, because that call does not return while the window is open. The
  // timer fires inside the modal loop, and the Escape key sent there is what ends the loop.
  QTimer::singleShot(0, [&] {
    auto* modal = dynamic_cast<TVXStandardPreview*>(TScreen::Instance().Forms().back());
    wasModal = modal && modal->Modal() && modal->Printer() == &second;
    Press(*modal, Qt::Key_End);
    EXPECT_EQ(Status(*modal, 1), "Page 3 of 3");
    Press(*modal, Qt::Key_Escape);
  });
  second.ShowPreviewModal();  // returns once the window has closed
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(Windows(), 0) << "freed as its loop ended";
  EXPECT_EQ(report.Received(), std::vector<unsigned>{WM_VXPREVIEWCLOSED});
}

}  // namespace
