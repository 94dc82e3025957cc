// The data walk and the band order. A scripted paging report (one column, a fixed room per
// page) walks 10,000 and 100,000 snapshot rows of 50 departments: a detail band with four
// framed printables, a department group, a page header and a page footer, into a printer
// object recording its pages, on a worker thread and on the user-interface thread (which
// processes its messages once per row). The floor draws the same rectangles onto the same
// pages from a plain First/Next/Eof loop. Then the operations that scan band lists:
// rebuilding the band order, printing a detail band beside many others, adding bands.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "bench/BenchMemory.h"
#include "bench/EngineBenchMain.h"
#include "bench/BenchReport.h"
#include "bench/PagingReport.h"
#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"

namespace {

constexpr int kDepartments = 50;
constexpr int kRoom = 2500;     // native height of a page above its footer
constexpr int kDetail = 50;     // native height of the detail band
constexpr int kPrintables = 4;  // on the detail band, each framed on all sides

std::shared_ptr<const TDataSnapshot> Departments(int rows) {
  auto s = std::make_shared<TDataSnapshot>();
  s->AddColumn("DEPT", TFieldType::ftString);
  s->AddColumn("NAME", TFieldType::ftString);
  s->AddColumn("N", TFieldType::ftInteger);
  s->Reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const std::size_t r = s->AddRow();
    s->SetText(r, 0, "D" + std::to_string(static_cast<long long>(i) * kDepartments / rows));
    s->SetText(r, 1, "Name " + std::to_string(i));
    s->SetInteger(r, 2, i);
  }
  return s;
}

// Pages of a fixed room, one column; page header and footer as a generation prints them.
class TPagingReport : public bench_paging::TPagingReport {
 public:
  TPagingReport() : bench_paging::TPagingReport(kRoom) {}
};

class TFramed : public TVXPrintable {
 public:
  explicit TFramed(TComponent* owner) : TVXPrintable(owner) {
    for (int side = 0; side < 4; ++side) Frame().SetSide(side, true);
  }
};

TVXBand* AddBand(TLumbrel& report, TVXBandType type, int height) {
  TVXBand* band = report.AddBandOfType(type);
  band->Size().ChangeUnits(TVXUnit::Native);
  band->Size().SetHeight(height);
  return band;
}

std::unique_ptr<TPagingReport> MakeWalkReport(TSnapshotDataSet& data) {
  auto report = std::make_unique<TPagingReport>();
  AddBand(*report, TVXBandType::rbPageHeader, 100);
  AddBand(*report, TVXBandType::rbPageFooter, 100);
  TVXBand* detail = AddBand(*report, TVXBandType::rbDetail, kDetail);
  for (int i = 0; i < kPrintables; ++i) {
    auto* p = new TFramed(report.get());
    p->SetParent(detail);
    p->Size().ChangeUnits(TVXUnit::Native);
    p->Size().SetLeft(50 + 400 * i);
    p->Size().SetWidth(350);
    p->Size().SetTop(5);
    p->Size().SetHeight(40);
  }
  auto* group = new TVXGroup(report.get());
  group->SetParent(report.get());
  group->SetExpression("DEPT");
  group->Size().ChangeUnits(TVXUnit::Native);
  group->Size().SetHeight(80);
  report->SetDataSet(&data);
  return report;
}

