// The sales report (bench/reports, SalesReport.h) read from its component text into a fresh
// report in every iteration and generated on a worker thread, as a threaded preview runs
// it, into a printer object recording its pages, raw and compressed, over 10,000, 50,000
// and 100,000 snapshot rows of 50 sorted departments. The floor, timed beside every
// generation: the same pages' texts drawn at the same places with the same fonts from a
// plain loop over the same rows onto the pages of a printer object (one recording a page),
// the detail texts made from the fields by plain code (the texts and places are what the
// generation handed an export filter in an untimed run). Also reading the text alone.
// Times are the process's CPU time, the fastest of five iterations; the peak is the process's highest resident size while
// a generation runs (the rows and the floor's texts included).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "bench/BenchMemory.h"
#include "bench/BenchReport.h"
#include "bench/BenchTiming.h"
#include "bench/EngineBenchMain.h"
#include "bench/SalesReport.h"
#include "output/ExportFilter.h"
#include "output/Printer.h"
#include "platform/rtl/FloatFormat.h"

namespace {

// Kept small: the floor's texts of 100,000 rows are half a million of them, and they stay
// resident while the generations are measured.
struct TPlacedText {
  int Page;
  double X, Y;
  unsigned Align;
  int Text;   // in the filter's text table; -1 for a detail text
  int Font;   // in the filter's font table
  int Row;    // the detail row whose field the text shows, -1 for any other text
  int Field;  // 0 id, 1 name, 2 department, 3 amount
};

class TCollectingFilter : public TVXExportFilter {
 public:
  TCollectingFilter() : TVXExportFilter("collected") {}
  void NewPage() override { ++page_; }
  void TextOut(long double x, long double y, const TFont& font, TColor, TAlignment alignment,
               const std::string& text) override {
    const unsigned align = alignment == TAlignment::taRightJustify ? TA_RIGHT
                           : alignment == TAlignment::taCenter     ? TA_CENTER
                                                                   : TA_LEFT;
    const bool detail = DetailRow >= 0 && detailTexts_ < 4;
    int f = 0;
    while (f < static_cast<int>(Fonts.size()) && !(Fonts[f] == font)) ++f;
    if (f == static_cast<int>(Fonts.size())) Fonts.push_back(font);
    int index = -1;
    if (!detail) {
      index = static_cast<int>(Strings.size());
      Strings.push_back(text);
    }
    Texts.push_back({page_, static_cast<double>(x), static_cast<double>(y), align, index, f, detail ? DetailRow : -1,
                     detail ? detailTexts_ : -1});
    if (detail) ++detailTexts_;
  }
  // Set while the detail band of a row prints.
  void StartRow(int row) {
    DetailRow = row;
    detailTexts_ = 0;
  }
  std::vector<TPlacedText> Texts;
  std::vector<TFont> Fonts;
  std::vector<std::string> Strings;
  int DetailRow = -1;

