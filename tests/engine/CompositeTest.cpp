// The composite report: A, B and C of CompositeParts.h into one document on a recording
// printer object and on a fake printer, their places on the shared pages, the reports left
// as they were on every path (a cancel, an exception, a busy report, no printer), and the
// composite's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "platform/forms/Application.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/printing/QtPrinterDriver.h"
#include "tests/engine/CompositeParts.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/StyledText.h"
#include "tests/platform/printing/FakePrinterDriver.h"

namespace {

using composite_test::TCountedPrinter;
using composite_test::TDriverScope;
using composite_test::TPart;
using composite_test::TParts;
using layout_fixture::TPrintedBand;

// Every text of the printer object's pages, page by page.
std::vector<std::vector<std::string>> PageTexts(TVXPrinter& printer) {
  std::vector<std::vector<std::string>> pages;
  // Pages are numbered from 1, so page n ends up at index n - 1. A page that cannot be fetched is
  // a failure, and the pages before it are still returned.
  for (int n = 1; n <= printer.PageCount(); ++n) {
    std::unique_ptr<TMetafile> page = printer.FetchPage(n);
    if (!page) {
      ADD_FAILURE() << "no page " << n;
      break;
    }
    pages.push_back(engine_test::TextsOf(engine_test::StyledTexts(DumpMetafile(*page))));
  }
  return pages;
}

// The "Page n" texts in the order they stand.
std::vector<std::string> PageNumbers(const std::vector<std::vector<std::string>>& pages) {
  // The whole text must match, so "Page 2" counts while "B footer" or "A: Person 3" does not.
  static const std::regex pageNumber("Page [0-9]+");
  std::vector<std::string> out;
  for (const auto& texts : pages)
    for (const std::string& t : texts)
      if (std::regex_match(t, pageNumber)) out.push_back(t);
  return out;
}

// Runs the reports in list through one composite and keeps two records: the bands each report
// printed, in its Log, and the order in which reports and composite finished. By default the
// driver has no printers, which is enough for recording; a derived fixture passes queues. A test
// calls Recording before GenerateAll, because without a printer object nothing runs, and ends with
// ExpectReportsAsTheyWere.
class Composite : public ::testing::Test {
 protected:
  explicit Composite(std::vector<TFakePrinterDriver::Queue> queues = {}) : driver(std::move(queues)) {
    composite.SetName("Composite");
    composite.PrinterSettings().PaperSize = TVXPaperSize::A4;
    // Reads list when a run asks for its reports, so a test may change list between two runs.
    composite.OnAddReports.Handler = [this](TObject*) {
      for (TPart* r : list) composite.ReportList().push_back(r);
    };
    // Reports and composite share this handler, so the names show their order, and a report that
    // was cancelled or failed is missing from them.
    composite.OnFinished.Handler = [this](TObject* sender) {
      finished.push_back(dynamic_cast<TComponent*>(sender)->Name());
    };
    // Three different values, so that a Tag changed by a run, or swapped between reports, shows up
    // in ExpectReportsAsTheyWere.
    parts.A.SetTag(1);
    parts.B.SetTag(2);
    parts.C.SetTag(3);
    TCountedPrinter::Freed = 0;
    TCountedPrinter::FreedBusy = false;
  }

  // A new recording printer object for the composite; a borrower.
  TVXPrinter* Recording() {
    // Replacing the composite's printer object frees the one before it, so a pointer from an
    // earlier call dangles after the next.
    auto p = std::make_unique<TCountedPrinter>();
    TVXPrinter* raw = p.get();
    composite.SetPrinterObject(std::move(p));
    return raw;
  }
  // Every report idle, with its own Tag and printer object.
  void ExpectReportsAsTheyWere() {
    const std::pair<TPart*, int> tags[] = {{&parts.A, 1}, {&parts.B, 2}, {&parts.C, 3}};
    for (auto [r, tag] : tags) {
      EXPECT_EQ(r->Tag(), tag) << r->Name();
      // The same address is required, not just an equal object: the run has to hand back each
      // report's own printer object.
      EXPECT_EQ(r->PrinterObject(), &r->Own) << r->Name();
      EXPECT_TRUE(r->Run().Idle.load()) << r->Name();
    }
    EXPECT_FALSE(composite.Generating());
  }

