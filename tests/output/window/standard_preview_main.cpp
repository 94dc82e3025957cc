// The ready-made preview window for a person to look at: a printer object without a preview
// handler opens it (modal, as a report's threaded preview does) while a worker thread fills
// the object with twelve pages, slowly enough that the first pages are on screen while the
// later ones are still being drawn. The window's status bar and its closing are written to
// standard output, one line each, for the script that types the keys and takes the
// screenshots.
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "output/VXPrev.h"
#include "output/VXPrntr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Format.h"
#include "tests/output/window/WindowTestSupport.h"

namespace {

constexpr int kPages = 12;
constexpr int kLines = 30;
// The time a page takes: long enough for a screenshot while the run is still going.
constexpr auto kLinePause = std::chrono::milliseconds(10);

// One A4 page in native units: a coloured title band with the page number, a table of
// lines, a footer.
void DrawPage(TVXPrinter& p, int page) {
  TCanvas& c = *p.PageCanvas();
  const TColor colours[] = {RGBColor(40, 90, 200), RGBColor(30, 150, 60), RGBColor(200, 60, 40)};
  c.Brush().SetColor(colours[(page - 1) % 3]);
  c.FillRect(Rect(p.DeviceX(150), p.DeviceY(150), p.DeviceX(1950), p.DeviceY(400)));
  c.Brush().SetStyle(TBrushStyle::bsClear);
  Text(c, p.DeviceX(1050), p.DeviceY(190), "Arial", -30, clWhite, TA_CENTER | TA_TOP,
       Format("Orders by customer - page %d", page), true);
  c.Pen().SetColor(clBlack);
  for (int i = 0; i < kLines && !p.CancelRequested(); ++i) {
    const int y = p.DeviceY(500 + 75 * i);
    Text(c, p.DeviceX(200), y, "Arial", -13, clBlack, TA_LEFT | TA_TOP, Format("Order %d", page * 1000 + i));
    Text(c, p.DeviceX(1900), y, "Arial", -13, clNavy, TA_RIGHT | TA_TOP, Format("%d.%.2d", 100 + (page * 37 + i * 11) % 900, i));
    c.MoveTo(p.DeviceX(200), p.DeviceY(560 + 75 * i));
    c.LineTo(p.DeviceX(1900), p.DeviceY(560 + 75 * i));
    p.AnnounceProgress(((page - 1) * kLines + i + 1) * 100 / (kPages * kLines));
    std::this_thread::sleep_for(kLinePause);
  }
  Text(c, p.DeviceX(1050), p.DeviceY(2800), "Times New Roman", -16, clMaroon, TA_CENTER | TA_TOP, Format("- %d -", page));
}

// Reports what the window shows whenever it changes.
void WatchWindow() {
  static std::string last;
  for (TCustomForm* f : TScreen::Instance().Forms())
    if (auto* w = dynamic_cast<TVXStandardPreview*>(f)) {
      std::string now = Format("status '%s' '%s' page %d print %d save %d", w->StatusBar->Panels()[0].Text(),
                               w->StatusBar->Panels()[1].Text(), w->VXPreview->PageNumber(),
                               w->Print->Enabled() ? 1 : 0, w->SaveReport->Enabled() ? 1 : 0);
      if (now != last) Say(now);
      last = now;
      static std::string lastSize;
      std::string size = Format("size %d x %d maximized %d", w->ClientWidth(), w->ClientHeight(),
                                w->Showing() && (w->Peer()->windowState() & Qt::WindowMaximized) ? 1 : 0);
      if (size != lastSize) Say(size);
      lastSize = size;
    }
}

}  // namespace

int main() {
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  StartReportPrinterUnit();
  StartStandardPreview();
  {
    TVXPrinter printer;
    printer.SetTitle("Orders by customer");
    std::thread worker([&printer] {
      printer.StartDocument();
      for (int page = 1; page <= kPages && !printer.CancelRequested(); ++page) {
        printer.NextPage();
        DrawPage(printer, page);
      }
      printer.FinishDocument();
      PostToMessageThread([] { Say("finished"); });
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [] { GuardedCall(WatchWindow); });
    watch.start(20);
    // The window is there before the first page: a preview shows a run as it goes.
    printer.ShowPreviewModal();
    Say("closed");
    printer.RequestCancel();
    worker.join();
  }
  app.Shutdown();
  StopStandardPreview();
  StopReportPrinterUnit();
  return 0;
}
