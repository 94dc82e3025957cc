#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "output/Printer.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/LayoutReport.h"
#include "tests/engine/ScriptedReport.h"

namespace {

using engine_test::TImageCanvas;
using engine_test::TPlainPrintable;

// A worker prints framed printables on a report's page while the user-interface thread
// paints the same printables and measures text: the paints draw nothing.
TEST(Threads, AWorkerPrintsWhileTheInterfacePaintsAndMeasures) {
  TLumbrel report(nullptr);
  TVXPrinter printer;
  report.SetPrinterObject(&printer);
  std::vector<TPlainPrintable*> printables;
  for (int i = 0; i < 4; ++i) {
    auto* p = new TPlainPrintable(&report);
    p->SetParent(&report);
    for (int side = 0; side < 4; ++side) p->Frame().SetSide(side, true);
    printables.push_back(p);
  }
  std::atomic<bool> begun{false}, done{false};
  std::thread worker([&] {
    printer.StartDocument();
    PreparePrintables(report);
    begun = true;
    for (int page = 0; page < 20; ++page) {
      printer.NextPage();
      for (TPlainPrintable* p : printables) p->PrintAt(100 * page, 50);
      report.MeasureTextWidth(report.Font(), "worker");
    }
    while (!done) std::this_thread::yield();
    UnpreparePrintables(report);
    printer.FinishDocument();
  });
  while (!begun) std::this_thread::yield();
  int widths = 0;
  for (int round = 0; round < 20; ++round) {
    for (TPlainPrintable* p : printables) {
      TImageCanvas image(20, 20);
      p->Paint(image.Canvas());
      EXPECT_EQ(image.Image().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "a paint during output draws nothing";
    }
    widths += report.MeasureTextWidth(report.Font(), "interface") > 1;
  }
  done = true;
  worker.join();
  EXPECT_EQ(widths, 20);
  EXPECT_EQ(printer.PageCount(), 20);
  TImageCanvas after(20, 20);
  printables[0]->Paint(after.Canvas());
  EXPECT_NE(after.Image().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "corner marks once idle";
}

}  // namespace

namespace {

// The walk on a worker, cancelled from the user-interface thread part way: it stops
// between records, prints no summary and leaves the report idle.
TEST(Threads, AWalkOnAWorkerStopsWhenCancelled) {
  engine_test::TScriptedReport report;
  report.Room = 1 << 30;
  report.Band(TVXBandType::rbDetail, "Detail");
  report.Band(TVXBandType::rbSummary, "Summary");
  auto* data = new TSnapshotDataSet(&report);
  data->SetSnapshot(engine_test::Rows(std::vector<std::pair<std::string, int>>(5000, {"A", 1})));
  data->Open();
  report.SetDataSet(data);
  std::atomic<int> printed{0};
  std::atomic<bool> reached{false}, cancelled{false};
  report.BandAt(4)->AfterPrint.Handler = [&](TVXCustomBand*, bool) {
    if (++printed == 50) {
      reached = true;
      while (!cancelled) std::this_thread::yield();  // the cancel arrives between records
    }
  };
  std::thread worker([&] { report.Walk(); });
  while (!reached) std::this_thread::yield();
  report.Run().CancelRequested = true;
  report.Printer.RequestCancel();
  cancelled = true;
  worker.join();
  EXPECT_EQ(printed.load(), 50);
  EXPECT_TRUE(report.Run().Idle);
  EXPECT_NE(report.Names().back(), "Summary");
}

}  // namespace

namespace {

std::vector<TVXLabel*> LabelsOf(TLumbrel& report) {
  std::vector<TVXLabel*> out;
  for (TComponent* c : report.Components())
    if (auto* label = dynamic_cast<TVXLabel*>(c)) out.push_back(label);
  return out;
}

// A worker generates the fixture while the user-interface thread paints its labels onto an
// image again and again: a paint during the run draws nothing and changes nothing, so the
// pages equal those of a run nobody painted.
TEST(Threads, AWorkerGeneratesWhileTheInterfacePaintsTheLabels) {
  layout_fixture::TLayoutReport quiet(true, 60);
  quiet.Generate(false);
  layout_fixture::TLayoutReport painted(true, 60);
  TImageCanvas view(800, 400);
  painted.Paint(view.Canvas());  // clears the design view's modified mark
  const std::vector<TVXLabel*> labels = LabelsOf(painted);
  ASSERT_GT(labels.size(), 8u);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    painted.Generate(false);
    done = true;
  });
  int paints = 0;
  while (!done || paints == 0)
    for (TVXLabel* label : labels) {
      TImageCanvas image(120, 30);
      label->Paint(image.Canvas());
      ++paints;
    }
  worker.join();
  EXPECT_GT(paints, 0);
  EXPECT_FALSE(painted.Modified()) << "the labels' AutoSize in the run marks no design change";
  ASSERT_EQ(painted.Printer.PageCount(), quiet.Printer.PageCount());
  for (int n = 1; n <= quiet.Printer.PageCount(); ++n) {
    std::unique_ptr<TMetafile> a = quiet.Printer.FetchPage(n), b = painted.Printer.FetchPage(n);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Bytes(), b->Bytes()) << "page " << n;
  }
  // Idle again, a paint shows the label's caption.
  TImageCanvas after(120, 30);
  labels[0]->Paint(after.Canvas());
  EXPECT_GT(after.DarkRun(0, 0, 1, 0), 0) << "corner marks";
}

}  // namespace