void SetRows(benchmark::State& state, long rows) {
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// Arg 0: rows; arg 1: 1 on a worker thread, 0 on the user-interface thread.
void BM_Walk(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TSnapshotDataSet data(nullptr);
  data.SetSnapshot(Departments(rows));
  data.Open();
  const long before = bench_memory::ResetPeak();
  for (auto _ : state) {
    auto report = MakeWalkReport(data);
    if (state.range(1)) {
      std::thread worker([&] { report->Walk(); });
      worker.join();
    } else {
      report->Walk();
    }
    benchmark::DoNotOptimize(report->Printer.PageCount());
    report->SetDataSet(nullptr);
  }
  bench_memory::ReportPeak(state, before);
  SetRows(state, rows);
}

// The same rectangles on the same pages, from a plain loop over the rows.
void BM_WalkFloor(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TSnapshotDataSet data(nullptr);
  data.SetSnapshot(Departments(rows));
  data.Open();
  TVXFrame frame;
  for (int side = 0; side < 4; ++side) frame.SetSide(side, true);
  const long before = bench_memory::ResetPeak();
  for (auto _ : state) {
    TVXPrinter printer;
    std::thread worker([&] {
      printer.StartDocument();
      // Each band fills its background: the page footer, the page header, the detail.
      auto fill = [&](long double top, long double height) {
        TCanvas& c = *printer.PageCanvas();
        c.Brush().SetStyle(TBrushStyle::bsSolid);
        c.Brush().SetColor(clWhite);
        c.FillRect(Rect(printer.DeviceX(0), printer.DeviceY(top), printer.DeviceX(1900), printer.DeviceY(top + height)));
      };
      int y = kRoom;
      for (data.First(); !data.Eof(); data.Next()) {
        if (y + kDetail > kRoom) {
          if (printer.PageCount() > 0) fill(kRoom, 100);
          printer.NextPage();
          fill(0, 100);
          y = 100;
        }
        fill(y, kDetail);
        for (int i = 0; i < kPrintables; ++i) {
          const long double left = 50 + 400 * i;
          const TRect r = Rect(printer.DeviceX(left), printer.DeviceY(y + 5), printer.DeviceX(left + 350),
                               printer.DeviceY(y + 45));
          frame.DrawSides(*printer.PageCanvas(), r, printer.HorizontalFactor(), printer.VerticalFactor());
        }
        y += kDetail;
      }
      printer.FinishDocument();
    });
    worker.join();
    benchmark::DoNotOptimize(printer.PageCount());
  }
  bench_memory::ReportPeak(state, before);
  SetRows(state, rows);
}

// Medians of three repetitions: the machine is shared, single runs wander.
BENCHMARK(BM_WalkFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Walk)->ArgsProduct({{10000, 100000}, {1}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Walk)->Args({10000, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

// A report with n bands of every kind.
std::unique_ptr<TPagingReport> ManyBands(int n) {
  auto report = std::make_unique<TPagingReport>();
  const TVXBandType kinds[] = {TVXBandType::rbGroupFooter, TVXBandType::rbOverlay, TVXBandType::rbSubDetail,
                               TVXBandType::rbGroupHeader};
  for (int i = 0; i < n; ++i) report->AddBandOfType(kinds[i % 4]);
  return report;
}

void BM_RebuildBandOrder(benchmark::State& state) {
  auto report = ManyBands(static_cast<int>(state.range(0)));
  for (auto _ : state) report->RebuildBandOrder();
}
BENCHMARK(BM_RebuildBandOrder)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_DetailBesideBands(benchmark::State& state) {
  auto report = ManyBands(static_cast<int>(state.range(0)));
  TVXBand* detail = AddBand(*report, TVXBandType::rbDetail, kDetail);
  TVXRunState& run = report->Run();
  run.Idle = false;
  report->SetUnits(TVXUnit::Native);
  report->SetPrinterObject(&report->Printer);
  report->Printer.StartDocument();
  for (auto _ : state) report->OutputBand(detail);
  report->Printer.AbandonDocument();
  run.Idle = true;
}
BENCHMARK(BM_DetailBesideBands)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_AddBands(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ManyBands(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_AddBands)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

class TRatioReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* what, const char* a, const char* b, double target) { PrintRatio(what, a, b, target); };
    std::printf("\nRatios:\n");
    ratio("walk 10,000 rows on a worker against the floor", "BM_Walk/10000/1", "BM_WalkFloor/10000", 1.5);
    ratio("walk 100,000 rows on a worker against the floor", "BM_Walk/100000/1", "BM_WalkFloor/100000", 1.5);
    ratio("walk 100,000 rows against 10,000", "BM_Walk/100000/1", "BM_Walk/10000/1", 11);
    ratio("walk on the user-interface thread against the worker", "BM_Walk/10000/0", "BM_Walk/10000/1", 1.3);
    ratio("band order of 1,000 bands against 100", "BM_RebuildBandOrder/1000", "BM_RebuildBandOrder/100", 15);
    ratio("a detail beside 1,000 bands against beside 10", "BM_DetailBesideBands/1000", "BM_DetailBesideBands/10", 1.2);
    ratio("1,000 AddBandOfType against 100", "BM_AddBands/1000", "BM_AddBands/100", 120);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TRatioReporter reporter;
  return bench_engine::RunEngineBenchmarks(argc, argv, reporter);
}
