// The printer object producing a recorded-drawing document of 5,000 pages of 60 text lines
// into its page store, raw and compressed, against recording the same pages alone (what a
// generation cannot avoid) and against writing the recorded bytes to a file (the floor);
// then fetching page 1, the middle page and the last page of the finished document.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMemory.h"
#include "bench/BenchReport.h"
#include "output/VXPrntr.h"
#include "platform/forms/Application.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Screen.h"
#include "platform/printing/PrinterDriver.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Rounding.h"

namespace {

using bench_memory::ReportPeak;
using bench_memory::ResetPeak;

constexpr int kPages = 5000;
constexpr int kLines = 60;

void SetPages(benchmark::State& state, long pages) {
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}

// The lines of a text report page: a left column, a right-aligned amount and a centred code,
// all positioned in native units as a generation does.
struct TLine {
  std::string left, centre, right;
};

const std::vector<TLine>& Lines() {
  static const std::vector<TLine> lines = [] {
    std::vector<TLine> v;
    for (int i = 0; i < kLines; ++i)
      v.push_back({Format("%.5d  Customer name %d, street %d", i * 37 % 100000, i * 13, i % 40),
                   Format("C-%.3d", i * 7 % 1000), Format("%d.%.2d", 1000 + i * 173 % 9000, i % 100)});
    return v;
  }();
  return lines;
}

// Native units: lines 4.5 mm apart from 20 mm down, columns at 20 mm, 110 mm and 190 mm.
template <class ToX, class ToY>
void DrawPage(TCanvas& c, int page, ToX x, ToY y) {
  c.Font().SetName("Arial");
  c.Font().SetHeight(-13);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  int i = 0;
  for (const TLine& line : Lines()) {
    const int top = y(200 + 45 * i++);
    c.SetTextAlign(TA_LEFT | TA_TOP);
    c.TextOut(x(200), top, line.left);
    c.SetTextAlign(TA_CENTER | TA_TOP);
    c.TextOut(x(1100), top, line.centre);
    c.SetTextAlign(TA_RIGHT | TA_TOP);
    c.TextOut(x(1900), top, line.right);
  }
  c.SetTextAlign(TA_CENTER | TA_TOP);
  c.TextOut(x(1050), y(2850), Format("Page %d", page));
}

int Screen(long double native) { return static_cast<int>(RoundHalfEven(native * 96 / 254)); }

// Recording the pages alone: what every generation pays before anything is stored.
void BM_RecordPages(benchmark::State& state) {
  const long before = ResetPeak();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int page = 1; page <= kPages; ++page) {
      TMetafile mf;
      mf.SetWidth(794);
      mf.SetHeight(1123);
      {
        TMetafileCanvas c(mf, 96);
        DrawPage(c, page, Screen, Screen);
      }
      bytes += static_cast<std::int64_t>(mf.Bytes().size());
      benchmark::DoNotOptimize(mf.Bytes().data());
    }
  }
  SetPages(state, kPages);
  state.counters["page_bytes"] = double(bytes) / kPages;
  ReportPeak(state, before);
}

// The floor: the recorded bytes of the same pages written to a file, nothing else.
void BM_FileFloor(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> pages;
  for (int page = 1; page <= 100; ++page) {
    TMetafile mf;
    mf.SetWidth(794);
    mf.SetHeight(1123);
    {
      TMetafileCanvas c(mf, 96);
      DrawPage(c, page, Screen, Screen);
    }
    pages.push_back(mf.Bytes());
  }
  const std::string path = (std::filesystem::temp_directory_path() / "vx-printer-bench.raw").string();
  const long before = ResetPeak();
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    for (int page = 0; page < kPages; ++page) {
      const auto& b = pages[std::size_t(page) % pages.size()];
      std::fwrite(b.data(), 1, b.size(), f);
    }
    std::fclose(f);
  }
  SetPages(state, kPages);
  ReportPeak(state, before);
  std::remove(path.c_str());
}

std::unique_ptr<TVXPrinter> Document(bool compressed) {
  auto p = std::make_unique<TVXPrinter>();
  p->UseCompression(compressed);
  p->StartDocument();
  auto x = [&](long double v) { return p->DeviceX(v); };
  auto y = [&](long double v) { return p->DeviceY(v); };
  for (int page = 1; page <= kPages; ++page) {
    p->NextPage();
    DrawPage(*p->PageCanvas(), page, x, y);
  }
  p->FinishDocument();
  return p;
}

void BM_PrinterDocument(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  state.SetLabel(compressed ? "compressed" : "raw");
  const long before = ResetPeak();
  std::int64_t stored = 0;
  for (auto _ : state) {
    auto p = Document(compressed);
    stored = p->PageStream()->Size();
  }
  SetPages(state, kPages);
  state.counters["stored_MiB"] = stored / 1048576.0;
  ReportPeak(state, before);
}

// Fetching one page of the finished document with the cursor at the end of the stream,
// where the last fetch of the last page leaves it: page 1 and the last page are reached
// directly, the middle page by walking back from the last record.
std::map<bool, std::unique_ptr<TVXPrinter>>& FinishedDocuments() {
  static std::map<bool, std::unique_ptr<TVXPrinter>> documents;
  return documents;
}

void BM_FetchPage(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  const int n = static_cast<int>(state.range(1));
  auto& p = FinishedDocuments()[compressed];
  if (!p) p = Document(compressed);
  state.SetLabel(compressed ? "compressed" : "raw");
  for (auto _ : state) {
    benchmark::DoNotOptimize(p->FetchPage(kPages));
    const auto start = std::chrono::steady_clock::now();
    auto page = p->FetchPage(n);
    const auto end = std::chrono::steady_clock::now();
    if (!page) state.SkipWithError("no page");
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

BENCHMARK(BM_FileFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RecordPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PrinterDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FetchPage)
    ->ArgsProduct({{0, 1}, {1, kPages / 2, kPages}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Console output as usual, then the documents against recording alone and the floor.
class TRatioReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto record = Time("BM_RecordPages"), floor = Time("BM_FileFloor");
    std::printf("\n%d pages of %d lines:\n", kPages, kLines);
    for (const char* n : {"BM_PrinterDocument/0", "BM_PrinterDocument/1", "BM_RecordPages"}) {
      auto t = Time(n);
      if (!t) continue;
      std::printf("  %-22s", n);
      if (record) std::printf("  %.3fx recording alone", *t / *record);
      if (floor) std::printf("  %.1fx the floor", *t / *floor);
      std::printf("\n");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication::Instance().Initialize();  // the Qt application, with the project's fonts
  SetScreenPixelsPerInch(96);
  // No printer installed: the benchmark does not depend on the machine's print queues.
  SetPrinterDriver(std::make_unique<TNoPrinterDriver>());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  FinishedDocuments().clear();
  benchmark::Shutdown();
  return 0;
}
