// The host's preview window, offscreen, inside a main window on the demo database, on
// printer objects that a worker thread fills: its definition, ShowPreviewWindow, the page
// counter and buttons through a run, zoom by clicks, saving by the name's extension,
// printing and printer setup only once the run has ended, opening saved reports (also
// files that will not open), and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Lumbrel.h"
#include "host/preview.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Folders.h"
#include "tests/host/HostTestSupport.h"
#include "tests/output/ExportTestSupport.h"
#include "tests/output/PrinterTestSupport.h"
#include "tests/platform/forms/FileDialogTestSupport.h"

namespace {

using namespace printer_test;

// The literals here are UTF-8, while the controls hold their texts in the system code page, so
// expected texts are converted before they are compared.
std::string Sys(const char* utf8) { return Utf8ToSystem(utf8); }

// Each test runs against one printer object whose messages to its report end up in master, with
// file dialogs answered by dialogs and exceptions from handlers collected in errors. The tests
// differ in when the pages are made: before the window opens, while it is open, or by a worker
// held at a gate.
class PreviewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    main = &fixture.Open(DemoDatabaseConnection());
    main->Show();
    auto runner = std::make_unique<TAnsweringRunner>();
    // The raw pointer is taken before the runner is moved away. SetFileDialogRunner owns it from
    // then on, so dialogs may be used only until TearDown installs another runner.
    dialogs = runner.get();
    SetFileDialogRunner(std::move(runner));
    // The handler captures this fixture, which is why TearDown has to take it out again.
    TApplication::Instance().OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
    printer.SetMaster(&master);
    // The driver outlives a single test, so sheets and log entries of an earlier one are dropped
    // here.
    HostPrinterDriver().sheets.clear();
    HostPrinterDriver().log.clear();
  }
  void TearDown() override {
    // Messages still waiting are delivered first, while the fixture's objects exist and the
    // exception handler can still record what they raise.
    DeliverPosted();
    TApplication::Instance().OnException = nullptr;
    SetFileDialogRunner(nullptr);
  }

  // Opens the window the way the main window does and returns it. The window belongs to
  // main->PreviewWindows(), so the tests do not delete it.
  TFormpreview* Open(TVXPrinter* p) {
    TFormpreview* w = ShowPreviewWindow(main, p);
    // The style paints scroll bars through Qt's own worker threads, whose hand-over the
    // thread checker cannot follow; nothing here depends on the bars.
    w->VXPreview1->HorzScrollBar().SetVisible(false);
    w->VXPreview1->VertScrollBar().SetVisible(false);
    return w;
  }
  // Runs a handler as a click does: an exception goes to the application's handler.
  static void Click(TButton* button) { GuardedCall([button] { button->Click(); }); }
  // Which of Button1..Button4 (first, previous, next, last) are enabled.
  static std::string PageButtons(TFormpreview& w) {
    // One digit per button, 1 for enabled: "0011" is the first of several pages, "1100" the last,
    // "1111" one in between and "0000" a report with nowhere to go.
    std::string s;
    for (TButton* b : {w.Button1, w.Button2, w.Button3, w.Button4}) s += b->Enabled() ? '1' : '0';
    return s;
  }
  // Save, print, printer setup.
  static std::string RunButtons(TFormpreview& w) {
    std::string s;
    for (TButton* b : {w.Button5, w.Button6, w.Button7}) s += b->Enabled() ? '1' : '0';
    return s;
  }
  static std::string Total(TFormpreview& w) { return w.Label3->Text(); }
  // Builds the whole label text, so Total is compared exactly and not just by its number.
  static std::string TotalOf(int n) { return Sys("共") + std::to_string(n) + Sys("頁"); }
  // Reduces the messages that master saw to their numbers, in order of arrival; an empty list
  // means that the report was asked for nothing.
  std::vector<unsigned> MasterGot() const {
    std::vector<unsigned> m;
    for (const TSeenMessage& s : master.Seen) m.push_back(s.Msg);
    return m;
  }
  // Counts only components directly owned by main->PreviewWindows(). A closed window is counted
  // until the posted message that frees it has been delivered.
  int PreviewWindows() const {
    int n = 0;
    for (TComponent* c : main->PreviewWindows()->Components()) n += dynamic_cast<TFormpreview*>(c) != nullptr;
    return n;
  }

  // Members are destroyed in reverse order: the printer goes while its master still exists, and
  // both go before the fixture that holds the main window.
  TMainWindowFixture fixture;
  TForm1* main = nullptr;
  TFakeMaster master;
  TVXPrinter printer;
  TAnsweringRunner* dialogs = nullptr;
  std::vector<std::string> errors;
};

