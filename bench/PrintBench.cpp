// Printing the sales report's saved pages (100,000 rows, bench/SalesReport.h) to a private
// CUPS PDF queue, as the preview's Print button does: a printer object on the queue opens
// the saved report and prints its stored pages; timed until the job has been handed to the
// server (the queue holds its jobs, so no PDF is made from them while the benchmarks run).
// Against, in the same run: replaying the same stored pages with the project's metafile
// player onto a QPainter over a QPdfWriter with the queue's sheet (the floor of printing
// stored pages), and plain QPainter drawing the same texts at the same places into a
// QPdfWriter. Also counted: what one print asks of the printer driver.
//
// The server is started by tests/platform/printing/cups_server.sh ("serve"), the way the
// print tests start theirs; when it cannot start, the benchmarks are skipped with the reason.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "bench/EngineBenchMain.h"
#include "bench/SalesReport.h"
#include "output/ExportFilter.h"
#include "output/Printer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/printing/QtPrinterDriver.h"
#include "platform/rtl/QtText.h"

namespace {

constexpr int kRows = 100000;
constexpr const char* kQueue = "vxpdf";

// The real driver, counting what is asked of it.
class TCountingDriver : public TQtPrinterDriver {
 public:
  std::vector<TPrinterQueue> Queues() override {
    ++Asked;
    return TQtPrinterDriver::Queues();
  }
  TDeviceMode DefaultDeviceMode(const std::string& queue) override {
    ++Asked;
    return TQtPrinterDriver::DefaultDeviceMode(queue);
  }
  TDeviceCaps Capabilities(const std::string& queue, const TDeviceMode& mode) override {
    ++Asked;
    ++CapabilityQueries;
    return TQtPrinterDriver::Capabilities(queue, mode);
  }
  std::vector<int> PaperCodes(const std::string& queue) override {
    ++Asked;
    return TQtPrinterDriver::PaperCodes(queue);
  }
  std::atomic<int> Asked = 0, CapabilityQueries = 0;
};
TCountingDriver* countingDriver = nullptr;

// The report's texts as an export run hands them over, page by page.
struct TPlacedText {
  int Page;
  long double X, Y;
  TAlignment Alignment;
  int Font;
  std::string Text;
};

class TTextCollector : public TVXExportFilter {
 public:
  TTextCollector() : TVXExportFilter("collected") {}
  void NewPage() override { ++page_; }
  void TextOut(long double x, long double y, const TFont& font, TColor, TAlignment alignment,
               const std::string& text) override {
    int f = 0;
    while (f < static_cast<int>(Fonts.size()) && !(Fonts[f] == font)) ++f;
    if (f == static_cast<int>(Fonts.size())) Fonts.push_back(font);
    Texts.push_back({page_, x, y, alignment, f, text});
  }
  std::vector<TPlacedText> Texts;
  std::vector<TFont> Fonts;

