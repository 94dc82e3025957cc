/*
 * Runs reports through Generate and checks where bands land, what a run leaves behind and how it
 * fails. A test builds a TLayoutReport, changes settings or hooks events before Generate, then
 * reads the fixture's Log through Tops, Printed and Pages, or the printer's status and page count.
 * Positions are in tenths of a millimetre from the paper's edge, margins included. The later tests
 * turn to the state around a run: vetoes, exceptions, claims and the data sets found on the form.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/LayoutReport.h"

namespace {

using layout_fixture::TLayoutReport;
using layout_fixture::TPrintedBand;

// The expected tops of equally high bands: Steps(410, 200, 3) gives 410, 610, 810.
std::vector<int> Steps(int first, int step, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(first + i * step);
  return out;
}

// Takes the page of the last band logged, so it relies on the log being in print order; an empty
// log counts as 0 pages.
int Pages(const TLayoutReport& r) { return r.Log.empty() ? 0 : r.Log.back().Page; }

TEST(Generation, TheFixtureWithoutGroups) {
  TLayoutReport r(false);
  r.Generate(false);
  EXPECT_EQ(r.Printer.Status(), TVXPrinterStatus::Finished);
  EXPECT_EQ(r.Printer.PageCount(), 2);
  EXPECT_EQ(r.Tops("PageHeader", 1), std::vector<int>{100});
  EXPECT_EQ(r.Tops("Title", 1), std::vector<int>{200});
  EXPECT_EQ(r.Tops("ColumnHeader", 1), std::vector<int>{350});
  // The eleventh detail ends at 410 + 11 * 200 = 2610. A twelfth would end at 2810, below the
  // footers' top at 2750.
  EXPECT_EQ(r.Tops("Detail", 1), Steps(410, 200, 11)) << "eleven fit above the footers' 120";
  // The printable area ends at 2970 - 100 = 2870, and the two footers take 80 + 40 of it.
  EXPECT_EQ(r.Tops("PageFooter", 1), std::vector<int>{2750});
  EXPECT_EQ(r.Tops("FooterChild", 1), std::vector<int>{2830});
  // Page 2 has no title, so the column header moves up from 350 to 200, right below the page
  // header.
  EXPECT_EQ(r.Tops("ColumnHeader", 2), std::vector<int>{200});
  EXPECT_EQ(r.Tops("Detail", 2), std::vector<int>{260});
  EXPECT_EQ(r.Tops("Summary", 2), std::vector<int>{460});
  EXPECT_EQ(r.Tops("PageFooter", 2), std::vector<int>{2750}) << "LastPageFooter";
  EXPECT_TRUE(r.Run().Idle);
  EXPECT_EQ(r.Run().PageCounter, 2);
}

// One setting changed against the fixture, and what it does to the layout.
TEST(Generation, PaginationCases) {
  struct Row {
    const char* name;
    bool groups;
    std::function<void(TLayoutReport&)> set;
    std::function<void(const TLayoutReport&)> check;
  };
  const Row rows[] = {
      {"FirstPageHeaderOff", false, [](TLayoutReport& r) { r.SetOptions({TLumbrelOption::LastPageFooter}); },
       [](const TLayoutReport& r) {
         EXPECT_TRUE(r.Tops("PageHeader", 1).empty());
         // The title takes the place of the missing page header; page 2 has its header again.
         EXPECT_EQ(r.Tops("Title", 1), std::vector<int>{100});
         EXPECT_EQ(r.Tops("PageHeader", 2), std::vector<int>{100});
       }},
      {"LastPageFooterOff", false, [](TLayoutReport& r) { r.SetOptions({TLumbrelOption::FirstPageHeader}); },
       [](const TLayoutReport& r) {
         EXPECT_EQ(r.Tops("PageFooter", 1), std::vector<int>{2750});
         // Dropping the page footer on the last page drops its child band with it.
         EXPECT_TRUE(r.Tops("PageFooter", 2).empty());
         EXPECT_TRUE(r.Tops("FooterChild", 2).empty());
       }},
      {"SummaryAlignedToBottom", false, [](TLayoutReport& r) { r.Summary->SetAlignToBottom(true); },
       [](const TLayoutReport& r) { EXPECT_EQ(r.Tops("Summary", 2), std::vector<int>{2630}); }},
      {"SummaryAlignedToBottomWithoutLastPageFooter", false,
       [](TLayoutReport& r) {
         // The summary is 120 high. With footers below it stands at 2750 - 120 = 2630; without
         // them it goes down to the margin, 2870 - 120 = 2750.
         r.Summary->SetAlignToBottom(true);
         r.SetOptions({TLumbrelOption::FirstPageHeader});
       },
       [](const TLayoutReport& r) { EXPECT_EQ(r.Tops("Summary", 2), std::vector<int>{2750}); }},
      {"ThreeColumnsStepByTheDetailBand", false,
       [](TLayoutReport& r) {
         r.Page().SetColumns(3);
         r.Page().SetValue(TVXPage::kColumnSpace, 50);
       },
       [](const TLayoutReport& r) {
         // The expected step comes from the detail band's width after the run, plus the column
         // space of 50.
         const int step = static_cast<int>(RoundHalfEven(r.Detail->Size().NativeWidth())) + 50;
         const std::vector<TPrintedBand> headers = r.Printed("ColumnHeader");
         ASSERT_GE(headers.size(), 2u);
         EXPECT_EQ(headers[1], (TPrintedBand{"ColumnHeader", 1, 2, 100 + step, 350})) << "below the title";
         const std::vector<TPrintedBand> details = r.Printed("Detail");
         ASSERT_EQ(details.size(), 12u);
         // Column 1 holds eleven details as on a page with one column; the twelfth opens column 2
         // at the same height, so no second page is needed.
         EXPECT_EQ(details[11], (TPrintedBand{"Detail", 1, 2, 100 + step, 410}));
         EXPECT_EQ(Pages(r), 1);
       }},
      {"TwoColumnsWithoutADetailBand", true,
       [](TLayoutReport& r) {
         // Without a detail band the column width comes from the page: (1900 - 50) / 2 = 925,
         // which puts column 2 at 100 + 925 + 50 = 1075.
         delete r.Detail;
         r.Page().SetColumns(2);
         r.Page().SetValue(TVXPage::kColumnSpace, 50);
         r.DeptGroup->SetForceNewColumn(true);
       },
       [](const TLayoutReport& r) {
         // The first forced column break in column 1 waits; the next one breaks.
         const std::vector<TPrintedBand> depts = r.Printed("DeptHeader");
         ASSERT_EQ(depts.size(), 3u);
         EXPECT_EQ(depts[0].Column, 1);
         EXPECT_EQ(depts[1], (TPrintedBand{"DeptHeader", 1, 2, 1075, 410}));
         EXPECT_EQ(depts[2].Page, 2);
       }},
      {"ForcedPageBreaks", true, [](TLayoutReport& r) { r.DeptGroup->SetForceNewPage(true); },
       [](const TLayoutReport& r) {
         // The first header, right after the title and column header, is swallowed.
         const std::vector<TPrintedBand> depts = r.Printed("DeptHeader");
         ASSERT_EQ(depts.size(), 3u);
         EXPECT_EQ(depts[0], (TPrintedBand{"DeptHeader", 1, 1, 100, 410}));
         // On a fresh page the group header follows the page header and the column header: 100 +
         // 100 + 60 = 260.
         EXPECT_EQ(depts[1], (TPrintedBand{"DeptHeader", 2, 1, 100, 260}));
         EXPECT_EQ(depts[2], (TPrintedBand{"DeptHeader", 3, 1, 100, 260}));
       }},
      {"AForcedPageBreakStepsThroughTheColumnsLeft", true,
       [](TLayoutReport& r) {
         r.Page().SetColumns(3);
         r.DeptGroup->SetForceNewPage(true);
       },
       [](const TLayoutReport& r) {
         // Three groups give two effective page breaks. Each break passes through columns 2 and 3,
         // which still print their column headers, before the next page starts in column 1.
         std::vector<std::pair<int, int>> headers;  // page, column
         for (const TPrintedBand& b : r.Printed("ColumnHeader")) headers.push_back({b.Page, b.Column});
         EXPECT_EQ(headers, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}}));
         EXPECT_EQ(r.Printed("DeptHeader")[1].Page, 2);
       }},
      {"LandscapeA4", false, [](TLayoutReport& r) { r.Page().SetOrientation(TPrinterOrientation::poLandscape); },
       [](const TLayoutReport& r) {
         // The paper is now 2100 long, so the footers start at 2000 - 120 = 1880. Seven details
         // end at 1810; an eighth would end at 2010.
         EXPECT_EQ(r.Tops("Detail", 1), Steps(410, 200, 7));
         EXPECT_EQ(r.Tops("PageFooter", 1), std::vector<int>{1880});
         EXPECT_EQ(r.Tops("FooterChild", 1), std::vector<int>{1960});
       }},
      {"LandscapeCustom", false,
       [](TLayoutReport& r) {
         // The custom size is already wider than long, and the landscape setting must not swap it
         // again: the expected tops match those of landscape A4.
         r.Page().SetPaperSize(TVXPaperSize::Custom);
         r.Page().SetValue(TVXPage::kWidth, 2970);
         r.Page().SetValue(TVXPage::kLength, 2100);
         r.Page().SetOrientation(TPrinterOrientation::poLandscape);
         r.Summary->SetAlignToBottom(true);
       },
       [](const TLayoutReport& r) {
         EXPECT_EQ(r.Tops("Detail", 1), Steps(410, 200, 7));
         EXPECT_EQ(r.Tops("PageFooter", 1), std::vector<int>{1880});
         // The page's length of 2100 counts: 1880 - 120 = 1760.
         EXPECT_EQ(r.Tops("Summary", 2), std::vector<int>{1760}) << "aligned on the page's own length";
         EXPECT_EQ(r.Printer.CurrentPaperSize(), TVXPaperSize::Custom);
       }},
  };
  // Each row gets a report of its own, so no setting carries over to the next. The trace names the
  // row in failures raised inside its check.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLayoutReport r(row.groups);
    row.set(r);
    r.Generate(false);
    row.check(r);
  }
}

TEST(Generation, OnPrintReadsTheReportConstants) {
  // Thirty records fill three pages: 11 on the first, 12 on the second, which has no title, and 7
  // on the last.
  TLayoutReport r(false, 30);
  r.SetReportTitle("Staff");
  std::vector<std::string> seen;
  auto constants = [&](const std::string& band) {
    // The band name is captured by value because the handler outlives the call that makes it; the
    // report and the list are captured by reference and outlive the run.
    return [&, band](TObject*, std::string& value) {
      TVXEvResultRec page, column, title;
      r.Functions().FunctionResult("PAGENUMBER", page);
      r.Functions().FunctionResult("COLUMNNUMBER", column);
      r.Functions().FunctionResult("REPORTTITLE", title);
      value = band + " " + std::to_string(page.IntegerValue) + "/" + std::to_string(column.IntegerValue) + " " +
              std::string(title.TextValue());
      seen.push_back(value);
    };
  };
  r.Label(r.Title)->OnPrint.Handler = constants("title");
  r.FooterLabel->OnPrint.Handler = constants("footer");
  r.Generate(false);
  EXPECT_EQ(seen, (std::vector<std::string>{"title 1/1 Staff", "footer 1/1 Staff", "footer 2/1 Staff",
                                            "footer 3/1 Staff"}));
}

// A functions environment without a report constant, or with one that is no literal of its
// kind: the run stores nothing into it and goes on.
TEST(Generation, AMissingOrReplacedConstantIsLeftAlone) {
  TLayoutReport r(false);
  r.Functions().RemoveFunction("PAGENUMBER");
  r.Functions().RemoveFunction("REPORTTITLE");
  // An expression in place of the literal: the run must not overwrite it with the title, so it
  // still evaluates to 2. COLUMNNUMBER is untouched and shows that the other constants are still
  // stored.
  r.Functions().DefineFunction("REPORTTITLE", "1 + 1");
  std::string seen;
  r.FooterLabel->OnPrint.Handler = [&](TObject*, std::string& value) {
    TVXEvResultRec title, column;
    r.Functions().FunctionResult("REPORTTITLE", title);
    r.Functions().FunctionResult("COLUMNNUMBER", column);
    seen = std::to_string(title.IntegerValue) + " " + std::to_string(column.IntegerValue);
    value = seen;
  };
  r.Generate(false);
  EXPECT_EQ(r.Printer.PageCount(), 2);
  EXPECT_EQ(seen, "2 1");
}

TEST(Generation, ABeforePrintVetoStartsNoDocument) {
  TLayoutReport r;
  // The run must leave this setting as it was, even when it is vetoed.
  r.SetVisible(false);
  bool asked = false;
  r.BeforePrint.Handler = [&](TCustomLumbrel* sender, bool& print) {
    // The report already counts as busy when BeforePrint is asked, though no document has begun.
    asked = sender == &r && !sender->Run().Idle;
    print = false;
  };
  r.Generate(false);
  EXPECT_TRUE(asked);
  EXPECT_EQ(r.Printer.Status(), TVXPrinterStatus::Ready);
  EXPECT_EQ(r.Printer.PageCount(), 0);
  EXPECT_TRUE(r.Log.empty());
  EXPECT_TRUE(r.Run().Idle);
  EXPECT_FALSE(r.Visible());
  EXPECT_EQ(r.Run().RunDataSets, nullptr);
}

// What a run prepares is released when it fails, and the report runs again.
TEST(Generation, AnExceptionEndsTheRunAndASecondRunSucceeds) {
  TLayoutReport r;
  // Units other than native show whether the failed run puts the report's own units back.
  r.SetUnits(TVXUnit::MM);
  int starts = 0;
  r.OnStartPage.Handler = [&](TCustomLumbrel*) {
    // The counter goes on past 2 in the second run, so the same handler doesn't throw again.
    if (++starts == 2) throw Exception("no second page");
  };
  try {
    r.Generate(false);
    ADD_FAILURE() << "the exception did not come through";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "no second page");
  }
  EXPECT_TRUE(r.Run().Idle);
  EXPECT_EQ(r.Units(), TVXUnit::MM);
  EXPECT_EQ(r.Run().RunDataSets, nullptr);
  // Zero means that no compiled expressions are left over from the failed run.
  EXPECT_EQ(r.Functions().CompileCount(), 0);
  EXPECT_FALSE(r.DetailLabel->OutputActive());
  EXPECT_EQ(r.Printer.Status(), TVXPrinterStatus::Finished) << "the document is ended";
  EXPECT_EQ(r.Printer.PageCount(), 2) << "page 2 was begun before OnStartPage";

  // An untouched report supplies the expected log, which the second run must match band for band.
  TLayoutReport fresh;
  fresh.Generate(false);
  TVXPrinter second;
  r.SetPrinterObject(&second);
  // The log would otherwise still hold the bands of the failed run.
  r.Log.clear();
  r.Generate(false);
  // The local printer is destroyed before the report, so the report must let go of it here.
  r.SetPrinterObject(&r.Printer);
  EXPECT_EQ(r.Log, fresh.Log);
  EXPECT_EQ(second.PageCount(), fresh.Printer.PageCount());
}

// A printable that fails to prepare: the printables before it are released, the ones after
// it never began; the controllers and environments are released too.
TEST(Generation, AFailedPreparationReleasesExactlyWhatWasPrepared) {
  TLayoutReport r;
  // Creation order is preparation order here: the one in the middle throws from BeginOutput, which
  // splits the three into prepared, failing and not yet reached.
  auto* before = new engine_test::TPlainPrintable(&r);
  before->SetParent(&r);
  auto* failing = new engine_test::TPlainPrintable(&r);
  failing->SetParent(&r);
  failing->FailBegin = true;
  auto* after = new engine_test::TPlainPrintable(&r);
  after->SetParent(&r);
  EXPECT_THROW(r.Generate(false), Exception);
  EXPECT_EQ(before->Ends, 1);
  // A printable whose BeginOutput threw is not given an EndOutput.
  EXPECT_EQ(failing->Ends, 0);
  EXPECT_EQ(after->Ends, 0);
  EXPECT_FALSE(before->OutputActive());
  EXPECT_EQ(r.Functions().CompileCount(), 0);
  EXPECT_TRUE(r.Run().Idle);
  // Preparation comes before the document starts, so the failure leaves no page.
  EXPECT_EQ(r.Printer.PageCount(), 0);
  EXPECT_NE(r.Printer.Status(), TVXPrinterStatus::Busy);
}

TEST(Generation, AReprintedGroupHeaderTallerThanAFreshPagePrintsWhereItStands) {
  TLayoutReport r(false);
  TVXGroup* dept = r.Group("Dept", "DEPT", 50);
  dept->SetReprintOnNewPage(true);
  dept->BeforePrint.Handler = [&r](TVXCustomBand* band, bool&) {
    // The header is 50 high when its group starts and 2600 when it is reprinted. On a fresh page
    // it would end at 260 + 2600 = 2860, beyond the footers' top at 2750.
    band->Size().SetNativeHeight(r.Run().StartingPageOrColumn ? 2600 : 50);
  };
  r.Generate(false);
  // Page 1 ends inside department C; pages 2 and 3 reprint its header, which fits no page:
  // it prints where it stands, and so does the detail after it.
  const std::vector<TPrintedBand> depts = r.Printed("DeptHeader");
  // Three headers open the departments and two are reprints.
  ASSERT_EQ(depts.size(), 5u);
  EXPECT_EQ(depts[3], (TPrintedBand{"DeptHeader", 2, 1, 100, 260}));
  EXPECT_EQ(depts[4], (TPrintedBand{"DeptHeader", 3, 1, 100, 260}));
  const std::vector<TPrintedBand> details = r.Printed("Detail");
  ASSERT_EQ(details.size(), 12u);
  // The eleventh detail prints directly below the oversized header instead of asking for another
  // page, which would repeat without end. Each of these pages thus takes one detail.
  EXPECT_EQ(details[10], (TPrintedBand{"Detail", 2, 1, 100, 2860}));
  EXPECT_EQ(Pages(r), 4);
}

// A bottom-aligned summary without LastPageFooter that does not fit moves to a new page;
// the page it leaves keeps its footers above their room, and the new page reserves it again.
TEST(Generation, FootersKeepTheirRoomAfterABottomAlignedSummaryGaveItUp) {
  // Eleven details end at 2610. The summary of 300 would end at 2910, beyond 2870, even with the
  // footers' room given up.
  TLayoutReport r(false, 11);
  r.SetOptions({TLumbrelOption::FirstPageHeader});
  r.Summary->Size().SetHeight(300);
  r.Summary->SetAlignToBottom(true);
  r.Generate(false);
  EXPECT_EQ(r.Tops("PageFooter", 1), std::vector<int>{2750});
  EXPECT_EQ(r.Tops("FooterChild", 1), std::vector<int>{2830});
  EXPECT_EQ(r.Tops("Summary", 2), std::vector<int>{260}) << "not aligned again on its new page";
  // The reserve is back to 80 + 40 after the run.
  EXPECT_EQ(r.Run().FooterReserve, 120);
}

TEST(Generation, MarginsThatLeaveNoRoomAreCleared) {
  TLayoutReport r(false);
  // 1200 + 1000 exceeds the paper's width of 2100. The horizontal pair is set to 0 in the page
  // itself, while the top margin, which leaves room, stays.
  r.Page().SetValue(TVXPage::kLeftMargin, 1200);
  r.Page().SetValue(TVXPage::kRightMargin, 1000);
  r.Generate(false);
  EXPECT_EQ(r.Page().Native(TVXPage::kLeftMargin), 0);
  EXPECT_EQ(r.Page().Native(TVXPage::kRightMargin), 0);
  EXPECT_EQ(r.Page().Native(TVXPage::kTopMargin), 100);
  EXPECT_EQ(r.Printed("Detail")[0].X, 0);
}

TEST(Generation, ABusyReportRefusesAnotherRunAndAClaimedOneRuns) {
  TLayoutReport r(false);
  int nested = 0;
  r.OnStartPage.Handler = [&](TCustomLumbrel* report) {
    report->Generate(false);  // busy: returns at once
    ++nested;
  };
  r.Generate(false);
  // One refused call for each of the two pages; the twelve details show that the outer run was not
  // disturbed.
  EXPECT_EQ(nested, 2);
  EXPECT_EQ(r.Printed("Detail").size(), 12u);

  // A claim marks the report as taken before it runs. A second claim fails and Generate does
  // nothing; GenerateClaimed is the call that uses the claim, and it leaves the report idle.
  ASSERT_TRUE(r.ClaimRun());
  EXPECT_FALSE(r.ClaimRun());
  TVXPrinter second;
  r.SetPrinterObject(&second);
  r.Generate(false);
  EXPECT_EQ(second.Status(), TVXPrinterStatus::Ready) << "claimed by another: refused";
  r.GenerateClaimed(false);
  r.SetPrinterObject(&r.Printer);
  EXPECT_EQ(second.PageCount(), 2);
  EXPECT_TRUE(r.Run().Idle);
}

TEST(Generation, TheDataSetsOfTheFormJoinTheRun) {
  TForm form(nullptr);
  auto* first = new TSnapshotDataSet(&form);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  // Owned by the panel rather than the form, so finding it takes a search through the windowed
  // controls.
  auto* inPanel = new TSnapshotDataSet(panel);
  auto* label = new TLabel(&form);
  new TSnapshotDataSet(label);  // owned by a control that is not windowed: not searched
  auto* r = new TLayoutReport(false);
  r->SetParent(panel);
  std::vector<TDataSet*> seen;
  // The list is copied during the run because the report's pointer to it is null again afterwards.
  r->BeforePrint.Handler = [&](TCustomLumbrel* report, bool&) { seen = *report->Run().RunDataSets; };
  r->Generate(false);
  EXPECT_EQ(seen, (std::vector<TDataSet*>{first, inPanel}));
  // The report has a parent but was given no owner, so the test deletes it while the panel still
  // exists.
  delete r;
}

}  // namespace