TEST_F(PreviewWindow, ItsDefinitionGivesEverySetting) {
  // The library is shared by the whole process, so the test compares with the count found here:
  // three more while the window lives, the same number again once it is deleted.
  const int filtersBefore = ExportFilterLibrary().Count();
  // A separator other than the comma is set first, so that the comma found further down must have
  // come from creating the window and not from a default.
  SetCSVSeparator(';');
  // Created directly and not through ShowPreviewWindow, so no printer object is attached and the
  // settings can be read before anything has started.
  auto* w = TCustomForm::Create<TFormpreview>(main->PreviewWindows());
  EXPECT_EQ(w->Owner(), main->PreviewWindows());
  EXPECT_EQ(w->BorderStyle(), TFormBorderStyle::bsNone);
  EXPECT_EQ(w->Text(), Sys("列印預覽"));
  EXPECT_EQ(w->ClientWidth(), 713);
  EXPECT_EQ(w->ClientHeight(), 453);
  EXPECT_EQ(w->Color(), clBtnFace);
  EXPECT_EQ(w->Font().Name(), "MS Sans Serif");
  EXPECT_EQ(w->Font().Height(), -11);
  EXPECT_FALSE(w->Scaled());
  EXPECT_EQ(w->Position(), TPosition::poDefault);
  EXPECT_EQ(w->OnCreate.MethodName, "FormCreate");
  EXPECT_EQ(w->OnActivate.MethodName, "FormActivate");
  EXPECT_FALSE(w->Showing()) << "the stored visibility waits for the window to be shown";
  EXPECT_FALSE(w->Started()) << "FormCreate cleared it";

  EXPECT_EQ(w->Panel1->Align(), TAlign::alTop);
  EXPECT_EQ(w->Panel1->Height(), 41);
  EXPECT_EQ(w->Panel1->Font().Name(), Sys("標楷體"));
  EXPECT_EQ(w->Panel1->Font().Height(), -16);
  EXPECT_EQ(w->Panel1->Font().Charset(), 136) << "Chinese Big5";
  // Pairs each label with its text and left edge. Together with the counter they form one line:
  // label at 4, counter from 21 to 61, labels at 64 and 88, the last ending at 144, before the
  // first button at 152.
  const std::pair<TLabel*, std::pair<const char*, int>> labels[] = {
      {w->Label1, {"第", 4}}, {w->Label2, {"頁", 64}}, {w->Label3, {"共___頁", 88}}};
  for (const auto& [label, expected] : labels) {
    EXPECT_EQ(label->Text(), Sys(expected.first)) << label->Name();
    EXPECT_EQ(label->Left(), expected.second) << label->Name();
    EXPECT_EQ(label->Parent(), w->Panel1) << label->Name();
  }
  EXPECT_EQ(w->Label3->Width(), 56);
  EXPECT_EQ(w->SpinEdit1->Left(), 21);
  EXPECT_EQ(w->SpinEdit1->Width(), 40);
  EXPECT_FALSE(w->SpinEdit1->EditorEnabled()) << "only its buttons change it";
  EXPECT_EQ(w->SpinEdit1->MinValue(), 1);
  EXPECT_EQ(w->SpinEdit1->MaxValue(), 1000);
  EXPECT_EQ(w->SpinEdit1->Value(), 1);
  EXPECT_EQ(w->SpinEdit1->OnChange.MethodName, "SpinEdit1Change");

  struct Button {
    TButton* button;
    const char* caption;
    int left, width;
  };
  // Neighbouring buttons overlap by one pixel: Button1 covers 152 to 202 and Button2 starts at
  // 201. The last one ends at 648 + 55 = 703, inside the client width of 713.
  const Button buttons[] = {{w->Button1, "首頁", 152, 50},  {w->Button2, "上頁", 201, 50},
                            {w->Button3, "下頁", 250, 50},  {w->Button4, "末頁", 299, 50},
                            {w->Button5, "儲存", 348, 50},  {w->Button6, "列印", 397, 50},
                            {w->Button7, "印表設定", 446, 75}, {w->Button8, "整頁顯示", 520, 75},
                            {w->Button9, "開啟", 594, 55},  {w->Button10, "結束", 648, 55}};
  for (const Button& b : buttons) {
    EXPECT_EQ(b.button->Text(), Sys(b.caption)) << b.button->Name();
    EXPECT_EQ(b.button->BoundsRect(), Rect(b.left, 8, b.left + b.width, 8 + 25)) << b.button->Name();
    // The handler's name is derived from the component's name, so Button1 must be tied to
    // Button1Click; a renamed button or handler fails here.
    EXPECT_EQ(b.button->OnClick.MethodName, b.button->Name() + "Click");
    EXPECT_EQ(b.button->Parent(), w->Panel1) << b.button->Name();
  }

  EXPECT_EQ(w->PageControl1->Align(), TAlign::alClient);
  EXPECT_FALSE(w->TabSheet1->TabVisible());
  EXPECT_FALSE(w->TabSheet2->TabVisible());
  EXPECT_EQ(w->PageControl1->ActivePage(), w->TabSheet1);
  EXPECT_EQ(w->VXPreview1->Parent(), w->TabSheet1);
  EXPECT_EQ(w->VXPreview1->Align(), TAlign::alClient);
  EXPECT_TRUE(w->VXPreview1->HorzScrollBar().Tracking());
  EXPECT_TRUE(w->VXPreview1->VertScrollBar().Tracking());
  EXPECT_EQ(w->VXPreview1->PageNumber(), 1);
  EXPECT_EQ(w->VXPreview1->Zoom(), 100);
  EXPECT_EQ(w->VXPreview1->OnMouseDown.MethodName, "VXPreview1MouseDown");
  EXPECT_EQ(w->VXPreview1->OnPageAvailable.MethodName, "VXPreview1PageAvailable");

  TLumbrel* report = w->Lumbrel1;
  EXPECT_EQ(report->Parent(), w->TabSheet2);
  EXPECT_TRUE(report->BandOrder().empty());
  EXPECT_EQ(report->DataSet(), nullptr);
  EXPECT_EQ(report->Page().PaperSize(), TVXPaperSize::A4);
  EXPECT_EQ(report->Page().Orientation(), TPrinterOrientation::poPortrait);
  EXPECT_EQ(report->Units(), TVXUnit::MM);
  EXPECT_EQ(report->Page().Columns(), 1);
  EXPECT_EQ(report->Options(), (TLumbrelOptions{TLumbrelOption::FirstPageHeader, TLumbrelOption::LastPageFooter}));
  EXPECT_TRUE(report->PrintIfEmpty());
  EXPECT_TRUE(report->SnapToGrid());
  EXPECT_EQ(report->Zoom(), 100);
  EXPECT_EQ(report->Font().Name(), "Arial");
  EXPECT_EQ(report->Font().Height(), -13);
  EXPECT_EQ(report->PrinterSettings().Copies, 1);
  EXPECT_EQ(report->Functions().Count(), 3);
  EXPECT_EQ(report->OnPreview.MethodName, "Lumbrel1Preview");

  EXPECT_EQ(w->SaveDialog1->DefaultExt(), "csv");
  EXPECT_EQ(w->SaveDialog1->Filter(), Sys("csv|*.csv|htm|*.htm|vxp|*.vxp|所有檔案|*.*"));
  EXPECT_EQ(w->OpenDialog1->Filter(), "");
  EXPECT_EQ(w->OpenDialog1->Options(), kDefaultOpenOptions);
  EXPECT_EQ(ExportFilterLibrary().Count(), filtersBefore + 3) << "the filter components keep their classes listed";
  EXPECT_EQ(CSVSeparator(), ',');

  // Activated without ShowPreviewWindow, the window renders its own report and shows its
  // preview, once.
  w->Activate();
  EXPECT_TRUE(w->Started());
  TVXPrinter* own = w->Printer();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own, report->PrinterObject());
  // Waits at least ten seconds before giving up: 10000 rounds of 1 ms. Posted messages are
  // delivered in each round because this thread has to handle what the run announces while it
  // waits.
  for (int i = 0; i < 10000 && !report->Run().Idle.load(); ++i) {
    DeliverPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(report->Run().Idle.load());
  EXPECT_EQ(own->Status(), TVXPrinterStatus::Finished);
  // Compared with the printer's own count, so the test does not depend on how many pages an empty
  // report makes.
  EXPECT_EQ(Total(*w), TotalOf(own->PageCount()));
  // A second activation must find Started already set; otherwise it would render the report again
  // and replace the printer object.
  w->Activate();
  EXPECT_EQ(w->Printer(), own);
  EXPECT_TRUE(report->Run().Idle.load()) << "no second run";
  // Its report's preview handler shows the printer object it is given.
  w->Lumbrel1Preview(&printer);
  EXPECT_EQ(w->Printer(), &printer);
  EXPECT_EQ(printer.ClientWindow(), w->VXPreview1);
  // Deleted by hand here, since the filter count can drop back only when the window's components
  // are gone.
  delete w;
  EXPECT_EQ(ExportFilterLibrary().Count(), filtersBefore);
}