 private:
  int page_ = 0;
};

struct TFixture {
  std::string Failure;
  std::string Folder, SavedReport;
  int Queue = -1;
  int Pages = 0;
  TDeviceCaps Sheet;  // the queue's sheet under the print's settings
  TTextCollector Texts;
};

int QueueIndex(TVXPrinter& p) {
  const auto& names = p.OwnPrinter().Printers();
  auto it = std::find(names.begin(), names.end(), kQueue);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// A printer object on the queue holding the saved report, as the preview window opens it.
std::unique_ptr<TVXPrinter> OpenSavedReport(const TFixture& f) {
  auto p = std::make_unique<TVXPrinter>();
  p->ChoosePrinter(f.Queue);
  p->LoadSavedReport(f.SavedReport);
  p->SetTitle("vx-print-bench");
  return p;
}

// The temporary folder of the saved report and the PDF files, once the fixture is made.
std::string benchFolder;

void MakeFixture(TFixture& f) {
  if (!std::getenv("CUPS_SERVER")) {
    f.Failure = "the private CUPS server did not start";
    return;
  }
  char pattern[] = "/tmp/vx-printbench.XXXXXX";
  f.Folder = mkdtemp(pattern) ? pattern : "/tmp";
  benchFolder = f.Folder;
  f.SavedReport = f.Folder + "/sales.vxp";
  try {
    sales_report::RegisterClasses();
    const auto rows = sales_report::Rows(kRows);
    {
      sales_report::THolder holder(sales_report::ReadText(), rows);
      holder.Report->Render();
      TVXPrinter* rendered = holder.Report->PrinterObject();
      if (!rendered) throw Exception("the report rendered nothing");
      rendered->StoreSavedReport(f.SavedReport);
    }
    {
      sales_report::THolder holder(sales_report::ReadText(), rows);
      holder.Report->ExportWith(f.Texts);
    }
    TVXPrinter probe;
    f.Queue = QueueIndex(probe);
    if (f.Queue < 0) throw Exception("the server lists no queue vxpdf");
    auto p = OpenSavedReport(f);
    f.Pages = p->PageCount();
    p->DriverSettings().ApplyToPrinter();
    f.Sheet = p->OwnPrinter().DeviceCaps();
  } catch (const Exception& e) {
    f.Failure = e.Message();
  }
}

TFixture& Fixture() {
  static TFixture f;
  static const bool made = (MakeFixture(f), true);
  (void)made;
  return f;
}

bool Ready(benchmark::State& state) {
  const TFixture& f = Fixture();
  if (!f.Failure.empty()) state.SkipWithError(f.Failure.c_str());
  return f.Failure.empty();
}

void SetPages(benchmark::State& state, int pages) {
  state.counters["pages"] = pages;
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}

template <class F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PrintStoredPages(benchmark::State& state) {
  if (!Ready(state)) return;
  const TFixture& f = Fixture();
  int asked = 0, capabilityQueries = 0;
  for (auto _ : state) {
    // Counted from the printer object's making: opening the report asks the driver too.
    const int askedBefore = countingDriver->Asked, capsBefore = countingDriver->CapabilityQueries;
    auto p = OpenSavedReport(f);
    state.SetIterationTime(Seconds([&] { p->PrintStoredPages(); }));
    asked = countingDriver->Asked - askedBefore;
    capabilityQueries = countingDriver->CapabilityQueries - capsBefore;
  }
  SetPages(state, f.Pages);
  state.counters["driver_queries"] = asked;
  state.counters["capability_queries"] = capabilityQueries;
}

// A PDF writer with the queue's sheet: its paper, resolution and printable area.
void SetSheet(QPdfWriter& writer, const TDeviceCaps& c) {
  const double toPoints = 72.0 / c.LogPixelsX;
  writer.setResolution(c.LogPixelsX);
  const QPageSize paper(QSizeF(c.PhysicalWidth * toPoints, c.PhysicalHeight * toPoints), QPageSize::Point);
  const QMarginsF margins(c.PhysicalOffsetX * toPoints, c.PhysicalOffsetY * toPoints,
                          (c.PhysicalWidth - c.HorzRes - c.PhysicalOffsetX) * toPoints,
                          (c.PhysicalHeight - c.VertRes - c.PhysicalOffsetY) * toPoints);
  writer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, margins, QPageLayout::Point));
}

// The floor of printing stored pages: the same pages fetched and stretched over the same
// printable area by the project's player, into a PDF file.
void BM_ReplayIntoPdfWriter(benchmark::State& state) {
  if (!Ready(state)) return;
  const TFixture& f = Fixture();
  const TDeviceCaps& c = f.Sheet;
  const std::string pdf = f.Folder + "/replay.pdf";
  for (auto _ : state) {
    auto p = OpenSavedReport(f);
    state.SetIterationTime(Seconds([&] {
      QPdfWriter writer(ToQString(pdf));
      SetSheet(writer, c);
      QPainter painter(&writer);
      TPainterDevice device(painter, c.LogPixelsX, c.LogPixelsY, {c.HorzRes, c.VertRes});
      TCanvas canvas(&device);
      for (int i = 1; i <= p->PageCount(); ++i) {
        if (i > 1) {
          writer.newPage();
          device.Reset();
          canvas.Refresh();
        }
        if (auto page = p->FetchPage(i)) canvas.StretchDraw(Rect(0, 0, c.HorzRes, c.VertRes), *page);
      }
      painter.end();
    }));
  }
  SetPages(state, f.Pages);
  std::remove(pdf.c_str());
}

