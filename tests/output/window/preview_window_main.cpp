// A small window for a person to look at: a preview control on a form, attached to a printer
// object that a worker thread fills with three pages, slowly enough that the first page is
// on screen while the others are still being drawn. When the run has finished, the window
// shows page 3, then the whole of it. What happens is written to standard output, one line each, for the script
// that drives the window and takes its screenshots.
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "output/VXPrntr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Format.h"
#include "tests/output/window/WindowTestSupport.h"

namespace {

constexpr int kPages = 3;
constexpr int kLines = 24;
// The time a page takes: long enough for a screenshot of page 1 before page 2 is stored.
constexpr auto kLinePause = std::chrono::milliseconds(100);

std::string Padded(int v, int digits) {
  std::string s = std::to_string(v);
  return std::string(s.size() < std::size_t(digits) ? std::size_t(digits) - s.size() : 0, '0') + s;
}

// One page in native units (tenths of a millimetre): a title, a coloured band with the page
// number, a table of lines, a footer.
void DrawPage(TVXPrinter& p, int page) {
  TCanvas& c = *p.PageCanvas();
  const TColor colours[] = {RGBColor(40, 90, 200), RGBColor(30, 150, 60), RGBColor(200, 60, 40)};
  c.Brush().SetColor(colours[(page - 1) % 3]);
  c.FillRect(Rect(p.DeviceX(150), p.DeviceY(150), p.DeviceX(1950), p.DeviceY(400)));
  c.Brush().SetStyle(TBrushStyle::bsClear);
  Text(c, p.DeviceX(1050), p.DeviceY(190), "Arial", -30, clWhite, TA_CENTER | TA_TOP,
       Format("Sales by region - page %d of %d", page, kPages), true);
  c.Pen().SetColor(clBlack);
  c.Pen().SetWidth(0);
  for (int i = 0; i < kLines && !p.CancelRequested(); ++i) {
    const int y = p.DeviceY(500 + 80 * i);
    Text(c, p.DeviceX(200), y, "Arial", -13, clBlack, TA_LEFT | TA_TOP,
         Format("%s  Customer %d, district %d", Padded(page * 100 + i, 4), (page * 31 + i * 7) % 97, i % 9));
    Text(c, p.DeviceX(1900), y, "Courier New", -13, clNavy, TA_RIGHT | TA_TOP,
         Format("%d.%s", 1000 + (page * 977 + i * 173) % 9000, Padded((i * 37) % 100, 2)));
    c.MoveTo(p.DeviceX(200), p.DeviceY(565 + 80 * i));
    c.LineTo(p.DeviceX(1900), p.DeviceY(565 + 80 * i));
    p.AnnounceProgress(((page - 1) * kLines + i + 1) * 100 / (kPages * kLines));
    std::this_thread::sleep_for(kLinePause);
  }
  Text(c, p.DeviceX(1050), p.DeviceY(2800), "Times New Roman", -16, clMaroon, TA_CENTER | TA_TOP,
       Format("- %d -", page));
}

class TPreviewWindow : public TForm {
 public:
  explicit TPreviewWindow(TComponent* owner) : TForm(owner) {
    SetName("PreviewWindow");
    SetText("Preview window test");
    SetBounds(0, 0, 1008, 754);  // a 1000 by 720 client area
    status_ = new TPanel(this);
    status_->SetParent(this);
    status_->SetAlign(TAlign::alTop);
    status_->SetHeight(28);
    status_->SetAlignment(TAlignment::taLeftJustify);
    status_->SetText("Waiting for the first page");
    preview_ = new TVXPreview(this);
    preview_->SetParent(this);
    preview_->SetAlign(TAlign::alClient);
    preview_->OnPageAvailable.Handler = [this](TObject*, int n) {
      Say(Format("available %d", n));
      if (preview_->PageImage()->PageShown() && !firstShown_) {
        firstShown_ = true;
        Say(Format("shown %d zoom %d", preview_->PageNumber(), preview_->Zoom()));
      }
      ShowStatus();
    };
    preview_->OnProgressUpdate.Handler = [this](TObject*, int percent) {
      progress_ = percent;
      ShowStatus();
    };
    preview_->AttachPrinter(&printer_);
  }

  ~TPreviewWindow() override {
    printer_.RequestCancel();
    if (worker_.joinable()) worker_.join();
  }

  void Start() {
    worker_ = std::thread([this] {
      printer_.StartDocument();
      for (int page = 1; page <= kPages && !printer_.CancelRequested(); ++page) {
        printer_.NextPage();
        DrawPage(printer_, page);
      }
      printer_.FinishDocument();
      PostToMessageThread([this] { Finished(); });
    });
  }

 private:
  void ShowStatus() {
    status_->SetText(Format("  Page %d of %d  -  %d of %d pages stored  -  %d%%", preview_->PageNumber(),
                            printer_.PageCount(), printer_.AvailablePages(), kPages, progress_));
  }
  void Finished() {
    Say("finished");
    // A moment for the script's screenshot of page 1 with every page stored, then page 3.
    QTimer::singleShot(2000, [this] {
      GuardedCall([this] {
        preview_->SetPageNumber(kPages);
        ShowStatus();
        Say(Format("shown %d zoom %d", preview_->PageNumber(), preview_->Zoom()));
      });
      QTimer::singleShot(1500, [this] {
        GuardedCall([this] {
          preview_->FitWholePage();
          Say(Format("whole page zoom %d", preview_->Zoom()));
        });
      });
    });
  }

  TVXPrinter printer_;
  TPanel* status_;
  TVXPreview* preview_;
  std::thread worker_;
  bool firstShown_ = false;
  int progress_ = 0;
};

}  // namespace

int main() {
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  StartReportPrinterUnit();
  auto* window = app.CreateForm<TPreviewWindow>();
  window->Show();
  window->Start();
  app.Run();
  app.Shutdown();
  StopReportPrinterUnit();
  return 0;
}
