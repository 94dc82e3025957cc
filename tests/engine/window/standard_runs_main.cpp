// Runs started from the ready-made preview window in a real window, for the script beside it
// (standard_runs_test.sh), which clicks and types with xdotool where this program says:
//   standard_runs export-close ROWS FILE  the window (not modal) saves a CSV export of the
//                                         report; Close while the export runs
//   standard_runs print-close ROWS        the window shows a saved report the program keeps in
//                                         a printer object of its own and prints it; Esc while
//                                         it prints
//   standard_runs modal-print ROWS        the report's modal window prints it; Cancel in the
//                                         progress window
// What happens is written to standard output, one line each.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/Lumbrel.h"
#include "engine/VXPrgres.h"
#include "output/VXExport.h"
#include "output/VXPrev.h"
#include "output/VXPrntr.h"
#include "platform/classes/Thread.h"
#include "platform/data/DataSet.h"
#include "platform/forms/Application.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Format.h"
#include "tests/engine/window/PeopleReport.h"
#include "tests/output/window/WindowTestSupport.h"
#include "tests/platform/forms/FileDialogTestSupport.h"

namespace {

TVXStandardPreview* Window() {
  for (TCustomForm* f : TScreen::Instance().Forms())
    if (auto* w = dynamic_cast<TVXStandardPreview*>(f)) return w;
  return nullptr;
}

// Where the script clicks a control: the middle of its peer, on the screen.
std::string At(TControl& control) {
  QWidget* peer = control.Peer();
  if (!peer) return "-1 -1";
  const QPoint p = peer->mapToGlobal(peer->rect().center());
  return Format("%d %d", p.x(), p.y());
}

class TProgram {
 public:
  TProgram(std::string mode, int rows, std::string file) : mode_(std::move(mode)), file_(std::move(file)) {
    data_ = new TSnapshotDataSet(&holder_);
    data_->SetSnapshot(people_report::Rows(rows));
    data_->Open();
    report_ = new TLumbrel(&holder_);
    people_report::TBuilder(*report_, *data_, holder_).Build("vx-standard-runs", [this] { RowPrinted(); });
    new TVXCSVFilter(&holder_);
    report_->AfterPrint.Handler = [](TObject*) { Say("AfterPrint"); };
    report_->OnStartPage.Handler = [this](TCustomLumbrel*) { PageStarted(); };
    report_->OnRunEnded.Handler = [this](TObject*) { RunEnded(); };
    auto runner = std::make_unique<TAnsweringRunner>();
    runner->Answer = file_;
    runner->Index = 2;  // the CSV filter, after the saved report
    SetFileDialogRunner(std::move(runner));
  }
  ~TProgram() {
    SetFileDialogRunner(nullptr);
    own_.reset();
  }

  void Start() {
    if (mode_ == "export-close") {
      report_->StartThreadedPreview(false);
    } else if (mode_ == "print-close") {
      report_->Render();
      const std::string saved = file_ + ".vxp";
      report_->PrinterObject()->StoreSavedReport(saved);
      own_ = std::make_unique<TVXPrinter>();
      own_->LoadSavedReport(saved);
      Say(Format("saved report %d pages", own_->PageCount()));
      own_->ShowPreview();  // no preview handler: the ready-made window, not modal
    } else if (mode_ == "modal-print") {
      report_->ShowPreview();  // returns once the modal window has closed
      Say("modal window closed");
      Quit();
    }
  }

