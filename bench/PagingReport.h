#pragma once
// A report that pages itself the way a generation does, for the engine's benchmarks: one
// column, a fixed room per page above the page footer, the page header and footer and
// the reprinted group headers, into a printer object recording its pages. Walk runs the
// main controller's walk from the preparing of the printables to the end of the document.
#include <memory>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "output/Printer.h"

namespace bench_paging {

class TPagingReport : public TLumbrel {
 public:
  explicit TPagingReport(int room) : TLumbrel(nullptr), room_(room) {}
  TVXPrinter Printer;

  int SpaceLeft() override { return Run().Idle || Run().CursorY < 0 ? 0 : room_ - Run().CursorY; }
  void NextColumn() override { StartPage(); }
  void StartPage() override {
    TVXRunState& run = Run();
    if (run.PageCounter > 0) {
      run.CursorY = room_;
      OutputBand(BandAt(6));
    }
    ++run.PageCounter;
    Printer.NextPage();
    PageStarted();
    run.CursorY = 0;
    run.Column = 1;
    run.StartingPageOrColumn = run.FreshColumn = true;
    OutputBand(BandAt(2));
    run.StartingPageOrColumn = false;
    MainController().ReprintGroupHeaders();
  }
  void Walk() {
    TVXRunState& run = Run();
    run.Idle = false;
    run.PageCounter = 0;
    run.CursorY = -1;
    run.Column = 1;
    run.RunDataSets = std::make_unique<TVXDataSetList>();
    SetUnits(TVXUnit::Native);
    SetPrinterObject(&Printer);
    Printer.StartDocument();
    AttachChildren();
    MainController().LinkDependents();
    Functions().AssignDataSets(run.RunDataSets.get());
    Functions().CompileAll();
    MainController().PrepareRun();
    PreparePrintables(*this);
    RunMainController();
    run.CursorY = room_;
    OutputBand(BandAt(6));
    UnpreparePrintables(*this);
    MainController().FinishRun();
    Functions().ReleaseAll();
    Functions().AssignDataSets(nullptr);
    Printer.FinishDocument();
    SetUnits(TVXUnit::MM);
    run.RunDataSets.reset();
    run.Idle = true;
  }

 protected:
  // Each new page, right after the printer object began it.
  virtual void PageStarted() {}

 private:
  int room_;
};

}  // namespace bench_paging