TEST_F(PreviewWindow, ItOpensInsideTheMainWindowAndFollowsTheRun) {
  TPageWorker worker(printer, 3, 3);
  // Page 1 stored and announced before the window exists, page 2 being drawn.
  ASSERT_TRUE(worker.WaitAtGate());
  // Delivers the announcement of page 1 while no window is attached. What the window shows below
  // must therefore come from being opened, not from a message.
  DeliverPosted();
  TFormpreview* w = Open(&printer);
  EXPECT_EQ(w->Owner(), main->PreviewWindows()) << "owned by the main window, one level down";
  EXPECT_EQ(w->Owner()->Owner(), main);
  EXPECT_EQ(w->Parent(), main);
  EXPECT_EQ(w->Align(), TAlign::alClient);
  EXPECT_EQ(w->BoundsRect(), Rect(0, 0, main->ClientWidth(), main->ClientHeight())) << "covering the main window";
  EXPECT_TRUE(w->Showing());
  EXPECT_TRUE(w->Started());
  EXPECT_EQ(printer.ClientWindow(), w->VXPreview1);
  EXPECT_TRUE(w->VXPreview1->PageImage()->PageShown());
  // The announcement before the window opened is not lost: the total counts the pages
  // begun, and the page buttons follow it.
  EXPECT_EQ(Total(*w), TotalOf(2));
  // Opening replaces the range 1 to 1000 of the definition by 0 to the number of pages begun, here
  // 2. The lower end is 0 so that a report without pages can show 0.
  EXPECT_EQ(w->SpinEdit1->Value(), 1);
  EXPECT_EQ(w->SpinEdit1->MinValue(), 0);
  EXPECT_EQ(w->SpinEdit1->MaxValue(), 2);
  EXPECT_EQ(PageButtons(*w), "0011");
  EXPECT_EQ(RunButtons(*w), "000") << "nothing to save, print or set up before the run's end";

  // Page 2 has begun but is not stored. The counter and the control go there all the same, and
  // since 2 is the highest page known so far, next and last are disabled.
  Click(w->Button3);
  EXPECT_EQ(w->SpinEdit1->Value(), 2);
  EXPECT_EQ(w->VXPreview1->PageNumber(), 2);
  EXPECT_FALSE(w->VXPreview1->PageImage()->PageShown()) << "page 2 is still being drawn";
  EXPECT_EQ(PageButtons(*w), "1100");

  // Lets the worker finish its three pages. The later announcements raise the total from 2 to 3
  // and also undo the move to page 2.
  worker.Join();
  EXPECT_EQ(Total(*w), TotalOf(3));
  EXPECT_EQ(w->SpinEdit1->Value(), 1) << "every announcement returns to page 1";
  EXPECT_EQ(w->VXPreview1->PageNumber(), 1);
  EXPECT_EQ(PageButtons(*w), "0011");
  EXPECT_EQ(RunButtons(*w), "111");
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewWindow, APageStoredBeforeTheWindowOpensShowsFittedToTheWindowsWidth) {
  // As after the preview button: the worker stored page 1 before the window attached, and
  // its announcement reached no one.
  TPageWorker worker(printer, 3, 3);
  ASSERT_TRUE(worker.WaitAtGate());
  TFormpreview* w = Open(&printer);
  TVXPreview& preview = *w->VXPreview1;
  // An ASSERT, because the width checked below means nothing unless a page is shown.
  ASSERT_TRUE(preview.PageImage()->PageShown());
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::PageWidth);
  // The page takes about nine tenths of the control's width, give or take two hundredths: in a
  // control 700 pixels wide that is 616 to 644 pixels.
  EXPECT_NEAR(preview.PageImage()->Width(), 0.9 * preview.Width(), 0.02 * preview.Width()) << "not a thumbnail";
  worker.Join();
  // The announcements of the remaining pages must not replace the fit to width by a fixed zoom.
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::PageWidth);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewWindow, TheCounterAndThePageButtonsAtTheirEdges) {
  TVXPrinter empty;
  // A finished document with no pages: total and counter are both 0, and there is no page that a
  // button could lead to.
  MakeDocument(empty, 0);
  TFormpreview* none = Open(&empty);
  EXPECT_EQ(Total(*none), TotalOf(0));
  EXPECT_EQ(none->SpinEdit1->Value(), 0);
  EXPECT_EQ(PageButtons(*none), "0000") << "a report without pages";
  Click(none->Button10);

  MakeDocument(printer, 3);
  TFormpreview* w = Open(&printer);
  struct Step {
    // Counter and page are checked separately because they can differ: the counter goes down to 0,
    // while the control stays on page 1.
    const char* name;
    std::function<void()> act;
    int counter, page;
    const char* buttons;
  };
  // Each step starts where the one before ended, so the rows cannot be reordered. The counter runs
  // 3, 3, 2, 1, 1, 0, 0, 1, 2. At 0 the buttons still read "0011", as on page 1, and next then
  // only brings the counter back to 1.
  const Step steps[] = {
      {"last", [&] { Click(w->Button4); }, 3, 3, "1100"},
      {"next on the last page", [&] { Click(w->Button3); }, 3, 3, "1100"},
      {"previous", [&] { Click(w->Button2); }, 2, 2, "1111"},
      {"first", [&] { Click(w->Button1); }, 1, 1, "0011"},
      {"previous on page 1", [&] { Click(w->Button2); }, 1, 1, "0011"},
      {"the down button reaches 0 and shows no other page", [&] { w->SpinEdit1->DownClick(); }, 0, 1, "0011"},
      {"previous at 0", [&] { Click(w->Button2); }, 0, 1, "0011"},
      {"next from 0", [&] { Click(w->Button3); }, 1, 1, "0011"},
      {"the up button", [&] { w->SpinEdit1->UpClick(); }, 2, 2, "1111"},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(w->SpinEdit1->Value(), s.counter) << s.name;
    EXPECT_EQ(w->VXPreview1->PageNumber(), s.page) << s.name;
    EXPECT_TRUE(w->VXPreview1->PageImage()->PageShown()) << s.name;
    EXPECT_EQ(PageButtons(*w), s.buttons) << s.name;
  }

  // Next asks the control's page, not the counter: at 0 on a one-page report the control
  // already shows the last page.
  TVXPrinter one;
  MakeDocument(one, 1);
  TFormpreview* single = Open(&one);
  // Brings the counter to 0 while the control stays on page 1 of 1, the one state in which the two
  // sources give next different answers.
  single->SpinEdit1->DownClick();
  ASSERT_EQ(single->SpinEdit1->Value(), 0);
  Click(single->Button3);
  EXPECT_EQ(single->SpinEdit1->Value(), 0);
  // Last sets the counter from the page count, so it corrects the 0 that next left alone.
  Click(single->Button4);
  EXPECT_EQ(single->SpinEdit1->Value(), 1);
  EXPECT_EQ(PageButtons(*single), "0000");
}

