// A saved report printed through a real queue. Both tests are run by
// cups_saved_report_test.sh against a private CUPS server whose default queue "vxpdf"
// writes PDF files.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "output/VXPrntr.h"
#include "platform/printing/QtPrinterDriver.h"
#include "platform/rtl/Rounding.h"
#include "tests/output/PrinterTestSupport.h"

namespace {

constexpr int kPages = 3;

// Page k: a 30 mm black square in slot k of a row, and its number below.
constexpr long double kSquare = 300, kStep = 500, kLeft = 200, kTop = 300;

void DrawBigMarker(TVXPrinter& p, int k) {
  TCanvas& c = *p.PageCanvas();
  c.Brush().SetColor(clBlack);
  const long double x = kLeft + kStep * (k - 1);
  c.FillRect(Rect(p.DeviceX(x), p.DeviceY(kTop), p.DeviceX(x + kSquare), p.DeviceY(kTop + kSquare)));
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetName("Arial");
  c.Font().SetHeight(-p.DeviceHeight(60));
  c.TextOut(p.DeviceX(kLeft), p.DeviceY(800), "Page " + std::to_string(k));
}

int QueueIndex(TVXPrinter& p) {
  const auto& names = p.OwnPrinter().Printers();
  auto it = std::find(names.begin(), names.end(), "vxpdf");
  return it == names.end() ? -2 : static_cast<int>(it - names.begin());
}

TEST(CupsSavedReport, DISABLED_CupsPrintSavedReport) {
  ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr);
  const char* file = std::getenv("VX_SAVED_REPORT");
  ASSERT_NE(file, nullptr);
  TApplication::Instance().Initialize();
  SetPrinterDriver(std::make_unique<TQtPrinterDriver>());

  TVXPrinter writer;
  ASSERT_TRUE(writer.PrintersInstalled()) << "the CUPS server lists no queue";
  const int index = QueueIndex(writer);
  ASSERT_GE(index, 0) << "no queue vxpdf";
  writer.ChoosePrinter(index);
  writer.ChoosePaperSize(TVXPaperSize::A4);
  writer.ChooseOrientation(TPrinterOrientation::poPortrait);
  ASSERT_EQ(writer.OrientedPaperWidth(), 2100) << "the queue takes no A4";
  writer.UseCompression(true);
  writer.StartDocument();
  for (int k = 1; k <= kPages; ++k) {
    writer.NextPage();
    DrawBigMarker(writer, k);
  }
  writer.FinishDocument();
  writer.StoreSavedReport(file);

  TVXPrinter reader;
  reader.ChoosePrinter(index);
  reader.LoadSavedReport(file);
  ASSERT_EQ(reader.PageCount(), kPages);
  for (int n = 1; n <= kPages; ++n) {
    auto a = writer.FetchPage(n), b = reader.FetchPage(n);
    ASSERT_TRUE(a && b) << n;
    EXPECT_EQ(a->Bytes(), b->Bytes()) << "page " << n;
  }
  EXPECT_EQ(reader.OrientedPaperWidth(), 2100) << "the paper guessed from page 1";
  EXPECT_EQ(reader.OrientedPaperLength(), 2970);
  reader.SetTitle("vx-saved-report");
  reader.PrintStoredPages();
  EXPECT_FALSE(reader.OwnPrinter().Printing());
}

// The PDF's sheets as PNG files at 96 dpi (VX_PRINTED_SHEETS-1.png, -2.png, ...).
TEST(CupsSavedReport, DISABLED_CheckPrintedSavedReport) {
  const char* prefix = std::getenv("VX_PRINTED_SHEETS");
  ASSERT_NE(prefix, nullptr);
  for (int sheet = 1; sheet <= kPages; ++sheet) {
    const std::string path = std::string(prefix) + "-" + std::to_string(sheet) + ".png";
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull()) << path;
    EXPECT_NEAR(img.width(), 794, 3) << path;
    EXPECT_NEAR(img.height(), 1123, 3) << path;
    // The page was stretched over the printable area: its margins move and scale it a
    // little, so the probes look at the middle of each square.
    for (int k = 1; k <= kPages; ++k) {
      const long double cx = kLeft + kStep * (k - 1) + kSquare / 2, cy = kTop + kSquare / 2;
      const int x = int(RoundHalfEven(cx * 96 / 254)), y = int(RoundHalfEven(cy * 96 / 254));
      EXPECT_EQ(printer_test::IsDark(img, x, y), k == sheet) << "sheet " << sheet << ", square " << k;
    }
    int dark = 0;
    for (int y = 280; y < 340; ++y)
      for (int x = 60; x < 260; ++x)
        if (qGray(img.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 100) << "sheet " << sheet << ": the page number is missing";
  }
}

}  // namespace