 private:
  int page_ = 0;
  int detailTexts_ = 0;
};

using bench_timing::CpuSeconds;

struct TResult {
  double Seconds = 0, Floor = 0, PeakMiB = 0;
  int Pages = 0;
};
std::map<std::pair<int, bool>, TResult>& Results() {
  static std::map<std::pair<int, bool>, TResult> results;
  return results;
}

const std::string& ReportText() {
  static const std::string text = sales_report::ReadText();
  return text;
}

// The floor: the texts at their places page by page, detail texts made from the rows.
struct TFloorTexts {
  std::vector<TPlacedText> Texts;
  std::vector<TFont> Fonts;
  std::vector<std::string> Strings;
};

void DrawFloor(const TFloorTexts& floor, const TDataSnapshot& rows, bool compressed) {
  const std::vector<TPlacedText>& texts = floor.Texts;
  TVXPrinter printer;
  printer.ChoosePaperSize(TVXPaperSize::A4);
  printer.UseCompression(compressed);
  std::thread worker([&] {
    printer.StartDocument();
    int page = 0;
    std::string text;
    int font = -1;
    for (const TPlacedText& t : texts) {
      while (page < t.Page) {
        printer.NextPage();
        font = -1;
        ++page;
      }
      if (t.Row < 0) {
        text = floor.Strings[static_cast<std::size_t>(t.Text)];
      } else {
        const std::size_t r = static_cast<std::size_t>(t.Row);
        switch (t.Field) {
          case 0: text = std::to_string(rows.Integer(r, 0)); break;
          case 3: text = FormatFloat("#,##0.00", rows.Float(r, 3)); break;
          default: text = rows.Text(r, t.Field); break;
        }
      }
      TCanvas& c = *printer.PageCanvas();
      if (font != t.Font) c.SetFont(floor.Fonts[t.Font]);
      font = t.Font;
      c.SetBkMode(TRANSPARENT);
      c.SetTextAlign(t.Align | TA_TOP);
      if (!text.empty()) c.ExtTextOut(printer.DeviceX(t.X), printer.DeviceY(t.Y), 0, nullptr, text);
    }
    printer.FinishDocument();
  });
  worker.join();
}

TFloorTexts CollectTexts(const std::shared_ptr<const TDataSnapshot>& rows) {
  sales_report::THolder holder(ReportText(), rows);
  TCollectingFilter filter;
  TLumbrel& report = *holder.Report;
  auto* detail = dynamic_cast<TVXCustomBand*>(report.FindComponent("Detail"));
  int row = 0;
  detail->BeforePrint.Handler = [&](TVXCustomBand*, bool&) { filter.StartRow(row++); };
  detail->AfterPrint.Handler = [&](TVXCustomBand*, bool) { filter.DetailRow = -1; };
  TVXPrinter printer;
  report.SetPrinterObject(&printer);
  report.Run().ExportActive = true;
  report.Run().ActiveFilter = &filter;
  report.Generate(false);
  report.Run().ExportActive = false;
  report.Run().ActiveFilter = nullptr;
  report.SetPrinterObject(nullptr);
  filter.Texts.shrink_to_fit();
  return {std::move(filter.Texts), std::move(filter.Fonts), std::move(filter.Strings)};
}

// Arg 0: rows; arg 1: 1 with compressed pages.
void BM_SalesReport(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool compressed = state.range(1) != 0;
  sales_report::RegisterClasses();
  const std::shared_ptr<const TDataSnapshot> data = sales_report::Rows(rows);
  const TFloorTexts texts = CollectTexts(data);
  std::vector<double> times, floors;
  int pages = 0;
  long peak = 0;    // KiB: the highest resident size of the process during a generation
  for (auto _ : state) {
    floors.push_back(CpuSeconds([&] { DrawFloor(texts, *data, compressed); }));
    bench_memory::ResetPeak();
    TVXPrinter printer;
    const double t = CpuSeconds([&] {
      sales_report::THolder holder(ReportText(), data);
      if (compressed)
        holder.Report->SetOptions(
            {TLumbrelOption::FirstPageHeader, TLumbrelOption::LastPageFooter, TLumbrelOption::Compression});
      holder.Report->SetPrinterObject(&printer);
      std::thread worker([&] { holder.Report->Generate(false); });
      worker.join();
      holder.Report->SetPrinterObject(nullptr);
    });
    peak = std::max(peak, bench_memory::StatusKiB("VmHWM:"));
    pages = printer.PageCount();
    state.SetIterationTime(t);
    times.push_back(t);
  }
  state.counters["peak_MiB"] = peak / 1024.0;
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pages"] = pages;
  // The fastest of the iterations: the machine is shared, and what other work adds to a
  // run is noise, not the run's cost (the line's fit is the first to suffer from it).
  const double time = *std::min_element(times.begin(), times.end());
  const double floor = *std::min_element(floors.begin(), floors.end());
  state.counters["floor_ms"] = floor * 1000;
  state.counters["x_floor"] = time / floor;
  Results()[{rows, compressed}] = {time, floor, peak / 1024.0, pages};
}
BENCHMARK(BM_SalesReport)
    ->ArgsProduct({{10000, 50000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// Reading the component text alone into a fresh report.
void BM_ReadSalesReport(benchmark::State& state) {
  sales_report::RegisterClasses();
  const auto data = sales_report::Rows(1);
  for (auto _ : state) {
    sales_report::THolder holder(ReportText(), data);
    benchmark::DoNotOptimize(holder.Report);
  }
}
BENCHMARK(BM_ReadSalesReport)->Unit(benchmark::kMillisecond)->MinTime(0.3);

class TTargetReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTargets (CPU time of the process; raw unless said):\n");
    for (bool compressed : {false, true}) {
      // The least-squares line t = a + b N through the three sizes.
      double sn = 0, st = 0, snn = 0, snt = 0;
      int count = 0;
      for (const auto& [key, r] : Results())
        if (key.second == compressed) {
          sn += key.first;
          st += r.Seconds;
          snn += double(key.first) * key.first;
          snt += double(key.first) * r.Seconds;
          ++count;
        }
      if (count < 2) continue;
      const double b = (count * snt - sn * st) / (count * snn - sn * sn), a = (st - b * sn) / count;
      const char* kind = compressed ? "compressed" : "raw";
      std::printf("  %s: line t = %.4f s + %.3f us x N\n", kind, a, b * 1e6);
      for (const auto& [key, r] : Results()) {
        if (key.second != compressed) continue;
        const double line = a + b * key.first, off = (r.Seconds - line) / line * 100;
        std::printf("  %s %6d rows: %7.3f s, %8.0f rows/s, %6.0f pages/s, %6.2fx floor (target 3x), peak %.1f MB "
                    "(target 100), %+5.1f%% off the line (target 10%%)%s\n",
                    kind, key.first, r.Seconds, key.first / r.Seconds, r.Pages / r.Seconds, r.Seconds / r.Floor,
                    r.PeakMiB * 1.048576, off, key.first == 100000 && !compressed ? " (target under 2 s)" : "");
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  TTargetReporter reporter;
  return bench_engine::RunEngineBenchmarks(argc, argv, reporter);
}
