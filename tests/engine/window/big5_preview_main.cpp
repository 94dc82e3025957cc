// A window for a person to look at: a report of Big5 texts (the system code page set to
// Big5, as under a zh_TW.BIG5 locale), generated on a worker thread into a printer object
// that a preview control on a form shows. The title is centred on a coloured label, every
// detail band holds a long text without blanks that wraps by whole characters and stretches
// its band, the page footer is right-aligned. What happens is written to standard output
// for the script that takes the screenshots.
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "output/VXPrntr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Big5(const char* utf8) { return ConvertCharset(utf8, "BIG5", "UTF-8"); }

// 第一季銷售報表, 新細明體, and a phrase a detail repeats: 本季各區營業額均較上季成長，其中台北區表現最佳。
const char* const kTitle = "\xE7\xAC\xAC\xE4\xB8\x80\xE5\xAD\xA3\xE9\x8A\xB7\xE5\x94\xAE\xE5\xA0\xB1\xE8\xA1\xA8";
const char* const kFace = "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94";
const char* const kPhrase =
    "\xE6\x9C\xAC\xE5\xAD\xA3\xE5\x90\x84\xE5\x8D\x80\xE7\x87\x9F\xE6\xA5\xAD\xE9\xA1\x8D\xE5\x9D\x87\xE8\xBC\x83"
    "\xE4\xB8\x8A\xE5\xAD\xA3\xE6\x88\x90\xE9\x95\xB7\xEF\xBC\x8C\xE5\x85\xB6\xE4\xB8\xAD\xE5\x8F\xB0\xE5\x8C\x97"
    "\xE5\x8D\x80\xE8\xA1\xA8\xE7\x8F\xBE\xE6\x9C\x80\xE4\xBD\xB3\xE3\x80\x82";
// 第 %d 頁
const char* const kPageOf = "\xE7\xAC\xAC %d \xE9\xA0\x81";

class TBig5Report : public TLumbrel {
 public:
  TBig5Report() : TLumbrel(nullptr) {
    SetUnits(TVXUnit::Native);
    Page().SetPaperSize(TVXPaperSize::A4);
    Font().SetName(Big5(kFace));
    Font().SetSize(12);
    for (int side = 0; side < 4; ++side) Frame().SetSide(side, true);
    TVXLabel* title = Label(Band(TVXBandType::rbTitle, 200), 20, 1860, 120);
    title->SetCaption(Big5(kTitle));
    title->Font().SetSize(24);
    title->SetAlignment(TAlignment::taCenter);
    title->SetColor(RGBColor(255, 236, 160));
    TVXLabel* detail = Label(Band(TVXBandType::rbDetail, 120), 20, 1860, 100);
    detail->SetAutoStretch(true);
    detail->Frame().SetSide(1, true);
    detail->OnPrint.Handler = [this](TObject*, std::string& value) {
      value = std::to_string(record_) + ". ";
      for (int i = 0; i <= record_ % 4; ++i) value += Big5(kPhrase);
    };
    TVXLabel* footer = Label(Band(TVXBandType::rbPageFooter, 80), 1360, 500, 60);
    footer->SetAlignment(TAlignment::taRightJustify);
    footer->OnPrint.Handler = [this](TObject*, std::string& value) {
      value = Format(Big5(kPageOf), Run().PageCounter);
    };
    OnNeedData.Handler = [this](TObject*, bool& more) { more = ++record_ <= 30; };
  }

 private:
  TVXBand* Band(TVXBandType type, long double height) {
    TVXBand* band = AddBandOfType(type);
    band->Size().ChangeUnits(TVXUnit::Native);
    band->Size().SetHeight(height);
    return band;
  }
  TVXLabel* Label(TVXCustomBand* band, long double left, long double width, long double height) {
    auto* label = new TVXLabel(this);
    label->SetParent(band);
    label->SetAutoSize(false);
    label->Size().ChangeUnits(TVXUnit::Native);
    label->Size().SetLeft(left);
    label->Size().SetTop(10);
    label->Size().SetWidth(width);
    label->Size().SetHeight(height);
    label->SetCaption("-");  // OnPrint is asked only for a text
    return label;
  }
  int record_ = 0;
};

class TPreviewWindow : public TForm {
 public:
  explicit TPreviewWindow(TComponent* owner) : TForm(owner) {
    SetName("Big5PreviewWindow");
    SetText("Big5 report preview");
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
    report_.SetPrinterObject(&printer_);
  }
  ~TPreviewWindow() override {
    printer_.RequestCancel();
    if (worker_.joinable()) worker_.join();
    report_.SetPrinterObject(nullptr);
  }
  void Start() {
    worker_ = std::thread([this] {
      report_.Generate(false);
      PostToMessageThread([this] { Finished(); });
    });
  }

 private:
  void Finished() {
    Say(Format("finished %d pages", printer_.PageCount()));
    QTimer::singleShot(1500, [this] {
      GuardedCall([this] {
        preview_->FitWholePage();
        Say(Format("whole page zoom %d", preview_->Zoom()));
      });
    });
  }

  TBig5Report report_;
  TVXPrinter printer_;
  TVXPreview* preview_;
  std::thread worker_;
  bool shown_ = false;
};

}  // namespace

int main() {
  SetSystemCodePage("BIG5");
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  InitializeVXExpr();
  StartReportPrinterUnit();
  StartLumbrelUnit();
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
