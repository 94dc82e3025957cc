/*
 * Prints a shape, an image and a field picture over twenty pages on a worker while the test thread
 * paints the same objects. Two atomic flags order the threads: painting waits for begun, and the
 * worker keeps output active until done. Setup comes before the worker starts, and its results are
 * read after the join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/PictureTesting.h"

namespace {

using engine_test::TImageCanvas;

// The shape and picture printables print on a worker, the field picture reading its data
// set there, while the user-interface thread paints them: the paints draw nothing.
TEST(Threads, AWorkerPrintsShapesAndPicturesWhileTheInterfacePaints) {
  TLumbrel report(nullptr);
  TVXPrinter printer;
  report.SetPrinterObject(&printer);
  auto rows = std::make_shared<TDataSnapshot>();
  rows->AddColumn("PIC", TFieldType::ftBlob);
  // Twenty rows for twenty pages, as the worker moves on one row after each page.
  for (int i = 0; i < 20; ++i) rows->SetText(rows->AddRow(), 0, engine_test::BmpBytes(engine_test::RedBlueBitmap(8, 8)));
  auto* data = new TSnapshotDataSet(&report);
  data->SetSnapshot(rows);
  data->Open();
  auto* shape = new TVXShape(&report);
  auto* image = new TVXImage(&report);
  auto* field = new TVXDBImage(&report);
  const TBitmap bitmap = engine_test::RedBlueBitmap(8, 8);
  image->Picture().SetGraphic(&bitmap);
  field->SetDataSet(data);
  field->SetDataField("PIC");
  const std::vector<TVXPrintable*> printables = {shape, image, field};
  for (TVXPrintable* p : printables) {
    p->SetParent(&report);
    for (int side = 0; side < 4; ++side) p->Frame().SetSide(side, true);
  }
  std::atomic<bool> begun{false}, done{false};
  std::thread worker([&] {
    printer.StartDocument();
    PreparePrintables(report);
    // Set only after the printables are prepared, so no paint can run before output is active.
    begun = true;
    for (int page = 0; page < 20; ++page) {
      printer.NextPage();
      for (TVXPrintable* p : printables) p->PrintAt(0, 0);
      data->Next();
    }
    while (!done) std::this_thread::yield();
    // Waiting for done keeps output active through the last paint; ending it earlier would let a
    // paint draw and fail the white check.
    UnpreparePrintables(report);
    printer.FinishDocument();
  });
  while (!begun) std::this_thread::yield();
  for (int round = 0; round < 20; ++round) {
    for (TVXPrintable* p : printables) {
      TImageCanvas canvas(20, 20);
      p->Paint(canvas.Canvas());
      // All frame sides are on, so that a paint that did draw would show at the corner.
      EXPECT_EQ(canvas.Image().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "a paint during output draws nothing";
    }
  }
  done = true;
  worker.join();
  EXPECT_EQ(printer.PageCount(), 20);
  // Once output has ended, the field picture no longer holds the field it read from.
  EXPECT_EQ(field->SourceField(), nullptr);
}

}  // namespace
