// A real report in the ready-made preview window, for a person to look at: the layout
// fixture (its page footer prints "Page n") over rows of a SQLite file read through a
// query, with no preview handler of its own, previewed through its threaded preview while
// the worker makes its thirty pages. The window's status and every step are written to
// standard output for the script, which types the paging keys, clicks the zoom buttons and
// takes the screenshots; then the program saves the report through each of the save
// dialog's four choices (a runner answers the dialog) and loads the saved report again. The
// script's screenshot of each step is a file it leaves in the work folder, which the
// program waits for.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/Lumbrel.h"
#include "output/VXExport.h"
#include "output/VXPrev.h"
#include "output/VXPrntr.h"
#include "platform/data/SqliteSource.h"
#include "platform/data/Table.h"
#include "platform/forms/Application.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Format.h"
#include "tests/engine/LayoutReport.h"
#include "tests/output/window/WindowTestSupport.h"
#include "tests/platform/forms/FileDialogTestSupport.h"

namespace {

// Eleven rows on page 1 (the title), twelve on every other: page 30 holds the last three
// and the summary.
constexpr int kRows = 350;
// The time a row takes: long enough for a screenshot while the run is still going.
constexpr auto kRowPause = std::chrono::milliseconds(4);

std::string work;  // the script's work folder

void MakeDatabase(const std::string& file) {
  std::ofstream{file};  // the data layer opens databases, it never makes them
  ExecuteSqlite(file, "create table PEOPLE (ID integer, DEPT text, TEAM text, NAME text)", nullptr);
  std::string insert = "insert into PEOPLE values ";
  for (int i = 0; i < kRows; ++i) {
    insert += std::string(i ? ", " : "") + "(" + std::to_string(i) + ", '" + char('A' + (i / 4) % 26) + "', 'T" +
              std::to_string(i / 2) + "', 'Person " + std::to_string(i + 1) + "')";
  }
  ExecuteSqlite(file, insert, nullptr);
}

TVXStandardPreview* Window() {
  for (TCustomForm* f : TScreen::Instance().Forms())
    if (auto* w = dynamic_cast<TVXStandardPreview*>(f)) return w;
  return nullptr;
}

// Reports what the window shows whenever it changes.
void WatchWindow() {
  static std::string last, lastSize;
  TVXStandardPreview* w = Window();
  if (!w) return;
  std::string now = Format("status '%s' '%s' page %d zoom %d print %d save %d", w->StatusBar->Panels()[0].Text(),
                           w->StatusBar->Panels()[1].Text(), w->VXPreview->PageNumber(), w->VXPreview->Zoom(),
                           w->Print->Enabled() ? 1 : 0, w->SaveReport->Enabled() ? 1 : 0);
  if (now != last) Say(now);
  last = now;
  std::string size = Format("size %d x %d maximized %d", w->ClientWidth(), w->ClientHeight(),
                            w->Showing() && (w->Peer()->windowState() & Qt::WindowMaximized) ? 1 : 0);
  if (size != lastSize) Say(size);
  lastSize = size;
}

// The steps the program takes itself, each after the script's screenshot of the one
// before.
class TSteps {
 public:
  void Add(std::string name, std::function<void(TVXStandardPreview&)> step) {
    steps_.push_back({std::move(name), std::move(step)});
  }
  // Runs the next step once the script's file for the previous one is there.
  void Poll() {
    if (next_ >= steps_.size()) return;
    if (next_ > 0 && !std::filesystem::exists(work + "/" + steps_[next_ - 1].first + ".done")) return;
    TVXStandardPreview* w = Window();
    if (!w) return;
    auto& [name, step] = steps_[next_++];
    step(*w);
    Say("step " + name);
  }

 private:
  std::vector<std::pair<std::string, std::function<void(TVXStandardPreview&)>>> steps_;
  std::size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: report_preview_window WORK_FOLDER\n");
    return 2;
  }
  work = argv[1];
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
    auto runner = std::make_unique<TAnsweringRunner>();
    TAnsweringRunner* dialogs = runner.get();
    SetFileDialogRunner(std::move(runner));
    TComponent filters(nullptr);
    new TVXCSVFilter(&filters);
    new TVXHTMLFilter(&filters);
    new TVXTextFilter(&filters);

    const std::string database = work + "/people.db";
    MakeDatabase(database);
    TQuery query(nullptr);
    query.SetDatabaseName(database);
    query.SQL().Add("select DEPT, TEAM, NAME from PEOPLE order by ID");
    query.Open();

    layout_fixture::TLayoutReport report(false, 0);
    report.SetReportTitle("People by department");
    report.SetDataSet(&query);
    report.DetailLabel->OnPrint.Handler = [&query](TObject*, std::string& value) {
      value = query.FieldByName("NAME")->AsString();
      std::this_thread::sleep_for(kRowPause);
    };
    // The window shows the run's own printer object, not the fixture's.
    report.SetPrinterObject(nullptr);
    report.OnRunEnded.Handler = [&report](TObject*) {
      TVXPrinter* p = report.PrinterObject();
      Say(Format("run ended %d pages, printer objects %d", p ? p->PageCount() : -1, report.OwnedPrinterCount()));
    };
    report.AfterPreview.Handler = [&report](TObject*) {
      // The sweep that frees the closed preview's object runs after this handler.
      QTimer::singleShot(200, [&report] {
        Say(Format("after preview, printer objects %d", report.OwnedPrinterCount()));
        TApplication::Instance().Terminate();
      });
    };

    TSteps steps;
    const std::pair<int, const char*> choices[] = {
        {1, "people.VXP"}, {2, "people.csv"}, {3, "people.htm"}, {4, "people.txt"}};
    for (auto [index, file] : choices) {
      steps.Add(Format("save-%d", index), [dialogs, index, file](TVXStandardPreview& w) {
        dialogs->Answer = work + "/" + file;
        dialogs->Index = index;
        w.SaveClick(w.SaveReport);
        Say("save dialog offered " + dialogs->Asked.back().Filter);
        Say(Format("saved %s %d bytes", file,
                   std::filesystem::exists(dialogs->Answer) ? int(std::filesystem::file_size(dialogs->Answer)) : -1));
      });
    }
    steps.Add("load", [dialogs](TVXStandardPreview& w) {
      w.LastPageClick(w.LastPage);
      dialogs->Answer = work + "/people.VXP";
      w.LoadClick(w.LoadReport);
      Say(Format("loaded page %d of %d, setup %d", w.VXPreview->PageNumber(), w.Printer()->PageCount(),
                 w.PrintSetup->Enabled() ? 1 : 0));
    });

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      GuardedCall(WatchWindow);
      if (std::filesystem::exists(work + "/steps.go")) GuardedCall([&] { steps.Poll(); });
    });
    watch.start(20);
    report.StartThreadedPreview(false);
    Say("preview started");
    // No main form: the loop runs until the closed preview's printer object has gone, not
    // only until its window has.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::exec();
    watch.stop();
    SetFileDialogRunner(nullptr);
  }
  app.Shutdown();
  StopLumbrelUnit();
  StopStandardPreview();
  StopReportPrinterUnit();
  FinalizeVXExpr();
  return 0;
}