TEST_F(PreviewWindow, ClicksOnThePageZoomInStepsOfFive) {
  MakeDocument(printer, 1);
  TFormpreview* w = Open(&printer);
  TVXPreview* preview = w->VXPreview1;
  // Opening fits the page to the window, which gives a zoom that depends on its size; a fixed 100
  // makes the steps below countable.
  preview->SetZoom(100);
  // Ten clicks take the zoom from 100 to 50 in steps of five; the eleventh shows that it stops
  // there.
  for (int i = 0; i < 11; ++i) preview->MouseDown(TMouseButton::mbRight, {}, 10, 10);
  EXPECT_EQ(preview->Zoom(), 50) << "right clicks lower it only while it is above 50";
  preview->MouseDown(TMouseButton::mbLeft, {}, 10, 10);
  EXPECT_EQ(preview->Zoom(), 55);
  // The page image covers part of the control and gets its own clicks, which have to lead to the
  // same zoom step.
  preview->PageImage()->MouseDown(TMouseButton::mbLeft, {}, 10, 10);
  EXPECT_EQ(preview->Zoom(), 60) << "a click on the page itself";
  preview->MouseDown(TMouseButton::mbMiddle, {}, 10, 10);
  EXPECT_EQ(preview->Zoom(), 60);
  // The first click already ends the fit to width; from then on the zoom is the number that the
  // clicks have set.
  EXPECT_EQ(preview->ZoomMode(), TVXZoomMode::Explicit);
  // One step below the limit: the first click reaches 2000, the second must leave it there.
  preview->SetZoom(1995);
  preview->MouseDown(TMouseButton::mbLeft, {}, 10, 10);
  preview->MouseDown(TMouseButton::mbLeft, {}, 10, 10);
  EXPECT_EQ(preview->Zoom(), 2000) << "left clicks raise it up to 2000";

  // Button8 goes back to the fit to width, so the zoom is worked out from the window again and
  // falls below the limit just reached.
  Click(w->Button8);
  EXPECT_EQ(preview->ZoomMode(), TVXZoomMode::PageWidth);
  EXPECT_LT(preview->Zoom(), 2000);
}