  // Every 20 ms, and whenever a run lets messages through.
  void Watch() {
    TVXStandardPreview* w = Window();
    if (w && !watched_) {
      watched_ = true;
      w->OnDestroy.Handler = [this](TObject*) {
        Say(Format("window freed, printing %d", own_ && own_->OwnPrinter().Printing() ? 1 : 0));
        if (mode_ != "modal-print") Quit();
      };
    }
    // Once the window manager has maximized it, so that the places said stay.
    const bool placed = w && w->Showing() && (w->Peer()->windowState() & Qt::WindowMaximized) && w->ClientWidth() > 900;
    const bool idle = report_->Run().Idle.load();
    const bool finished = w && w->Printer() && w->Printer()->Status() == TVXPrinterStatus::Finished;
    if (!ready_) {
      // What the program still waits for, said when it changes: a script that times out
      // shows which of them never came.
      const std::string waiting = Format("waiting: window %d, maximized %d, width %d, idle %d, finished %d",
                                         w ? 1 : 0, placed ? 1 : 0, w ? w->ClientWidth() : 0, idle ? 1 : 0,
                                         finished ? 1 : 0);
      if (waiting != waiting_) Say(waiting);
      waiting_ = waiting;
    }
    if (placed && !ready_ && idle && finished) {
      ready_ = true;
      if (mode_ == "export-close")
        Say("ready close " + At(*w->ExitButton) + " save " + At(*w->SaveReport));
      else
        Say("ready print " + At(*w->Print));
    }
    if (own_) {
      const bool printing = own_->OwnPrinter().Printing();
      if (printing && !printing_) Say("printing");
      if (!printing && printing_) Say(Format("print ended, aborted %d", own_->OwnPrinter().Aborted() ? 1 : 0));
      printing_ = printing;
      // Slow enough for a person (the script) to press Esc.
      if (printing) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }

 private:
  void RowPrinted() {
    if (report_->Run().ExportActive) {
      if (exportedRows_++ == 0) Say("export running");
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    } else if (report_->PrinterObject()->Destination() == TVXDestination::Printer) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void PageStarted() {
    TVXPrinter* p = report_->PrinterObject();
    if (p->Destination() != TVXDestination::Printer) return;
    printedPages_ = report_->Run().PageCounter;
    if (printedPages_ == 2)
      if (auto* progress = dynamic_cast<TVXProgressForm*>(p->ClientWindow()))
        Say(Format("progress shown %d, cancel at ", progress->Showing() ? 1 : 0) + At(*progress->CancelButton));
  }
  void RunEnded() {
    if (report_->Run().ExportActive) Say("filter still attached");
    if (exportedRows_ > 0 && !exportSaid_) {
      exportSaid_ = true;
      Say(Format("export ended, %d rows", exportedRows_));
    }
    if (printedPages_ > 0 && !printSaid_) {
      printSaid_ = true;
      Say(Format("print ended, %d pages", printedPages_));
      // The modal window closes once the print is over, as a person would close it.
      QTimer::singleShot(300, [] {
        if (TVXStandardPreview* w = Window()) GuardedCall([w] { w->Close(); });
      });
    }
  }
  void Quit() {
    QTimer::singleShot(300, [] { QCoreApplication::quit(); });
  }

  std::string mode_, file_;
  TComponent holder_{nullptr};
  TSnapshotDataSet* data_ = nullptr;
  TLumbrel* report_ = nullptr;
  std::unique_ptr<TVXPrinter> own_;
  std::string waiting_;
  bool watched_ = false, ready_ = false, printing_ = false, exportSaid_ = false, printSaid_ = false;
  int exportedRows_ = 0, printedPages_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  InitializeVXExpr();
  StartReportPrinterUnit();
  StartStandardPreview();
  StartLumbrelUnit();
  StartExportFilters();
  app.OnException = [](const std::exception& e) { Say(std::string("error ") + e.what()); };
  {
    TProgram program(argv[1], std::atoi(argv[2]), argc > 3 ? argv[3] : "");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { GuardedCall([&] { program.Watch(); }); });
    watch.start(20);
    QTimer::singleShot(200, [&] { GuardedCall([&] { program.Start(); }); });
    // No main form: the loop runs until the program says so.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::exec();
    watch.stop();
  }
  app.Shutdown();
  JoinThreads();
  StopLumbrelUnit();
  StopStandardPreview();
  StopReportPrinterUnit();
  FinalizeVXExpr();
  Say("exit");
  return 0;
}