  TDriverScope driver;
  TParts parts;
  std::vector<TPart*> list{&parts.A, &parts.B, &parts.C};
  // Declared after the reports its handler adds, so it is destroyed before them.
  TVXCompositeReport composite{nullptr};
  std::vector<std::string> finished;
};

TEST_F(Composite, ThreeReportsGoOnWhereTheOneBeforeEndedInOneDocument) {
  TVXPrinter* printer = Recording();
  composite.GenerateAll();

  EXPECT_EQ(finished, (std::vector<std::string>{"A", "B", "C", "Composite"}));
  ASSERT_EQ(composite.PrinterObject(), printer);
  EXPECT_EQ(printer->Status(), TVXPrinterStatus::Finished);
  ASSERT_EQ(printer->PageCount(), 2);
  const auto pages = PageTexts(*printer);
  // The page counter goes on from report to report; if each started its own count, "Page 1" would
  // appear again.
  EXPECT_EQ(PageNumbers(pages), (std::vector<std::string>{"Page 1", "Page 2"}));
  // Page 1 ends with B's footer, page 2 with C's, printed last.
  ASSERT_GE(pages[0].size(), 2u);
  EXPECT_EQ(std::vector<std::string>(pages[0].end() - 2, pages[0].end()),
            (std::vector<std::string>{"Page 1", "B footer"}));
  EXPECT_EQ(std::vector<std::string>(pages[1].end() - 2, pages[1].end()),
            (std::vector<std::string>{"Page 2", "C footer"}));
  EXPECT_EQ(std::count(pages[0].begin(), pages[0].end(), "A footer"), 0) << "no footer between A and B";

  const auto a = parts.A.Printed("Detail"), b = parts.B.Printed("Detail"), c = parts.C.Printed("Detail");
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), 60u);
  ASSERT_EQ(c.size(), 2u);
  // Row 5 of A stands at 100 + 4 * 200 = 900 and ends at 1100, where B begins.
  EXPECT_EQ(a.back(), (TPrintedBand{"ADetail", 1, 1, 100, 900}));
  EXPECT_EQ(b[0], (TPrintedBand{"BDetail", 1, 1, 100, 1100})) << "right below A's last band";
  // Details end at 2790, which is 2970 less the margin of 100 and the footer of 80. From 1100 that
  // leaves room for 16 rows of 100 in a column, so index 16 opens column 2, at left 100 + 900 +
  // 100 = 1100.
  EXPECT_EQ(b[16], (TPrintedBand{"BDetail", 1, 2, 1100, 1100})) << "column 2 at B's first Y";
  // Two columns of 16 make 32 rows on page 1; index 32 is the first on page 2, back at the top
  // margin.
  EXPECT_EQ(b[32], (TPrintedBand{"BDetail", 2, 1, 100, 100}));
  // A full column holds 26 rows, from 100 to 2700, so column 1 ends with index 32 + 25 = 57 at 100
  // + 25 * 100 = 2600.
  EXPECT_EQ(b[57], (TPrintedBand{"BDetail", 2, 1, 100, 2600}));
  // The last two rows, 58 and 59, stand in column 2 at 100 and 200, so the lower end of B is that
  // of column 1, at 2700.
  EXPECT_EQ(b[59], (TPrintedBand{"BDetail", 2, 2, 1100, 200}));
  EXPECT_EQ(c[0], (TPrintedBand{"CDetail", 2, 1, 100, 2700})) << "below B's lower column";
  // Two rows of 30 from 2700 bring the summary to 2760. It ends at 2790, exactly where the footer
  // starts, so C just fits on page 2.
  EXPECT_EQ(parts.C.Printed("Summary"), (std::vector<TPrintedBand>{{"CSummary", 2, 1, 100, 2760}}));
  EXPECT_EQ(parts.B.Printed("PageFooter"), (std::vector<TPrintedBand>{{"BPageFooter", 1, 1, 100, 2790}}));
  EXPECT_EQ(parts.C.Printed("PageFooter"), (std::vector<TPrintedBand>{{"CPageFooter", 2, 1, 100, 2790}}));
  // A shares page 1 with B, and the page's footer is printed by the report that is running when
  // the page ends.
  EXPECT_TRUE(parts.A.Printed("PageFooter").empty());
  ExpectReportsAsTheyWere();
  EXPECT_EQ(parts.A.Units(), TVXUnit::Native);

  // Every run needs a printer object of its own; the composite's goes once.
  Recording();
  EXPECT_EQ(TCountedPrinter::Freed, 1);
}

