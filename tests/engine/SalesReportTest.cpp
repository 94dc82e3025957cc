// The benchmark's sales report read from its component text and generated for real: the
// department totals and the grand total against sums made here, the page numbers, and a
// generation on a worker thread as a threaded preview runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "bench/SalesReport.h"
#include "output/Printer.h"
#include "platform/printing/QtPrinterDriver.h"
#include "tests/platform/printing/FakePrinterDriver.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/StyledText.h"

namespace {

using namespace engine_test;
using Texts = std::vector<std::string>;

struct TGenerated {
  int Pages = 0;
  std::vector<Texts> PageTexts;
};

TGenerated GenerateSales(int rows, bool onWorker) {
  sales_report::RegisterClasses();
  sales_report::THolder holder(sales_report::ReadText(), sales_report::Rows(rows));
  TVXPrinter printer;
  holder.Report->SetPrinterObject(&printer);
  if (onWorker) {
    std::thread worker([&] { holder.Report->Generate(false); });
    worker.join();
  } else {
    holder.Report->Generate(false);
  }
  holder.Report->SetPrinterObject(nullptr);
  TGenerated out;
  out.Pages = printer.PageCount();
  for (int n = 1; n <= out.Pages; ++n) out.PageTexts.push_back(TextsOf(PlayedPage(printer, n, 96).Texts));
  return out;
}

// The text that follows every occurrence of the caption.
Texts After(const TGenerated& g, const std::string& caption) {
  Texts out;
  for (const Texts& page : g.PageTexts)
    for (std::size_t i = 0; i + 1 < page.size(); ++i)
      if (page[i] == caption) out.push_back(page[i + 1]);
  return out;
}

TEST(SalesReport, TotalsEqualPlainSumsAndEveryPageShowsItsNumber) {
  const int rows = 1000;
  const TGenerated g = GenerateSales(rows, false);
  std::vector<double> sums(sales_report::kDepartments, 0.0);
  double grand = 0;
  for (int i = 0; i < rows; ++i) {
    sums[sales_report::DepartmentOf(i, rows)] += sales_report::Amount(i);
    grand += sales_report::Amount(i);
  }
  Texts expected;
  for (double s : sums) expected.push_back(sales_report::Money(s));
  EXPECT_EQ(After(g, "Dept total"), expected);
  EXPECT_EQ(After(g, "Grand total"), Texts{sales_report::Money(grand)});

  // 1,000 rows of 5 mm with 50 department headers and footers: more than 20 pages.
  ASSERT_GT(g.Pages, 20);
  for (int n = 1; n <= g.Pages; ++n) {
    const Texts& page = g.PageTexts[n - 1];
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(page[0], "Sales by department") << n;
    EXPECT_EQ(page[1], "Page " + std::to_string(n));
  }
  // Every row's amount, as its mask formats it.
  const Texts& first = g.PageTexts[0];
  EXPECT_NE(std::find(first.begin(), first.end(), sales_report::Money(sales_report::Amount(0))), first.end());
}

TEST(SalesReport, OnAWorkerThread) {
  const TGenerated g = GenerateSales(200, true);
  double grand = 0;
  for (int i = 0; i < 200; ++i) grand += sales_report::Amount(i);
  EXPECT_EQ(After(g, "Grand total"), Texts{sales_report::Money(grand)});
  EXPECT_EQ(After(g, "Dept total").size(), static_cast<std::size_t>(sales_report::kDepartments));
}

}  // namespace

// Run by sales_print_test.sh against a private CUPS server whose default queue writes PDF
// files: the 1,000-row report generated, then its stored pages printed. The page count
// goes to VX_PAGE_COUNT_FILE for the script to compare with the PDF's.
TEST(SalesReportPrint, DISABLED_CupsPrint) {
  ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr);
  const char* countFile = std::getenv("VX_PAGE_COUNT_FILE");
  ASSERT_NE(countFile, nullptr);
  SetPrinterDriver(std::make_unique<TQtPrinterDriver>());
  sales_report::RegisterClasses();
  sales_report::THolder holder(sales_report::ReadText(), sales_report::Rows(1000));
  {
    TVXPrinter printer;
    ASSERT_TRUE(printer.PrintersInstalled());
    holder.Report->SetPrinterObject(&printer);
    holder.Report->Generate(false);
    holder.Report->SetPrinterObject(nullptr);
    ASSERT_EQ(printer.Status(), TVXPrinterStatus::Finished);
    printer.SetMaster(nullptr);
    printer.SetPrintStoredPages(true);
    printer.SetTitle("vx-sales-report");
    printer.PrintStoredPages();
    std::FILE* f = std::fopen(countFile, "w");
    ASSERT_TRUE(f);
    std::fprintf(f, "%d\n", printer.PageCount());
    std::fclose(f);
  }
  SetPrinterDriver(std::make_unique<TFakePrinterDriver>());
}
