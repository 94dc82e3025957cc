// The ready-made preview window, offscreen, on the composite's printer object filled by
// GenerateAll, with the composite's window as its master: printing asks the composite to
// print itself, saving and loading the pages, and closing frees the printer object.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>

#include "output/VXExport.h"
#include "output/VXPrev.h"
#include "output/VXPrntr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FileDialogs.h"
#include "tests/TestSupport.h"
#include "tests/engine/CompositeParts.h"
#include "tests/engine/EngineTesting.h"
#include "tests/platform/forms/FileDialogTestSupport.h"

namespace {

using composite_test::TCountedPrinter;
using composite_test::TDriverScope;
using composite_test::TPart;
using composite_test::TParts;

// Each test starts from a finished two-page document in the composite's printer object and opens
// the window on it. The window reaches the composite through the printer object's master. A print
// is only posted as a request, so it needs sendPostedEvents to run; closing frees the printer
// object at once and the window with the posted events. That is why the tests look at the state
// both before and after delivering them.
class CompositePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    StartReportPrinterUnit();
    StartStandardPreview();
    StartExportFilters();
    TApplication::Instance().OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
    auto r = std::make_unique<TAnsweringRunner>();
    dialogs = r.get();
    SetFileDialogRunner(std::move(r));
    composite.PrinterSettings().PaperSize = TVXPaperSize::A4;
    composite.OnAddReports.Handler = [this](TObject*) {
      for (TPart* r : {&parts.A, &parts.B, &parts.C}) composite.ReportList().push_back(r);
    };
    // The counter is static and outlives a fixture, so objects freed by an earlier test must not
    // count here.
    TCountedPrinter::Freed = 0;
    auto p = std::make_unique<TCountedPrinter>();
    // The composite owns the object from SetPrinterObject on; this pointer only borrows it and
    // dangles once closing has freed it.
    printer = p.get();
    printer->SetMaster(composite.CompositeWindow());
    composite.SetPrinterObject(std::move(p));
    composite.GenerateAll();
  }
  void TearDown() override {
    // A confirmed file dialog makes the file's folder current, and that folder goes.
    std::filesystem::current_path(startFolder);
    // Whatever is still posted is delivered while the composite and its reports exist, since the
    // members go only after TearDown.
    QCoreApplication::sendPostedEvents();
    // Works on a copy of the form list, because deleting a window takes it off the screen's own
    // list.
    for (TCustomForm* f : std::vector<TCustomForm*>(TScreen::Instance().Forms()))
      if (dynamic_cast<TVXStandardPreview*>(f)) delete f;
    SetFileDialogRunner(nullptr);
    TApplication::Instance().OnException = nullptr;
    StopStandardPreview();
    StopReportPrinterUnit();
  }

  TVXStandardPreview* Open() {
    // The application owns the window, so one that a test leaves open would outlive the fixture;
    // TearDown deletes it.
    auto* w = new TVXStandardPreview(&TApplication::Instance(), printer);
    // The style paints scroll bars through Qt's own worker threads, which the thread
    // checker cannot follow; nothing here depends on the bars.
    w->VXPreview->HorzScrollBar().SetVisible(false);
    w->VXPreview->VertScrollBar().SetVisible(false);
    w->ShowWithStatus();
    return w;
  }
  static int Windows() {
    int n = 0;
    for (TCustomForm* f : TScreen::Instance().Forms()) n += dynamic_cast<TVXStandardPreview*>(f) != nullptr;
    return n;
  }

  const std::filesystem::path startFolder = std::filesystem::current_path();
  // Stands before the reports and the composite: members go in reverse order, so their printer
  // objects are gone when the scope puts back a driver without printers.
  TDriverScope driver{{TFakePrinterDriver::A4Printer("Office", true)}};
  TParts parts;
  TVXCompositeReport composite{nullptr};
  TVXPrinter* printer = nullptr;  // the composite's
  TAnsweringRunner* dialogs = nullptr;
  TTempDir dir;
  std::vector<std::string> errors;
};

