// Export of a long report: 2,000 pages of 60 rows by 6 columns through the CSV, HTML and
// text filters, against writing the same cells straight to a file with stdio (the floor).
// HTML also runs as one continuous page of the whole document, at growing sizes, to show
// that its time grows with the document and not with its square.
//
// Reported: rows per second, the peak resident memory of each benchmark (VmHWM, reset
// before every benchmark), and at the end each export's time as a multiple of the floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "bench/BenchReport.h"
#include "output/VXExport.h"
#include "platform/graphics/Screen.h"

namespace {

using bench_memory::ReportPeak;
using bench_memory::ResetPeak;

constexpr int kPages = 2000;
constexpr int kRows = 60;
constexpr int kCols = 6;

// Cell texts, made once: every benchmark writes the same bytes.
const std::vector<std::string>& Cells() {
  static const std::vector<std::string> cells = [] {
    std::vector<std::string> v;
    v.reserve(std::size_t(kPages) * kRows * kCols);
    for (int p = 0; p < kPages; ++p)
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
          v.push_back(c == 0 ? "Customer " + std::to_string(p * kRows + r) : std::to_string((p * 7 + r * 13 + c) % 100000));
    return v;
  }();
  return cells;
}

std::string OutPath(const char* name) { return "/tmp/vx_export_bench_" + std::to_string(getpid()) + "_" + name; }




void SetRows(benchmark::State& state, long rows) {
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// The floor: the cells as CSV lines, straight through stdio.
void BM_Floor(benchmark::State& state) {
  const auto& cells = Cells();
  const std::string path = OutPath("floor.csv");
  long before = ResetPeak();
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::size_t i = 0;
    for (int row = 0; row < kPages * kRows; ++row)
      for (int c = 0; c < kCols; ++c, ++i) {
        std::fputc('"', f);
        std::fwrite(cells[i].data(), 1, cells[i].size(), f);
        std::fputc('"', f);
        if (c + 1 == kCols)
          std::fputs("\r\n", f);
        else
          std::fputc(',', f);
      }
    std::fclose(f);
  }
  SetRows(state, long(kPages) * kRows);
  ReportPeak(state, before);
  std::remove(path.c_str());
}

// One run through a filter: continuous makes the whole document one page.
void RunDocument(TVXExportFilter& filter, int pages, bool continuous) {
  const auto& cells = Cells();
  TFont font;
  font.SetSize(10);
  filter.Start(2100, 2970, font);
  filter.EndPage();
  std::size_t i = 0;
  if (continuous) filter.NewPage();
  for (int p = 0; p < pages; ++p) {
    if (!continuous) filter.NewPage();
    for (int r = 0; r < kRows; ++r) {
      const long double y = 100 + 45.0L * (continuous ? p * kRows + r : r);
      for (int c = 0; c < kCols; ++c, ++i)
        filter.TextOut(100 + 300.0L * c, y, font, clWhite,
                       c == 0 ? TAlignment::taLeftJustify : TAlignment::taRightJustify, cells[i]);
    }
    if (!continuous) filter.EndPage();
  }
  if (continuous) filter.EndPage();
  filter.Finish();
}

template <class Filter>
void BM_Export(benchmark::State& state, const char* file) {
  const std::string path = OutPath(file);
  long before = ResetPeak();
  for (auto _ : state) {
    Filter f(path);
    RunDocument(f, kPages, false);
  }
  SetRows(state, long(kPages) * kRows);
  ReportPeak(state, before);
  std::remove(path.c_str());
}

void BM_ExportCSV(benchmark::State& state) { BM_Export<TVXCommaSeparatedFilter>(state, "out.csv"); }
void BM_ExportText(benchmark::State& state) { BM_Export<TVXAsciiExportFilter>(state, "out.txt"); }
void BM_ExportHTML(benchmark::State& state) { BM_Export<TVXHTMLDocumentFilter>(state, "out.htm"); }

void BM_ExportHTMLOnePage(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string path = OutPath("one.htm");
  long before = ResetPeak();
  for (auto _ : state) {
    TVXHTMLDocumentFilter f(path);
    RunDocument(f, pages, true);
  }
  SetRows(state, long(pages) * kRows);
  state.SetComplexityN(long(pages) * kRows);
  ReportPeak(state, before);
  std::remove(path.c_str());
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCSV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportHTML)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportHTMLOnePage)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(kPages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

// Console output as usual, then each whole-document export as a multiple of the floor.
class TRatioReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto floor = Time("BM_Floor");
    if (!floor) return;
    const std::string names[] = {"BM_ExportCSV", "BM_ExportText", "BM_ExportHTML", "BM_ExportHTMLOnePage/2000"};
    std::printf("\nTime against the floor (%d pages of %d rows by %d columns):\n", kPages, kRows, kCols);
    for (const std::string& n : names)
      if (auto t = Time(n)) std::printf("  %-28s %.2fx\n", n.c_str(), *t / *floor);
  }
};

}  // namespace

int main(int argc, char** argv) {
  SetScreenPixelsPerInch(96);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Cells();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
