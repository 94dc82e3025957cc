// The report's runs as a person sees them: an A4 detail report (page header, four data
// fields a row, page footer) over a snapshot of 1,000 and 100,000 rows, offscreen, with a
// preview control on a shown form that OnPreview attaches.
//  - First page: from StartThreadedPreview to page 1 painted in the preview control. The
//    baseline of the same run is Render, the whole layout on the calling thread (nothing
//    can be shown sooner without a worker). Targets: under 100 ms at both sizes, at most 5%
//    of Render at 100,000 rows, the whole threaded run within 1.25x Render.
//  - Stall: the longest gap between turns of the user-interface loop (a 1 ms timer) while
//    100,000 rows generate and the preview pages every 100 ms; baseline: the same loop with
//    no run. Target: under 16 ms.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchReport.h"
#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "output/VXPrntr.h"
#include "platform/classes/Thread.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/printing/PrinterDriver.h"

namespace {

std::shared_ptr<TDataSnapshot> Rows(int n) {
  auto s = std::make_shared<TDataSnapshot>();
  for (const char* column : {"NO", "NAME", "DEPT", "CITY"}) s->AddColumn(column, TFieldType::ftString);
  for (int i = 1; i <= n; ++i) {
    const std::size_t r = s->AddRow();
    s->SetText(r, 0, std::to_string(i));
    s->SetText(r, 1, "Person " + std::to_string(i));
    s->SetText(r, 2, std::string("Dept ") + static_cast<char>('A' + i % 7));
    s->SetText(r, 3, i % 2 ? "Taipei" : "Tainan");
  }
  return s;
}

// A form with the preview control and the report over its rows.
class TBenchWindow : public TForm {
 public:
  explicit TBenchWindow(int rows) : TForm(nullptr) {
    SetBounds(0, 0, 1000, 750);
    Preview = new TVXPreview(this);
    Preview->SetParent(this);
    Preview->SetAlign(TAlign::alClient);
    data_ = new TSnapshotDataSet(this);
    data_->SetSnapshot(Rows(rows));
    data_->Open();
    Report = new TLumbrel(this);
    Report->SetUnits(TVXUnit::Native);
    Report->Page().SetPaperSize(TVXPaperSize::A4);
    Report->SetDataSet(data_);
    Label(Band(TVXBandType::rbPageHeader, 120), 0, "Runs benchmark");
    TVXBand* detail = Band(TVXBandType::rbDetail, 60);
    for (int i = 0; i < 4; ++i) {
      static const char* const kFields[] = {"NO", "NAME", "DEPT", "CITY"};
      Label(detail, 450 * i, "-")->OnPrint.Handler = [this, f = std::string(kFields[i])](TObject*, std::string& v) {
        if (TField* field = data_->FindField(f)) v = field->AsString();
      };
    }
    Label(Band(TVXBandType::rbPageFooter, 80), 1400, "-")->OnPrint.Handler = [this](TObject*, std::string& v) {
      v = "Page " + std::to_string(Report->Run().PageCounter);
    };
    Report->OnPreview.Handler = [this](TObject* sender) { Preview->AttachPrinter(dynamic_cast<TVXPrinter*>(sender)); };
    Show();
  }
  // The worker reads the data set through this window's handlers: it stops first.
  ~TBenchWindow() override { Destroying(); }

  TVXPreview* Preview;
  TLumbrel* Report;

 private:
  TVXBand* Band(TVXBandType type, long double height) {
    TVXBand* band = Report->AddBandOfType(type);
    band->Size().ChangeUnits(TVXUnit::Native);
    band->Size().SetHeight(height);
    return band;
  }
  TVXLabel* Label(TVXCustomBand* band, long double left, const std::string& caption) {
    auto* label = new TVXLabel(this);
    label->SetParent(band);
    label->SetAutoSize(false);
    label->Size().ChangeUnits(TVXUnit::Native);
    label->Size().SetLeft(left + 20);
    label->Size().SetTop(5);
    label->Size().SetWidth(430);
    label->Size().SetHeight(50);
    label->SetCaption(caption);
    return label;
  }
  TSnapshotDataSet* data_;
};

// Turns the loop until done says so.
template <class F>
void TurnUntil(F done) {
  while (!done()) TApplication::Instance().ProcessMessages();
}

void BM_Render(benchmark::State& state) {
  TBenchWindow window(static_cast<int>(state.range(0)));
  for (auto _ : state) window.Report->Render();
}

void BM_FirstPage(benchmark::State& state) {
  TBenchWindow window(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    window.Report->StartThreadedPreview(false);
    TurnUntil([&] { return window.Preview->PageImage()->PageShown(); });
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    window.Report->CancelRun();
    TurnUntil([&] { return window.Report->Run().Idle.load(); });
    window.Preview->AttachPrinter(nullptr);
  }
}

void BM_ThreadedRun(benchmark::State& state) {
  TBenchWindow window(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    window.Report->StartThreadedPreview(false);
    TurnUntil([&] { return window.Report->Run().Idle.load(); });
    window.Preview->AttachPrinter(nullptr);
  }
}

// The longest gap between two turns of the loop's 1 ms timer, with (arg 1) or without
// (arg 0) a run of 100,000 rows; the preview goes to the next page every 100 ms.
void BM_LongestStall(benchmark::State& state) {
  TBenchWindow window(100000);
  const bool run = state.range(0) != 0;
  for (auto _ : state) {
    if (run) window.Report->StartThreadedPreview(false);
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer tick, page;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    QObject::connect(&page, &QTimer::timeout, [&] {
      GuardedCall([&] { window.Preview->SetPageNumber(window.Preview->PageNumber() + 1); });
    });
    tick.start(1);
    page.start(100);
    const qint64 until = run ? 0 : 1'000'000'000;
    TurnUntil([&] { return run ? window.Report->Run().Idle.load() : clock.nsecsElapsed() > until; });
    tick.stop();
    page.stop();
    state.SetIterationTime(longest / 1e9);
    state.counters["longest_ms"] = longest / 1e6;
    window.Preview->AttachPrinter(nullptr);
  }
}

BENCHMARK(BM_Render)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ThreadedRun)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LongestStall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication::Instance().Initialize();
  SetScreenPixelsPerInch(96);
  // No printer installed: the figures do not depend on the machine's print queues.
  SetPrinterDriver(std::make_unique<TNoPrinterDriver>());
  InitializeFormsModule();
  InitializeVXExpr();
  StartReportPrinterUnit();
  StartLumbrelUnit();
  benchmark::Initialize(&argc, argv);
  bench_report::TTimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nAgainst the baselines of this run:\n");
  for (const char* rows : {"1000", "100000"}) {
    const std::string r = rows;
    if (auto first = reporter.Time("BM_FirstPage/" + r))
      std::printf("  first page at %s rows: %.1f ms (target under 100 ms)\n", rows, *first);
  }
  reporter.PrintRatio("first page / Render at 100,000 rows", "BM_FirstPage/100000",
                      "BM_Render/100000", 0.05);
  for (const char* rows : {"1000", "100000"})
    reporter.PrintRatio((std::string("threaded run / Render at ") + rows + " rows").c_str(),
                        std::string("BM_ThreadedRun/") + rows + "",
                        std::string("BM_Render/") + rows + "", 1.25);
  if (auto stall = reporter.Time("BM_LongestStall/1"))
    std::printf("  longest stall during a 100,000-row run: %.1f ms (target under 16 ms)\n", *stall);
  if (auto idle = reporter.Time("BM_LongestStall/0"))
    std::printf("  longest stall with no run: %.1f ms\n", *idle);
  JoinThreads();
  return 0;
}