TEST_F(PreviewWindow, TheNamesExtensionDecidesHowItIsSaved) {
  MakeDocument(printer, 2);
  int exports = 0;
  // Plays the part of the report on export: it feeds one row of two texts through whatever filter
  // the window chose, so the file's content shows which filter that was, and exports shows whether
  // one was used at all.
  printer.OnExport.Handler = [&](TVXExportFilter& f) {
    ++exports;
    RunExport(f, {{{100, 100, "Region"}, {600, 100, "Sales"}}}, FontOfSize(10));
  };
  TFormpreview* w = Open(&printer);
  TTempDir start, out;
  // A folder whose name ends in .csv. For "a.csv/report" the extension must be taken from the file
  // name alone, which has none.
  std::filesystem::create_directories(out.Path() / "a.csv");
  // The current folder is one that no file is saved to, so a save that leaves the folder changed
  // is noticed.
  ASSERT_TRUE(SetCurrentDir(start.Path().string()));

  Click(w->Button5);  // cancelled
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_TRUE(dialogs->Asked[0].Save);
  EXPECT_EQ(dialogs->Asked[0].DefaultExt, "csv");
  EXPECT_EQ(dialogs->Asked[0].Filter, w->SaveDialog1->Filter());

  // Stored straight from the printer object, these bytes are what each save without an export has
  // to match exactly.
  printer.StoreSavedReport(start.File("reference.vxp"));
  const std::string savedReport = ReadFileBytes(start.File("reference.vxp"));
  struct Row {
    const char* file;
    const char* holds;  // nullptr: a saved report
  };
  // Only the exact lower-case endings .csv and .htm export. Other spellings such as .CSV, .HTM and
  // .html, and names without an ending, give a saved report.
  const Row rows[] = {
      {"report.csv", "\"Region\",\"Sales\"\r\n"}, {"report.htm", "<TD>Region</TD>"}, {"report.CSV", nullptr},
      {"report.HTM", nullptr},                      {"report.html", nullptr},          {"report", nullptr},
      {"report.vxp", nullptr},                      {"a.csv/report", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const std::string file = out.File(r.file);
    dialogs->Answer = file;
    // Kept the same for all rows, so the differing results can come only from the names.
    dialogs->Index = 3;  // the filter chosen plays no part
    const int before = exports;
    Click(w->Button5);
    const std::string written = ReadFileBytes(file);
    if (r.holds) {
      EXPECT_EQ(exports, before + 1);
      EXPECT_NE(written.find(r.holds), std::string::npos) << written.substr(0, 200);
    } else {
      // Without an export the handler must not have run; equal bytes alone would not show that.
      EXPECT_EQ(exports, before);
      EXPECT_EQ(written, savedReport) << "a saved report";
    }
    EXPECT_EQ(GetCurrentDir(), start.Path().string()) << "the folder is set back";
  }

  // Also when the export fails.
  printer.OnExport.Handler = [](TVXExportFilter&) { throw EFCreateError("Cannot create file x.csv"); };
  // The name has to end in .csv, or the save would bypass the export and the handler would not get
  // to throw.
  dialogs->Answer = out.File("x.csv");
  Click(w->Button5);
  // The list was not cleared in this test, so exactly one entry also shows that none of the
  // earlier saves raised an error.
  EXPECT_EQ(errors, std::vector<std::string>{"Cannot create file x.csv"});
  EXPECT_EQ(GetCurrentDir(), start.Path().string());
}

TEST_F(PreviewWindow, SavePrintAndSetupWaitForTheRunsEnd) {
  std::vector<TObject*> setups;
  // Keeps the argument of each setup request, so the test can tell both how often it was made and
  // by whom.
  printer.OnPrinterSetup.Handler = [&](TObject* argument) { setups.push_back(argument); };
  TFormpreview* w = Open(&printer);
  TPageWorker worker(printer, 3, 2);
  ASSERT_TRUE(worker.WaitAtGate());
  DeliverPosted();
  // The window was attached before the first page here, yet the announcement of a page that is not
  // the last leaves all three buttons disabled.
  EXPECT_EQ(RunButtons(*w), "000");
  // Presses that arrive anyway do nothing: no dialog, no print request, no setup.
  dialogs->Answer = fixture.Dir().File("early.vxp");
  // If this press did open the dialog, the answer set above would be taken and early.vxp written.
  // The same answer serves the save after the run, where the file is expected.
  Click(w->Button5);
  Click(w->Button6);
  Click(w->Button7);
  DeliverPosted();
  EXPECT_TRUE(dialogs->Asked.empty());
  EXPECT_EQ(MasterGot(), std::vector<unsigned>{});
  EXPECT_TRUE(setups.empty());
  EXPECT_FALSE(FileExists(fixture.Dir().File("early.vxp")));

  worker.Join();
  EXPECT_EQ(RunButtons(*w), "111");
  Click(w->Button6);
  DeliverPosted();
  // While the printer has a master, printing is only a request to it: one message arrives there
  // and no sheet reaches the driver from the window.
  EXPECT_EQ(MasterGot(), std::vector<unsigned>{WM_VXPRINTREQUEST}) << "the report prints itself afresh";
  EXPECT_TRUE(HostPrinterDriver().sheets.empty());
  Click(w->Button7);
  EXPECT_EQ(setups, std::vector<TObject*>{w->Button7}) << "the button passes itself";
  Click(w->Button5);
  // A saved report is as long as the printer's page stream, so equal sizes mean that nothing was
  // cut off.
  EXPECT_EQ(ReadFileBytes(fixture.Dir().File("early.vxp")).size(), printer.PageStream()->Size());
}

TEST_F(PreviewWindow, OpeningASavedReportShowsItOrChangesNothing) {
  int setups = 0, exports = 0;
  printer.OnPrinterSetup.Handler = [&](TObject*) { ++setups; };
  printer.OnExport.Handler = [&](TVXExportFilter&) { ++exports; };
  TFormpreview* w = Open(&printer);
  // The worker is joined at once, so the four pages are complete before any file is opened.
  TPageWorker(printer, 4).Join();
  // Moves away from page 1, where each announcement puts the counter. A refused file that reset
  // the view would show up as a counter other than 4.
  Click(w->Button4);

  // Landscape pages, to tell the file's page 1 from the run's.
  TVXPrinter source;
  // The orientation is chosen before the pages are made, since it decides their width.
  source.ChooseOrientation(TPrinterOrientation::poLandscape);
  MakeDocument(source, 2);
  const std::string good = fixture.Dir().File("good.vxp");
  source.StoreSavedReport(good);
  std::string damaged = ReadFileBytes(good);
  // Replaces bytes 136 to 175 by the same number of others, so the file keeps its length and
  // everything behind them its place; only page 1 becomes unreadable.
  damaged.replace(128 + 8, 40, std::string(40, 'x'));  // page 1's metafile header
  WriteFileBytes(fixture.Dir().File("damaged.vxp"), damaged);
  WriteFileBytes(fixture.Dir().File("letter.vxp"), std::string(300, 'L'));
  // Four pages cut after the first: its header still lists four.
  TVXPrinter four;
  MakeDocument(four, 4);
  four.StoreSavedReport(fixture.Dir().File("four.vxp"));
  const std::string whole = ReadFileBytes(fixture.Dir().File("four.vxp"));
  WriteFileBytes(fixture.Dir().File("cut.vxp"), whole.substr(0, whole.size() / 3));

  struct Refused {
    const char* Name;
    std::string Answer;
    std::string Says;  // what the error says; empty: no error
  };
  // After each of these the run's four pages, its master, the counter and the total must be as
  // before. The errors name the file, and for damaged ones the first page that fails and the count
  // the file claims: 1 of 2, or 2 of 4 for the shortened file.
  const Refused unchanged[] = {
      {"cancelled", "", ""},
      {"missing", fixture.Dir().File("missing.vxp"), fixture.Dir().File("missing.vxp")},
      {"a damaged page", fixture.Dir().File("damaged.vxp"),
       fixture.Dir().File("damaged.vxp") + " is damaged: page 1 of 2 cannot be read"},
      {"not a saved report", fixture.Dir().File("letter.vxp"),
       fixture.Dir().File("letter.vxp") + " is not a saved report"},
      {"cut short", fixture.Dir().File("cut.vxp"),
       fixture.Dir().File("cut.vxp") + " is damaged: page 2 of 4 cannot be read"},
  };
  for (const auto& [name, answer, says] : unchanged) {
    // Emptied for each row, because the check below expects exactly one error or none.
    errors.clear();
    dialogs->Answer = answer;
    Click(w->Button9);
    if (says.empty())
      EXPECT_TRUE(errors.empty()) << name;
    else
      EXPECT_TRUE(errors.size() == 1 && errors[0].find(says) != std::string::npos)
          << name << ": " << (errors.empty() ? "no error" : errors[0]);
    EXPECT_EQ(printer.Status(), TVXPrinterStatus::Finished) << name;
    EXPECT_EQ(printer.PageCount(), 4) << name;
    // The count alone could survive a lost page stream, so the last page is actually fetched.
    EXPECT_NE(printer.FetchPage(4), nullptr) << name << ": the pages are still there";
    EXPECT_EQ(printer.Master(), &master) << name;
    EXPECT_EQ(w->SpinEdit1->Value(), 4) << name;
    EXPECT_EQ(Total(*w), TotalOf(4)) << name;
  }

  // From page 1 of the run to page 1 of the file.
  Click(w->Button1);
  // Taken from the run's page 1 because the file also opens at page 1: with the number unchanged,
  // only the greater landscape width proves that the picture was replaced.
  const int runPageWidth = w->VXPreview1->PageImage()->Page()->Width();
  dialogs->Answer = good;
  Click(w->Button9);
  // Opening a file cuts the tie to the report; this is what turns the buttons below from requests
  // to the report into actions on the stored pages.
  EXPECT_EQ(printer.Master(), nullptr) << "the pages no longer belong to the report";
  EXPECT_EQ(printer.PageCount(), 2);
  EXPECT_EQ(w->VXPreview1->PageNumber(), 1);
  ASSERT_TRUE(w->VXPreview1->PageImage()->PageShown());
  EXPECT_GT(w->VXPreview1->PageImage()->Page()->Width(), runPageWidth) << "the file's page is shown";
  EXPECT_EQ(Total(*w), TotalOf(2));
  EXPECT_EQ(w->SpinEdit1->Value(), 1);
  EXPECT_EQ(PageButtons(*w), "0011");
  EXPECT_EQ(RunButtons(*w), "111");

  // Export and printer setup do nothing now; printing prints the file's pages.
  dialogs->Answer = fixture.Dir().File("after.csv");
  Click(w->Button5);
  Click(w->Button7);
  EXPECT_EQ(exports, 0);
  EXPECT_EQ(setups, 0);
  Click(w->Button6);
  DeliverPosted();
  EXPECT_EQ(MasterGot(), std::vector<unsigned>{});
  // One sheet for each of the file's two pages, printed directly, where the same button sent a
  // request to the master before.
  EXPECT_EQ(HostPrinterDriver().sheets.size(), 2u);
}

TEST_F(PreviewWindow, ClosingFreesItAfterItsHandlerAndStopsTheRun) {
  TFormpreview* w = Open(&printer);
  TPageWorker worker(printer, 3, 2);
  ASSERT_TRUE(worker.WaitAtGate());
  bool freed = false;
  // Sets a local variable when the window is destroyed, which is how the test sees the moment
  // without touching the window.
  w->OnDestroy.Handler = [&](TObject*) { freed = true; };
  // Closing detaches the printer at once but only posts the freeing, because the click is still
  // running in a button that the window owns.
  Click(w->Button10);
  EXPECT_FALSE(freed) << "not inside its own handler";
  EXPECT_EQ(printer.ClientWindow(), nullptr) << "detached at once";
  EXPECT_FALSE(printer.ShowingPreview());
  EXPECT_TRUE(printer.CancelRequested()) << "the run still making pages was asked to stop";
  // The posted message frees the window, so w must not be used after this line.
  DeliverPosted();
  EXPECT_TRUE(freed);
  EXPECT_EQ(PreviewWindows(), 0);
  // The worker ends after its window has gone; what it still announces must find no one and raise
  // no error.
  worker.Join();

  // The next preview opens a new window.
  main->Lumbrel1Preview(&printer);
  ASSERT_EQ(PreviewWindows(), 1);
  // The client window is the preview control: its owner is the new window, whose owner in turn is
  // main->PreviewWindows().
  EXPECT_EQ(printer.ClientWindow()->Owner()->Owner(), main->PreviewWindows());
  EXPECT_TRUE(errors.empty());
}

}  // namespace
