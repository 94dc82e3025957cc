// The printer object on a fake driver, the device mode's mapping onto Qt printers, and
// (run by cups_pdf_test.sh against a private CUPS server) a real print to PDF.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrinter>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/graphics/GdiConstants.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/printing/Printers.h"
#include "platform/printing/QtPrinterDriver.h"
#include "tests/platform/printing/FakePrinterDriver.h"

TEST(PrinterTest, ListIndexAndLongNames) {
  TFakePrinterDriver driver;
  // Names far beyond the platform's old fixed buffers come through whole.
  std::string longName(300, 'q');
  driver.queues = {TFakePrinterDriver::A4Printer("Office"), TFakePrinterDriver::A4Printer(longName, true)};
  driver.queues[1].Info.Driver = std::string(200, 'd');
  TPrinter printer(driver);
  EXPECT_EQ(printer.Printers().size(), 2u);
  EXPECT_EQ(printer.PrinterIndex(), 1);  // the system's default
  std::string device, drv, port;
  TDeviceModeHandle mode;
  printer.GetPrinter(device, drv, port, mode);
  EXPECT_EQ(device, longName);
  EXPECT_EQ(drv.size(), 200u);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->PaperSize, 9);

  printer.SetPrinterIndex(0);
  EXPECT_EQ(printer.PrinterIndex(), 0);
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterIndex(), 1);
  EXPECT_THROW(printer.SetPrinterIndex(2), EPrinter);
  EXPECT_THROW(printer.SetPrinter("nobody", "", "", nullptr), EPrinter);

  TFakePrinterDriver none;
  TPrinter empty(none);
  EXPECT_EQ(empty.PrinterIndex(), -1);
  try {
    empty.SetPrinterIndex(-1);
    FAIL() << "no exception";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "There is no default printer currently selected");
  }
}

