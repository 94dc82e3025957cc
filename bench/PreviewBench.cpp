// Showing a page in the preview control: from a page number being set to the page painted
// on the control (fetching the page from the printer object's store, then the synchronous
// paint of the control's window), at zoom 100 and at the page-width zoom of a 1920-pixel
// wide window, for a page of 60 text lines and for a page filled by a picture. Side by side
// in the same run: the same page played straight from its metafile onto an image, once the
// size of the part the control shows (placed as the control places it) and once the size
// of the whole zoomed page. A frame is 16 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "output/VXPrntr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/graphics/Screen.h"
#include "platform/printing/PrinterDriver.h"
#include "platform/rtl/Format.h"

namespace {

constexpr int kPages = 6;
constexpr int kLines = 60;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

enum TKind { kText = 0, kPicture = 1 };
enum TZoom { kZoom100 = 0, kPageWidth = 1 };
const char* KindName(int k) { return k == kText ? "text" : "picture"; }
const char* ZoomName(int z) { return z == kZoom100 ? "zoom 100" : "page width"; }


std::string Padded(int v, int digits) {
  std::string s = std::to_string(v);
  return std::string(s.size() < std::size_t(digits) ? std::size_t(digits) - s.size() : 0, '0') + s;
}

// 60 lines of three columns in native units, as a text report draws them.
void DrawTextPage(TVXPrinter& p, int page) {
  TCanvas& c = *p.PageCanvas();
  c.Font().SetName("Arial");
  c.Font().SetHeight(-13);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  for (int i = 0; i < kLines; ++i) {
    const int top = p.DeviceY(200 + 45 * i);
    c.SetTextAlign(TA_LEFT | TA_TOP);
    c.TextOut(p.DeviceX(200), top, Format("%s  Customer name %d, street %d", Padded((i + page) * 37 % 100000, 5), i * 13, i % 40));
    c.SetTextAlign(TA_CENTER | TA_TOP);
    c.TextOut(p.DeviceX(1100), top, "C-" + Padded(i * 7 % 1000, 3));
    c.SetTextAlign(TA_RIGHT | TA_TOP);
    c.TextOut(p.DeviceX(1900), top, Format("%d.%s", 1000 + i * 173 % 9000, Padded(i % 100, 2)));
  }
}

// A picture of the page's own pixel size over the whole page.
void DrawPicturePage(TVXPrinter& p, int page) {
  const int w = p.DeviceWidth(p.OrientedPaperWidth()), h = p.DeviceHeight(p.OrientedPaperLength());
  TBitmap picture(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture.Image().setPixel(x, y, qRgb((x + page * 40) % 256, (y / 2) % 256, ((x ^ y) + page) % 256));
  p.PageCanvas()->StretchDraw(Rect(p.DeviceX(0), p.DeviceY(0), p.DeviceX(p.OrientedPaperWidth()),
                                   p.DeviceY(p.OrientedPaperLength())),
                              picture);
}

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// A document of one kind and a 1920-pixel-wide window showing it.
struct TScene {
  TPaintCounter Counter;
  std::unique_ptr<TVXPrinter> Printer;
  std::unique_ptr<TForm> Form;  // goes first, leaving the printer object
  TVXPreview* Preview = nullptr;
  int Next = 1;
};

std::map<int, std::unique_ptr<TScene>>& Scenes() {
  static std::map<int, std::unique_ptr<TScene>> scenes;
  return scenes;
}

TScene& SceneFor(int kind) {
  auto& scene = Scenes()[kind];
  if (scene) return *scene;
  scene = std::make_unique<TScene>();
  scene->Printer = std::make_unique<TVXPrinter>();
  TVXPrinter& p = *scene->Printer;
  p.StartDocument();
  for (int page = 1; page <= kPages; ++page) {
    p.NextPage();
    kind == kText ? DrawTextPage(p, page) : DrawPicturePage(p, page);
  }
  p.FinishDocument();
  scene->Form = std::make_unique<TForm>(nullptr);
  scene->Form->SetClientWidth(kWindowWidth);
  scene->Form->SetClientHeight(kWindowHeight);
  scene->Preview = new TVXPreview(scene->Form.get());
  scene->Preview->SetParent(scene->Form.get());
  scene->Preview->SetAlign(TAlign::alClient);
  scene->Preview->AttachPrinter(&p);
  scene->Form->Show();
  // Exposed, and every pending paint done, before anything is measured.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  scene->Preview->PageImage()->Peer()->installEventFilter(&scene->Counter);
  return *scene;
}

void SetZoom(TVXPreview& preview, int zoom) {
  if (zoom == kZoom100)
    preview.SetZoom(100);
  else
    preview.FitPageWidth();
  QCoreApplication::processEvents();
}

void BM_ShowPage(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), zoom = static_cast<int>(state.range(1));
  TScene& scene = SceneFor(kind);
  TVXPreview& preview = *scene.Preview;
  SetZoom(preview, zoom);
  state.SetLabel(std::string(KindName(kind)) + ", " + ZoomName(zoom) + " (" + std::to_string(preview.Zoom()) + "%)");
  const int paintsBefore = scene.Counter.Paints;
  for (auto _ : state) {
    scene.Next = scene.Next % kPages + 1;
    preview.SetPageNumber(scene.Next);
  }
  if (preview.PageNumber() != scene.Next || !preview.PageImage()->PageShown())
    state.SkipWithError("the page was not shown");
  const int paints = scene.Counter.Paints - paintsBefore;
  if (paints < state.iterations()) state.SkipWithError("not every page was painted");
  state.counters["paints/page"] = double(paints) / double(state.iterations());
  state.counters["image_px"] = double(preview.PageImage()->Width()) * preview.PageImage()->Height();
}

// The same pages played onto an image: visible = 1, the part of the page that the control
// shows, placed as it places it; visible = 0, the whole zoomed page.
void BM_PlayOntoImage(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), zoom = static_cast<int>(state.range(1));
  const bool visible = state.range(2) != 0;
  TScene& scene = SceneFor(kind);
  TVXPreview& preview = *scene.Preview;
  SetZoom(preview, zoom);
  const TVXPreviewImage& image = *preview.PageImage();
  std::vector<std::unique_ptr<TMetafile>> pages;
  for (int n = 1; n <= kPages; ++n) pages.push_back(scene.Printer->FetchPage(n));
  const int w = visible ? preview.ClientWidth() : image.Width();
  const int h = visible ? preview.ClientHeight() : image.Height();
  const TRect dest = visible ? Rect(image.Left(), image.Top(), image.Left() + image.Width(), image.Top() + image.Height())
                             : Rect(0, 0, image.Width(), image.Height());
  TImageDevice device(w, h, 96);
  state.SetLabel(std::string(KindName(kind)) + ", " + ZoomName(zoom) + (visible ? ", visible part" : ", whole page"));
  int n = 0;
  for (auto _ : state) {
    n = (n + 1) % kPages;
    PlayMetafile(*pages[std::size_t(n)], device, dest);
  }
  state.counters["image_px"] = double(w) * h;
}

