// Recording a table page (60 lines of 6 text fields, a few lines and rectangles) into an
// enhanced metafile and playing it onto 96- and 600-dpi images, side by side with Qt's
// own recorded drawing (QPicture) recording and replaying the same page, and with
// QPainter drawing the page straight onto the same images. Items are pages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPicture>

#include "bench/tools/SamplePage.h"
#include "platform/graphics/FontCache.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/graphics/Screen.h"

namespace {

// The same page in plain QPainter calls, in 96-dpi units; the texts are anchored as the
// canvas anchors them (top left, or top right for the number columns, which Qt aligns
// itself, so that QPicture records them without measuring).
void DrawTablePageQt(QPainter& p, int dpi) {
  double s = dpi / 96.0;
  auto X = [s](double v) { return v * s; };
  TLogFont lf;
  lf.FaceName = u"Arial";
  lf.Height = -static_cast<int>(11 * s + 0.5);
  QFont font = LogFontToQFont(lf);
  QFontMetricsF m(font);
  p.setFont(font);
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(X(40), X(40), X(714) - 1, X(1043) - 1));
  p.fillRect(QRectF(X(41), X(41), X(712), X(19)), QColor(230, 230, 230));
  static const int kX[6] = {50, 110, 330, 470, 610, 744};
  for (int row = 0; row < 60; ++row) {
    int y = 70 + row * 16;
    for (int f = 0; f < 6; ++f) {
      std::string text = f == 0 ? std::to_string(1000 + row)
                         : f == 1 ? "Customer name " + std::to_string(row * 7)
                         : f == 2 ? "Region " + std::to_string(row % 9)
                                  : std::to_string(row * 1234 + f * 17) + ".00";
      QString q = QString::fromStdString(text);
      if (f >= 3)
        p.drawText(QRectF(X(kX[f]) - X(300), X(y), X(300), m.height()), Qt::AlignRight | Qt::AlignTop, q);
      else
        p.drawText(QPointF(X(kX[f]), X(y) + m.ascent()), q);
    }
    if (row % 10 == 9) p.drawLine(QPointF(X(41), X(y + 15)), QPointF(X(752), X(y + 15)));
  }
}

TMetafile RecordPage() {
  TMetafile mf;
  mf.SetWidth(sample::kWidth);
  mf.SetHeight(sample::kHeight);
  TMetafileCanvas c(mf, 96);
  sample::DrawTablePage(c);
  c.Close();
  return mf;
}

QPicture RecordPicture() {
  QPicture pic;
  QPainter p(&pic);
  DrawTablePageQt(p, 96);
  p.end();
  return pic;
}

// A white page image at a resolution, cleared outside the timing before every page.
struct PageImage {
  explicit PageImage(int dpi)
      : image(sample::kWidth * dpi / 96, sample::kHeight * dpi / 96, QImage::Format_RGB32) {}
  void Clear(benchmark::State& state) {
    state.PauseTiming();
    image.fill(Qt::white);
    state.ResumeTiming();
  }
  QImage image;
};

void BM_RecordMetafile(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    TMetafile mf = RecordPage();
    bytes = mf.Bytes().size();
    benchmark::DoNotOptimize(mf.Bytes().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_page"] = static_cast<double>(bytes);
}

void BM_RecordQPicture(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    QPicture pic = RecordPicture();
    bytes = pic.size();
    benchmark::DoNotOptimize(pic.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_page"] = static_cast<double>(bytes);
}

void BM_DrawDirect(benchmark::State& state) {
  int dpi = static_cast<int>(state.range(0));
  PageImage page(dpi);
  for (auto _ : state) {
    page.Clear(state);
    QPainter p(&page.image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    DrawTablePageQt(p, dpi);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlayMetafile(benchmark::State& state) {
  int dpi = static_cast<int>(state.range(0));
  TMetafile mf = RecordPage();
  PageImage page(dpi);
  for (auto _ : state) {
    page.Clear(state);
    QPainter p(&page.image);
    TPainterDevice device(p, dpi, dpi, {page.image.width(), page.image.height()});
    PlayMetafile(mf, device, Rect(0, 0, page.image.width(), page.image.height()));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlayQPicture(benchmark::State& state) {
  int dpi = static_cast<int>(state.range(0));
  QPicture pic = RecordPicture();
  PageImage page(dpi);
  for (auto _ : state) {
    page.Clear(state);
    QPainter p(&page.image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(dpi / 96.0, dpi / 96.0);
    pic.play(&p);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RecordMetafile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordQPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawDirect)->Arg(96)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayMetafile)->Arg(96)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayQPicture)->Arg(96)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetScreenPixelsPerInch(96);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