// Where the first band of B stands: after A, when A filled its page, and first in the list.
TEST_F(Composite, AMultiColumnReportStartsBelowTheOneBeforeOrOnAFreshPage) {
  struct Row {
    const char* name;
    int aRows;  // 0: B alone
    TPrintedBand first, column2;
  };
  const Row rows[] = {
      {"below A", 5, {"BDetail", 1, 1, 100, 1100}, {"BDetail", 1, 2, 1100, 1100}},
      // 90 left below A: column 2 beside it has no more room, so B begins page 2.
      {"A fills its page", 13, {"BDetail", 2, 1, 100, 100}, {"BDetail", 2, 2, 1100, 100}},
      {"first in the list", 0, {"BDetail", 1, 1, 100, 100}, {"BDetail", 1, 2, 1100, 100}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // New reports for each row, so their logs start empty. With aRows 0 the report A exists but is
    // left out of list.
    TPart a("A", row.aRows, 200), b("B", 60, 100, 2);
    // The pointers are good for this pass only; list is filled again before the next run.
    list = row.aRows ? std::vector<TPart*>{&a, &b} : std::vector<TPart*>{&b};
    TVXPrinter* printer = Recording();
    composite.GenerateAll();
    const auto details = b.Printed("Detail");
    ASSERT_EQ(details.size(), 60u);
    EXPECT_EQ(details.front(), row.first);
    // The first band in column 2 shows the height at which B starts its columns again.
    const auto second = std::find_if(details.begin(), details.end(), [](const TPrintedBand& d) { return d.Column == 2; });
    ASSERT_NE(second, details.end());
    EXPECT_EQ(*second, row.column2);
    // The last number equals the page count: 2 for the first and last rows, and 3 when A fills
    // page 1, because B then puts 2 * 26 = 52 rows on page 2 and 8 on page 3.
    EXPECT_EQ(PageNumbers(PageTexts(*printer)).back(), "Page " + std::to_string(printer->PageCount()));
  }
}

TEST_F(Composite, APreviewClosedWhileBRunsCancelsItAndTheRestAndFreesThePrinterObjectOnce) {
  Recording();
  // Fires before B's 11th row, with 10 logged. SendMessage returns only when the message has been
  // handled, so the composite learns of the closing in the middle of B's run.
  parts.B.Detail->BeforePrint.Handler = [this](TVXCustomBand*, bool&) {
    if (parts.B.Printed("Detail").size() == 10)
      SendMessage(composite.CompositeWindow()->Handle(), WM_VXPREVIEWCLOSED, 0, 0);
  };
  composite.GenerateAll();
  // B was cut off and C never began, so neither is named, yet the composite still reports its own
  // end.
  EXPECT_EQ(finished, (std::vector<std::string>{"A", "Composite"}));
  EXPECT_EQ(composite.PrinterObject(), nullptr);
  EXPECT_EQ(TCountedPrinter::Freed, 1);
  EXPECT_FALSE(TCountedPrinter::FreedBusy) << "the document was ended before the object went";
  EXPECT_LE(parts.B.Printed("Detail").size(), 12u) << "B stopped between records";
  EXPECT_TRUE(parts.C.Log.empty());
  ExpectReportsAsTheyWere();

  // Idle, the message frees the printer object.
  Recording();
  SendMessage(composite.CompositeWindow()->Handle(), WM_VXPREVIEWCLOSED, 0, 0);
  EXPECT_EQ(composite.PrinterObject(), nullptr);
  EXPECT_EQ(TCountedPrinter::Freed, 2);
}

TEST_F(Composite, AnExceptionInBLeavesEveryReportAsItWasAndTheNextRunWorks) {
  TVXPrinter* printer = Recording();
  bool fail = true;
  // Throws before B's fourth row. The flag lets the same handler stay in place for the second run,
  // where it does nothing.
  parts.B.Detail->BeforePrint.Handler = [&](TVXCustomBand*, bool&) {
    if (fail && parts.B.Printed("Detail").size() == 3) throw Exception("B failed");
  };
  EXPECT_THROW(composite.GenerateAll(), Exception);
  // Unlike after a cancel, the composite does not report itself finished, and its printer object
  // stays with it.
  EXPECT_EQ(finished, std::vector<std::string>{"A"});
  EXPECT_EQ(composite.PrinterObject(), printer);
  EXPECT_EQ(printer->Status(), TVXPrinterStatus::Finished) << "the document was abandoned";
  EXPECT_TRUE(parts.C.Log.empty());
  ExpectReportsAsTheyWere();

  fail = false;
  finished.clear();
  for (TPart* r : list) r->Log.clear();
  // The abandoned document leaves its printer object Finished, so the next run gets a new one.
  printer = Recording();
  composite.GenerateAll();
  EXPECT_EQ(finished, (std::vector<std::string>{"A", "B", "C", "Composite"}));
  EXPECT_EQ(PageNumbers(PageTexts(*printer)), (std::vector<std::string>{"Page 1", "Page 2"}));
  ExpectReportsAsTheyWere();
}

TEST_F(Composite, ABusyReportIsLeftAloneAndNoDocumentStarts) {
  TVXPrinter* printer = Recording();
  // The claim is held by the test itself and marks B as not idle, just as a run of its own would.
  ASSERT_TRUE(parts.B.ClaimRun());  // B runs elsewhere
  EXPECT_THROW(composite.GenerateAll(), EInvalidOperation);
  EXPECT_EQ(printer->Status(), TVXPrinterStatus::Ready);
  EXPECT_FALSE(parts.B.Run().Idle.load()) << "B's claim is not the composite's to give back";
  // A stands before B in the list, yet it is idle and has printed nothing: the refusal comes
  // before any report starts.
  EXPECT_TRUE(parts.A.Run().Idle.load());
  EXPECT_TRUE(parts.A.Log.empty());
  EXPECT_TRUE(finished.empty());
  parts.B.ReleaseClaim();
  ExpectReportsAsTheyWere();
}

TEST_F(Composite, WithoutPrinterObjectOrReportsNothingIsGenerated) {
  // Has to come before Recording, while the composite still has no printer object; not even its
  // own OnFinished is called then.
  composite.GenerateAll();
  EXPECT_TRUE(finished.empty()) << "no printer object: nothing at all";

  TVXPrinter* printer = Recording();
  list.clear();
  composite.GenerateAll();
  // With a printer object but no reports the composite does report its end, though no document is
  // begun.
  EXPECT_EQ(finished, std::vector<std::string>{"Composite"});
  EXPECT_EQ(printer->Status(), TVXPrinterStatus::Ready) << "no document";
}

TEST_F(Composite, ItsOwnSettingsGoToThePrinterObjectButNotTheDuplex) {
  TVXPrinter* printer = Recording();
  TVXCompositePrinterSettings& s = composite.PrinterSettings();
  EXPECT_EQ(TVXCompositePrinterSettings().PaperSize, TVXPaperSize::Letter);
  s.PaperSize = TVXPaperSize::A5;
  s.Orientation = TPrinterOrientation::poLandscape;
  s.Copies = 3;
  s.FirstPage = 2;
  s.LastPage = 4;
  s.Duplex = true;
  composite.SetReportTitle("Yearly");
  // Applies the settings without a run, so the printer object can be read before any document
  // exists.
  composite.ConfigurePrinterObject();
  EXPECT_EQ(printer->CurrentPaperSize(), TVXPaperSize::A5);
  EXPECT_EQ(printer->CurrentOrientation(), TPrinterOrientation::poLandscape);
  EXPECT_EQ(printer->DriverSettings().Copies(), 3);
  EXPECT_EQ(printer->FirstPage(), 2);
  EXPECT_EQ(printer->LastPage(), 4);
  EXPECT_EQ(printer->Title(), "Yearly");
  EXPECT_FALSE(printer->DriverSettings().Duplex());
}

class CompositeOnAPrinter : public Composite {
 protected:
  CompositeOnAPrinter() : Composite({TFakePrinterDriver::A4Printer("Office", true)}) {}
  // Counts the entries of the driver's log that match exactly. The log goes on over all prints of
  // a test, so a count includes the earlier ones.
  int Count(const std::string& entry) {
    const auto& log = driver.Driver().log;
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }
};

TEST_F(CompositeOnAPrinter, PrintDirectPrintsTheDocumentAndPutsThePreviousPrinterObjectBack) {
  TVXPrinter* previous = Recording();
  composite.SetReportTitle("All three");
  // A print asked for while the reports run does nothing.
  std::vector<std::string> errors;
  // Would collect an error raised by the request sent during the run. The handler refers to a
  // local, so it is taken out again right after the print.
  TApplication::Instance().OnException = [&](const std::exception& e) { errors.push_back(e.what()); };
  parts.B.Detail->BeforePrint.Handler = [this](TVXCustomBand*, bool&) {
    if (parts.B.Printed("Detail").size() == 5)
      SendMessage(composite.CompositeWindow()->Handle(), WM_VXPRINTREQUEST, 0, 0);
  };
  composite.PrintDirect();
  TApplication::Instance().OnException = nullptr;
  EXPECT_TRUE(errors.empty());
  // One start and two sheets show that the request sent during B began no second job.
  EXPECT_EQ(Count("start Office \"All three\""), 1);
  EXPECT_EQ(driver.Driver().sheets.size(), 2u);
  EXPECT_EQ(Count("end"), 1);
  EXPECT_EQ(finished, (std::vector<std::string>{"A", "B", "C", "Composite"}));
  EXPECT_EQ(composite.PrinterObject(), previous);
  EXPECT_EQ(previous->Status(), TVXPrinterStatus::Ready) << "untouched";
  ExpectReportsAsTheyWere();

  // Cancelled during B: the job is aborted, the print's printer object freed by the
  // cancel, and the previous one back.
  finished.clear();
  // The handler below compares the size of B's log with 20. With the 60 rows of the first print
  // still in it, the cancel would never come.
  for (TPart* r : list) r->Log.clear();
  parts.B.Detail->BeforePrint.Handler = [this](TVXCustomBand*, bool&) {
    if (parts.B.Printed("Detail").size() == 20) composite.HandlePreviewClosed();
  };
  composite.PrintDirect();
  EXPECT_EQ(Count("abort"), 1);
  // Still the one from the first print: the cancelled job is aborted and not ended as well.
  EXPECT_EQ(Count("end"), 1);
  EXPECT_EQ(finished, (std::vector<std::string>{"A", "Composite"}));
  EXPECT_EQ(composite.PrinterObject(), previous);
  ExpectReportsAsTheyWere();
}

TEST_F(CompositeOnAPrinter, APrintRequestPrintsAndAnExceptionStillPutsEverythingBack) {
  TVXPrinter* previous = Recording();
  PostMessage(composite.CompositeWindow()->Handle(), WM_VXPRINTREQUEST, 0, 0);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(driver.Driver().sheets.size(), 2u);

  // Fails at C's first row, after A and B have finished, so an open job has to be aborted.
  // PrintDirect is called directly here, and the exception reaches the caller.
  parts.C.Detail->BeforePrint.Handler = [](TVXCustomBand*, bool&) { throw Exception("C failed"); };
  finished.clear();
  EXPECT_THROW(composite.PrintDirect(), Exception);
  EXPECT_EQ(Count("abort"), 1);
  EXPECT_EQ(finished, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(composite.PrinterObject(), previous);
  ExpectReportsAsTheyWere();
}

// No printer installed: the print request's error reaches the application's handler and
// nothing changes.
TEST_F(Composite, APrintWithoutAPrinterShowsTheErrorAndChangesNothing) {
  TVXPrinter* previous = Recording();
  std::vector<std::string> shown;
  TApplication::Instance().OnException = [&](const std::exception& e) { shown.push_back(e.what()); };
  // Posted rather than called, so the error comes out of the event delivery and goes to
  // OnException instead of the test.
  PostMessage(composite.CompositeWindow()->Handle(), WM_VXPRINTREQUEST, 0, 0);
  QCoreApplication::sendPostedEvents();
  TApplication::Instance().OnException = nullptr;
  EXPECT_EQ(shown, std::vector<std::string>{printer_messages::NoDefaultPrinter});
  EXPECT_EQ(composite.PrinterObject(), previous);
  EXPECT_EQ(previous->Status(), TVXPrinterStatus::Ready);
  EXPECT_TRUE(parts.A.Log.empty());
  EXPECT_TRUE(finished.empty());
  ExpectReportsAsTheyWere();
}

TEST_F(Composite, TheWindowGoesOnAWindowOwnerAndEitherMayGoFirst) {
  {
    TWinControl form(nullptr);
    // The form owns the composite and frees it, so there is no delete here.
    auto* owned = new TVXCompositeReport(&form);
    owned->SetPrinterObject(std::make_unique<TVXPrinter>());
    owned->GenerateAll();
    ASSERT_NE(owned->CompositeWindow(), nullptr);
    EXPECT_EQ(owned->CompositeWindow()->Parent(), &form);
  }  // the form frees the window with its controls, then the composite with its components
  Recording();
  composite.GenerateAll();
  EXPECT_EQ(composite.CompositeWindow()->Parent(), nullptr) << "an owner that is no window: no parent";
  // The other order: the window goes first, and the composite must drop its pointer to it. The run
  // after that shows that it still works.
  delete composite.CompositeWindow();
  EXPECT_EQ(composite.CompositeWindow(), nullptr);
  Recording();
  composite.GenerateAll();
  EXPECT_EQ(finished.back(), "Composite");
}

// Printed through the private CUPS server's PDF queue by cups_composite_test.sh, which reads
// the PDF back with pdftotext.
TEST(CupsComposite, DISABLED_CupsPrintComposite) {
  // Without CUPS_SERVER the job would go to whatever CUPS server the machine uses by default.
  ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr);
  // Installed before the reports, the composite and the probe, whose printer objects all live in
  // the block below and are gone before the fake driver returns.
  SetPrinterDriver(std::make_unique<TQtPrinterDriver>());
  {
    TParts parts;
    TVXCompositeReport composite(nullptr);
    // Only there to list the queues; the position of the name in that list is the PrinterIndex the
    // composite needs.
    TVXPrinter probe;
    const auto& names = probe.OwnPrinter().Printers();
    const auto queue = std::find(names.begin(), names.end(), "vxpdf");
    ASSERT_NE(queue, names.end()) << "no queue vxpdf";
    composite.PrinterSettings().PrinterIndex = static_cast<int>(queue - names.begin());
    composite.PrinterSettings().PaperSize = TVXPaperSize::A4;
    composite.SetReportTitle("vx-composite");
    composite.OnAddReports.Handler = [&](TObject*) {
      for (TPart* r : {&parts.A, &parts.B, &parts.C}) composite.ReportList().push_back(r);
    };
    composite.PrintDirect();
    // C's footer closes the last page, so one such band means that the run got to its end.
    EXPECT_EQ(parts.C.Printed("PageFooter").size(), 1u);
  }
  SetPrinterDriver(std::make_unique<TFakePrinterDriver>());
}

}  // namespace