// Plain QPainter: the report's texts in their fonts at their places, into a PDF file.
void BM_PlainTextsIntoPdfWriter(benchmark::State& state) {
  if (!Ready(state)) return;
  const TFixture& f = Fixture();
  const TDeviceCaps& c = f.Sheet;
  const std::string pdf = f.Folder + "/plain.pdf";
  const long double perNative = c.LogPixelsX / 254.0L;
  for (auto _ : state) {
    state.SetIterationTime(Seconds([&] {
      QPdfWriter writer(ToQString(pdf));
      SetSheet(writer, c);
      QPainter painter(&writer);
      std::vector<QFont> fonts;
      std::vector<double> ascents;
      for (const TFont& font : f.Texts.Fonts) {
        fonts.push_back(font.ToQFont(c.LogPixelsX));
        ascents.push_back(QFontMetricsF(fonts.back(), &writer).ascent());
      }
      int page = 1, font = -1;
      for (const TPlacedText& t : f.Texts.Texts) {
        for (; page < t.Page; ++page) writer.newPage();
        if (font != t.Font) painter.setFont(fonts[static_cast<std::size_t>(t.Font)]);
        font = t.Font;
        const QString text = QString::fromUtf8(t.Text.data(), static_cast<qsizetype>(t.Text.size()));
        double x = double(t.X * perNative) - c.PhysicalOffsetX;
        if (t.Alignment != TAlignment::taLeftJustify) {
          const double w = painter.fontMetrics().horizontalAdvance(text);
          x -= t.Alignment == TAlignment::taCenter ? w / 2 : w;
        }
        painter.drawText(QPointF(x, double(t.Y * perNative) - c.PhysicalOffsetY + ascents[std::size_t(t.Font)]), text);
      }
      painter.end();
    }));
  }
  SetPages(state, f.Pages);
  std::remove(pdf.c_str());
}

BENCHMARK(BM_PrintStoredPages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReplayIntoPdfWriter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PlainTextsIntoPdfWriter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

class TRatioReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (benchFolder.empty()) return;
    std::printf("\n%d saved pages printed to the CUPS PDF queue (wall time until handed to the server):\n",
                Fixture().Pages);
    PrintRatio("printing against replaying the pages into a QPdfWriter", "BM_PrintStoredPages",
               "BM_ReplayIntoPdfWriter", 1.3);
    auto print = Time("BM_PrintStoredPages"), plain = Time("BM_PlainTextsIntoPdfWriter"),
         replay = Time("BM_ReplayIntoPdfWriter");
    if (print && plain) std::printf("  %-58s %6.2fx\n", "printing against plain QPainter texts", *print / *plain);
    if (replay && plain) std::printf("  %-58s %6.2fx\n", "replaying against plain QPainter texts", *replay / *plain);
  }
};

// Starts the private CUPS server for the life of this process; false when it did not start.
bool StartCupsServer() {
  const std::string command = "bash " VX_SOURCE_DIR "/tests/platform/printing/cups_server.sh serve " +
                              std::to_string(getpid());
  // Never closed: pclose would wait for the script, which serves until this process ends.
  FILE* server = popen(command.c_str(), "r");
  char line[256] = {};
  if (!server || !std::fgets(line, sizeof line, server)) return false;
  std::string address = line;
  while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
  if (address.empty()) return false;
  setenv("CUPS_SERVER", address.c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("FONTCONFIG_FILE")) setenv("FONTCONFIG_FILE", VX_FONTS_CONF, 1);
  if (!StartCupsServer()) unsetenv("CUPS_SERVER");
  auto driver = std::make_unique<TCountingDriver>();
  countingDriver = driver.get();
  TRatioReporter reporter;
  const int status = bench_engine::RunEngineBenchmarks(argc, argv, reporter, std::move(driver));
  std::error_code ignored;
  if (benchFolder.rfind("/tmp/vx-printbench.", 0) == 0) std::filesystem::remove_all(benchFolder, ignored);
  return status;
}
