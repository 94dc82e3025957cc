// A window for a person to look at: the benchmark's sales report over 1,000 rows, read
// from its component text and generated on a worker thread into a printer object that a
// preview control on a form shows. What happens is written to standard output for the
// script that takes the screenshot.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "bench/SalesReport.h"
#include "output/VXPrntr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Format.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class TPreviewWindow : public TForm {
 public:
  explicit TPreviewWindow(TComponent* owner) : TForm(owner) {
    SetName("SalesPreviewWindow");
    SetText("Sales report preview");
    SetBounds(0, 0, 1008, 754);
    preview_ = new TVXPreview(this);
    preview_->SetParent(this);
    preview_->SetAlign(TAlign::alClient);
    preview_->OnPageAvailable.Handler = [this](TObject*, int n) {
      Say(Format("available %d", n));
      if (preview_->PageImage()->PageShown() && !shown_) {
        shown_ = true;
        Say(Format("shown %d zoom %d", preview_->PageNumber(), preview_->Zoom()));
      }
    };
    preview_->AttachPrinter(&printer_);
    holder_.Report->SetPrinterObject(&printer_);
  }
  ~TPreviewWindow() override {
    printer_.RequestCancel();
    if (worker_.joinable()) worker_.join();
    holder_.Report->SetPrinterObject(nullptr);
  }
  void Start() {
    worker_ = std::thread([this] {
      holder_.Report->Generate(false);
      PostToMessageThread([this] { Finished(); });
    });
  }

 private:
  void Finished() { Say(Format("finished %d pages", printer_.PageCount())); }

  sales_report::THolder holder_{sales_report::ReadText(), sales_report::Rows(1000)};
  TVXPrinter printer_;
  TVXPreview* preview_;
  std::thread worker_;
  bool shown_ = false;
};

}  // namespace

int main() {
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  InitializeVXExpr();
  StartReportPrinterUnit();
  StartLumbrelUnit();
  sales_report::RegisterClasses();
  auto* window = app.CreateForm<TPreviewWindow>();
  window->Show();
  window->Start();
  app.Run();
  app.Shutdown();
  StopLumbrelUnit();
  StopReportPrinterUnit();
  FinalizeVXExpr();
  return 0;
}
