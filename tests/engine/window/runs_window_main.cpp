// The report's runs in a real window, for the script that drives it (runs_window_test.sh)
// and takes screenshots. A main window owns a report (page header, four labels a row, page
// footer) over rows of a snapshot and a preview control that the report's OnPreview shows.
//   runs_window preview ROWS        a threaded preview; page 1 while busy, a later page, the end
//   runs_window print ROWS [slow]   a direct print to the default queue with its progress window
//   runs_window export ROWS FILE    a CSV export with its progress window
//   runs_window close-print ROWS    the main window closed mid print (refused), then Cancel
//   runs_window close-preview ROWS  the main window closed mid preview
// What happens is written to standard output, one line each.
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "engine/VXPrgres.h"
#include "output/VXExport.h"
#include "output/VXPrntr.h"
#include "platform/classes/Thread.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Format.h"
#include "tests/engine/window/PeopleReport.h"
#include "tests/output/window/WindowTestSupport.h"

namespace {

// From the command line.
std::string gMode, gFile;
int gRows = 0;

class TMainWindow : public TForm {
 public:
  explicit TMainWindow(TComponent* owner) : TForm(owner), mode_(gMode) {
    const int rows = gRows;
    SetName("RunsMainWindow");
    SetText("Runs main window");
    SetBounds(0, 0, 1008, 754);
    preview_ = new TVXPreview(this);
    preview_->SetParent(this);
    preview_->SetAlign(TAlign::alClient);
    new TVXCSVFilter(this);  // registers the CSV filter and its separator, as a form does
    data_ = new TSnapshotDataSet(this);
    data_->SetSnapshot(people_report::Rows(rows));
    data_->Open();
    report_ = new TLumbrel(this);
    people_report::TBuilder(*report_, *data_, *this).Build("vx-runs-print");
    report_->OnStartPage.Handler = [this](TCustomLumbrel* sender) { PageStarted(*sender); };
    report_->OnPreview.Handler = [this](TObject* sender) { preview_->AttachPrinter(dynamic_cast<TVXPrinter*>(sender)); };
    report_->AfterPrint.Handler = [](TObject*) { Say("AfterPrint"); };
    report_->OnRunEnded.Handler = [this](TObject*) { RunEnded(); };
    preview_->OnPageAvailable.Handler = [this](TObject*, int n) { PagesAvailable(n); };
  }

  // The report's worker reads the data set through this window's handlers: it stops first.
  ~TMainWindow() override { Destroying(); }

  void Start() {
    const std::string file = gFile;
    slow_ = mode_ == "export" || mode_ == "close-print" || file == "slow";
    if (mode_ == "preview" || mode_ == "close-preview") {
      report_->StartThreadedPreview(false);
    } else if (mode_ == "print" || mode_ == "close-print") {
      report_->Render();
      Say(Format("render pages %d", report_->PrinterObject()->PageCount()));
      report_->PrintDirect();
      Say("print ended");
      Quit();
    } else if (mode_ == "export") {
      TVXCommaSeparatedFilter filter(file);
      report_->ExportWith(filter);
      Say("export ended");
      Quit();
    }
  }

 private:
  // On the thread that generates: the user-interface thread for a print or an export.
  void PageStarted(TCustomLumbrel& r) {
    const int page = r.Run().PageCounter;
    if (mode_ == "preview" || mode_ == "close-preview") {
      // The worker holds on for the script's screenshots: page 1 shown while the run goes
      // on, and a later page while it still does.
      if (page == 2 || page == 62) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      return;
    }
    if (page == 2)
      if (auto* progress = dynamic_cast<TVXProgressForm*>(r.PrinterObject()->ClientWindow()))
        Say(Format("progress shown %d", progress->Showing() ? 1 : 0));
    const bool printing = dynamic_cast<TVXProgressForm*>(r.PrinterObject()->ClientWindow()) != nullptr;
    if (mode_ == "close-print" && printing && page == 4) {
      // As the close box does.
      Peer()->close();
      Say(Format("close refused %d", Showing() ? 1 : 0));
      report_->CancelRun();
    }
    // Slow enough for a person (the script) to press Cancel.
    if (slow_) std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }

  void PagesAvailable(int n) {
    if (!preview_->PageImage()->PageShown()) return;
    const bool busy = report_->OwnRunBusy();
    if (!saidFirst_) {
      saidFirst_ = true;
      Say(Format("shown 1 busy %d", busy ? 1 : 0));
      if (busy) Say("run unfinished");
      if (mode_ == "close-preview") {
        QTimer::singleShot(300, [this] {
          Say("closing");
          Peer()->close();
        });
      }
      return;
    }
    if (!saidLater_ && n >= 60 && busy) {
      saidLater_ = true;
      preview_->SetPageNumber(50);
      Say(Format("page %d shown busy %d", preview_->PageNumber(), report_->OwnRunBusy() ? 1 : 0));
    }
  }

  void RunEnded() {
    if (mode_ != "preview" && mode_ != "close-preview") return;
    TVXPrinter* p = report_->PrinterObject();
    Say(Format("finished %d pages", p ? p->PageCount() : 0));
    if (p && mode_ == "preview") {
      preview_->SetPageNumber(p->PageCount());
      Say(Format("last page %d shown", preview_->PageNumber()));
    }
    if (mode_ == "preview") QTimer::singleShot(2500, [this] { Quit(); });
  }

  void Quit() {
    QTimer::singleShot(0, [this] { GuardedCall([this] { Close(); }); });
  }

  std::string mode_;
  bool slow_ = false;
  TVXPreview* preview_;
  TSnapshotDataSet* data_;
  TLumbrel* report_;
  bool saidFirst_ = false, saidLater_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  gMode = argv[1];
  gRows = std::atoi(argv[2]);
  gFile = argc > 3 ? argv[3] : "";
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  InitializeVXExpr();
  StartReportPrinterUnit();
  StartLumbrelUnit();
  app.OnException = [](const std::exception& e) { Say(std::string("error ") + e.what()); };
  // The application's main form: closing it ends the program.
  auto* window = app.CreateForm<TMainWindow>();
  window->Show();
  QTimer::singleShot(200, [window] { GuardedCall([&] { window->Start(); }); });
  app.Run();
  app.Shutdown();
  JoinThreads();
  StopLumbrelUnit();
  StopReportPrinterUnit();
  FinalizeVXExpr();
  Say("exit");
  return 0;
}