BENCHMARK(BM_ShowPage)->ArgsProduct({{kText, kPicture}, {kZoom100, kPageWidth}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayOntoImage)
    ->ArgsProduct({{kText, kPicture}, {kZoom100, kPageWidth}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Console output as usual, then each page shown against playing it onto an image.
class TRatioReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nShowing a page (ms; a frame is 16 ms), against playing it onto an image:\n");
    for (int kind : {kText, kPicture})
      for (int zoom : {kZoom100, kPageWidth}) {
        const std::string args = std::to_string(kind) + "/" + std::to_string(zoom);
        auto shown = Time("BM_ShowPage/" + args);
        if (!shown) continue;
        auto part = Time("BM_PlayOntoImage/" + args + "/1");
        auto whole = Time("BM_PlayOntoImage/" + args + "/0");
        std::printf("  %-8s %-11s %7.2f ms %s", KindName(kind), ZoomName(zoom), *shown,
                    *shown < 16 ? "(within a frame)" : "(over a frame)");
        if (part) std::printf("  %.2fx the visible part played", *shown / *part);
        if (whole) std::printf("  %.2fx the whole page played", *shown / *whole);
        std::printf("\n");
      }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication::Instance().Initialize();  // the Qt application, with the project's fonts
  SetScreenPixelsPerInch(96);
  // No printer installed: the benchmark does not depend on the machine's print queues.
  SetPrinterDriver(std::make_unique<TNoPrinterDriver>());
  InitializeFormsModule();
  StartReportPrinterUnit();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Scenes().clear();
  benchmark::Shutdown();
  return 0;
}