TEST_F(CompositePreview, PrintAsksTheCompositeWhichPrintsItselfAfresh) {
  ASSERT_EQ(printer->Status(), TVXPrinterStatus::Finished);
  TVXStandardPreview* w = Open();
  EXPECT_EQ(w->StatusBar->Panels()[1].Text(), "Page 1 of 2");
  ASSERT_TRUE(w->Print->Enabled());
  w->PrintClick(w->Print);
  EXPECT_TRUE(driver.Driver().sheets.empty()) << "the request is posted";
  // Delivers the request, and the composite runs its reports again: two pages make two sheets, and
  // the single "end" shows one job for all three reports.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(driver.Driver().sheets.size(), 2u);
  EXPECT_EQ(std::count(driver.Driver().log.begin(), driver.Driver().log.end(), "end"), 1);
  EXPECT_EQ(composite.PrinterObject(), printer) << "the preview's pages stay";
  EXPECT_EQ(w->Printer(), printer);
  EXPECT_TRUE(errors.empty());
}

TEST_F(CompositePreview, TheSavedReportSavesAndLoadsAgainAndTheFiltersHaveNoExportToAsk) {
  TVXStandardPreview* w = Open();
  TComponent filters(nullptr);
  new TVXCSVFilter(&filters);
  new TVXHTMLFilter(&filters);
  new TVXTextFilter(&filters);
  std::vector<std::vector<unsigned char>> pages;
  // The bytes as generated, kept to compare with the pages after loading.
  for (int n = 1; n <= 2; ++n) pages.push_back(printer->FetchPage(n)->Bytes());

  dialogs->Answer = dir.File("all.VXP");
  // The index counts from 1 in the order of the filter string: 1 is the report file, 2 to 4 are
  // CSV, HTML and text.
  dialogs->Index = 1;
  w->SaveClick(w->SaveReport);
  EXPECT_EQ(dialogs->Asked.back().Filter,
            "Lumbrel file(*.VXP)|*.VXP|Comma Separated (*.CSV)|*.CSV|HTML document (*.HTM)|*.HTM|"
            "Text file (*.TXT)|*.TXT");
  EXPECT_EQ(ReadFileBytes(dir.File("all.VXP")).size(), printer->PageStream()->Size());

  // The composite runs no export: the printer object has nobody to ask, and nothing is
  // written.
  const std::pair<int, const char*> choices[] = {{2, "all.csv"}, {3, "all.htm"}, {4, "all.txt"}};
  for (auto [index, file] : choices) {
    dialogs->Answer = dir.File(file);
    dialogs->Index = index;
    w->SaveClick(w->SaveReport);
    EXPECT_FALSE(std::filesystem::exists(dir.File(file))) << file;
  }

  // Leaves page 1 first, so that the return to it below can only come from loading.
  w->VXPreview->SetPageNumber(2);
  dialogs->Answer = dir.File("all.VXP");
  w->LoadClick(w->LoadReport);
  EXPECT_EQ(w->VXPreview->PageNumber(), 1);
  EXPECT_EQ(w->StatusBar->Panels()[1].Text(), "Page 1 of 2");
  EXPECT_TRUE(w->Print->Enabled());
  EXPECT_FALSE(w->PrintSetup->Enabled());
  for (int n = 1; n <= 2; ++n) EXPECT_EQ(printer->FetchPage(n)->Bytes(), pages[std::size_t(n - 1)]) << n;
  EXPECT_TRUE(errors.empty());
}

TEST_F(CompositePreview, ClosingTellsTheCompositeWhichFreesItsPrinterObjectOnce) {
  TVXStandardPreview* w = Open();
  bool freed = false;
  w->OnDestroy.Handler = [&](TObject*) { freed = true; };
  w->ExitClick(w->ExitButton);
  EXPECT_EQ(composite.PrinterObject(), nullptr);
  EXPECT_EQ(TCountedPrinter::Freed, 1);
  // The window can still be read here, because it goes with the posted events; after them w
  // dangles.
  EXPECT_EQ(w->Printer(), nullptr) << "the freed printer object detached itself";
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(freed);
  EXPECT_EQ(Windows(), 0);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