TEST(PrinterTest, JobsDrawOnSheets) {
  TFakePrinterDriver driver;
  driver.queues = {TFakePrinterDriver::A4Printer("Office", true)};
  TPrinter printer(driver);
  EXPECT_THROW(printer.NewPage(), EPrinter);
  printer.SetTitle("two sheets");
  printer.BeginDoc();
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  EXPECT_EQ(printer.Canvas().PixelsPerInchX(), 600);
  printer.Canvas().Brush().SetColor(clBlack);
  printer.Canvas().FillRect(Rect(0, 0, 10, 10));
  printer.NewPage();
  EXPECT_EQ(printer.PageNumber(), 2);
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(driver.log, (std::vector<std::string>{"start Office \"two sheets\"", "newpage", "end"}));
  ASSERT_EQ(driver.sheets.size(), 2u);
  EXPECT_EQ(driver.sheets[0].pixel(5, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(driver.sheets[1].pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(printer.PageWidth(), 4760);
  EXPECT_EQ(printer.DeviceCaps(PHYSICALOFFSETX), 100);

  printer.BeginDoc();
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_EQ(driver.log.back(), "abort");
}

// Asking a real queue costs milliseconds: the printer keeps what it was told and asks
// again only for another printer or another sheet, however the settings reached it.
TEST(PrinterTest, CapabilitiesAreAskedOncePerPrinterAndSheet) {
  TFakePrinterDriver driver;
  driver.queues = {TFakePrinterDriver::A4Printer("Office", true), TFakePrinterDriver::A4Printer("Plotter")};
  // The office printer's sheet follows its settings: Legal is longer than A4, and landscape
  // turns the sheet.
  driver.queues[0].CapsUnder = [](const TDeviceMode& m) {
    const bool legal = m.PaperSize == 5;
    TDeviceCaps c{600, 600, 4960, legal ? 8400 : 7016, 100, 120, 4760, legal ? 8160 : 6776};
    if (m.Orientation == DMORIENT_LANDSCAPE) {
      std::swap(c.PhysicalWidth, c.PhysicalHeight);
      std::swap(c.PhysicalOffsetX, c.PhysicalOffsetY);
      std::swap(c.HorzRes, c.VertRes);
    }
    return c;
  };
  driver.queues[1].Caps = {300, 300, 2480, 3508, 50, 60, 2380, 3388};
  TPrinter printer(driver);
  auto handle = [&] {
    std::string device, drv, port;
    TDeviceModeHandle mode;
    printer.GetPrinter(device, drv, port, mode);
    return mode;
  };
  struct Step {
    const char* name;
    std::function<void()> change;
    int width, height, ppi;
    int capabilityQueries, paperQueries;  // asked of the driver so far
  };
  const Step steps[] = {
      {"first questions", [] {}, 4760, 6776, 600, 1, 1},
      {"copies, duplex and bin shape no sheet",
       [&] {
         printer.SetCopies(3);
         handle()->Duplex = DMDUP_VERTICAL;
         handle()->DefaultSource = 4;
       },
       4760, 6776, 600, 1, 1},
      {"landscape", [&] { printer.SetOrientation(TPrinterOrientation::poLandscape); }, 6776, 4760, 600, 2, 1},
      {"Legal, changed in place through the handle", [&] { handle()->PaperSize = 5; }, 8160, 4760, 600, 3, 1},
      {"portrait, selected with a new device mode",
       [&] {
         auto mode = std::make_shared<TDeviceMode>(*handle());
         mode->Orientation = DMORIENT_PORTRAIT;
         printer.SetPrinter("Office", "", "", mode);
       },
       4760, 8160, 600, 4, 1},
      {"another printer", [&] { printer.SetPrinterIndex(1); }, 2380, 3388, 300, 5, 2},
      {"back on the first, with its defaults", [&] { printer.SetPrinterIndex(0); }, 4760, 6776, 600, 6, 3},
      {"the list read again", [&] { printer.Refresh(); }, 4760, 6776, 600, 7, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(printer.PageWidth(), step.width);
      EXPECT_EQ(printer.PageHeight(), step.height);
      EXPECT_EQ(printer.DeviceCaps(LOGPIXELSY), step.ppi);
      EXPECT_EQ(printer.DeviceCaps().HorzRes, step.width);
      EXPECT_FALSE(printer.PaperCodes().empty());
    }
    EXPECT_EQ(driver.capabilityQueries, step.capabilityQueries);
    EXPECT_EQ(driver.paperQueries, step.paperQueries);
  }
}

TEST(PrinterTest, DeviceModeMapsOntoAQtPrinter) {
  struct Case {
    const char* name;
    TDeviceMode mode;
  };
  auto mode = [](std::int16_t paper, std::int16_t orient, std::int16_t copies, std::int16_t duplex,
                 std::int16_t bin) {
    TDeviceMode m;
    m.Fields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_DUPLEX | DM_DEFAULTSOURCE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    m.PaperSize = paper;
    m.Orientation = orient;
    m.Copies = copies;
    m.Duplex = duplex;
    m.DefaultSource = bin;
    return m;
  };
  TDeviceMode custom = mode(DMPAPER_USER, DMORIENT_PORTRAIT, 1, DMDUP_SIMPLEX, 7);
  custom.PaperWidth = 1000;
  custom.PaperLength = 1500;
  const Case cases[] = {
      {"A4 portrait", mode(9, DMORIENT_PORTRAIT, 1, DMDUP_SIMPLEX, 7)},
      {"Letter landscape, 3 copies, long-edge duplex", mode(1, DMORIENT_LANDSCAPE, 3, DMDUP_VERTICAL, 4)},
      {"A3, short-edge duplex, cassette", mode(8, DMORIENT_PORTRAIT, 2, DMDUP_HORIZONTAL, 14)},
      {"user size 100 x 150 mm", custom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    ApplyDeviceMode(printer, c.mode);
    TDeviceMode back = ReadDeviceMode(printer, c.mode.Fields);
    EXPECT_EQ(back.PaperSize, c.mode.PaperSize);
    EXPECT_EQ(back.Orientation, c.mode.Orientation);
    EXPECT_EQ(back.Copies, c.mode.Copies);
    // (A PDF printer keeps no duplex setting; the CUPS print test covers a real queue.)
    EXPECT_EQ(back.DefaultSource, c.mode.DefaultSource);
    if (c.mode.PaperSize == DMPAPER_USER) {
      EXPECT_EQ(back.PaperWidth, 1000);
      EXPECT_EQ(back.PaperLength, 1500);
    }
  }
}

namespace {

// The page printed through CUPS: a red square 40 mm wide, 40 mm from the top left of the
// printable area, a black line and a text below it, recorded at 96 dpi on an A4 page.
TMetafile PrintedPage() {
  TMetafile mf;
  mf.SetWidth(794);
  mf.SetHeight(1123);
  TMetafileCanvas c(mf, 96);
  c.Brush().SetColor(clRed);
  c.FillRect(Rect(151, 151, 302, 302));
  c.Pen().SetWidth(2);
  c.MoveTo(151, 400);
  c.LineTo(600, 400);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetName("Arial");
  c.Font().SetHeight(-40);
  c.TextOut(151, 450, "CUPS print");
  c.Close();
  return mf;
}

}  // namespace

// Run by cups_pdf_test.sh with CUPS_SERVER naming a server whose default queue is a PDF
// queue.
TEST(PrinterTest, DISABLED_CupsPrint) {
  ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr);
  TQtPrinterDriver driver;
  TPrinter printer(driver);
  ASSERT_FALSE(printer.Printers().empty()) << "the CUPS server lists no queue";
  auto it = std::find(printer.Printers().begin(), printer.Printers().end(), "vxpdf");
  ASSERT_NE(it, printer.Printers().end());
  printer.SetPrinterIndex(static_cast<int>(it - printer.Printers().begin()));
  TDeviceCaps caps = printer.DeviceCaps();
  EXPECT_GT(caps.LogPixelsX, 0);
  EXPECT_GT(caps.HorzRes, 0);
  std::vector<int> papers = printer.PaperCodes();
  EXPECT_NE(std::find(papers.begin(), papers.end(), 9), papers.end()) << "the queue offers no A4";
  printer.SetOrientation(TPrinterOrientation::poPortrait);
  std::string device, drv, port;
  TDeviceModeHandle mode;
  printer.GetPrinter(device, drv, port, mode);
  mode->Fields |= DM_PAPERSIZE;
  mode->PaperSize = 9;

  TMetafile page = PrintedPage();
  printer.SetTitle("vx-cups-test");
  printer.BeginDoc();
  printer.Canvas().StretchDraw(Rect(0, 0, printer.PageWidth(), printer.PageHeight()), page);
  printer.EndDoc();
}

// Run by cups_pdf_test.sh on the PDF's first page turned into a PNG at 96 dpi.
TEST(PrinterTest, DISABLED_CheckPrintedPage) {
  const char* path = std::getenv("VX_PRINTED_PAGE");
  ASSERT_NE(path, nullptr);
  QImage img(QString::fromLocal8Bit(path));
  ASSERT_FALSE(img.isNull()) << path;
  // An A4 sheet at 96 dpi.
  EXPECT_NEAR(img.width(), 794, 3);
  EXPECT_NEAR(img.height(), 1123, 3);
  // The page was stretched over the printable area; its margins shift and scale it a
  // little, so the probes keep away from the edges of what was drawn.
  auto isRed = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; };
  auto isWhite = [](QRgb p) { return qRed(p) > 240 && qGreen(p) < 256 && qGreen(p) > 240 && qBlue(p) > 240; };
  EXPECT_TRUE(isRed(img.pixel(226, 226)));
  EXPECT_TRUE(isRed(img.pixel(180, 270)));
  EXPECT_TRUE(isWhite(img.pixel(100, 100)));
  EXPECT_TRUE(isWhite(img.pixel(360, 226)));
  EXPECT_TRUE(isWhite(img.pixel(700, 1000)));
  int dark = 0;
  for (int y = 440; y < 520; ++y)
    for (int x = 140; x < 500; ++x)
      if (qGray(img.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 500) << "the text is missing";
  int line = 0;
  for (int y = 390; y < 412; ++y)
    if (qGray(img.pixel(380, y)) < 100) ++line;
  EXPECT_GE(line, 1) << "the line is missing";
}
