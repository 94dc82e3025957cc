#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "output/Printer.h"
#include "tests/engine/EngineTesting.h"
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
