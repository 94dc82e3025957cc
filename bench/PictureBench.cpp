// A report of photographs: every detail band (3 cm high, nine to an A4 page) prints a field
// picture stretched into 4 by 3 cm, the photograph of a 12-megapixel camera (a JPEG of 4000
// by 3000 pixels) for every row, generated into a printer object recording its pages. Side by
// side in the same run, the baseline: the same report with the photograph stored at its
// natural size there, the 151 by 113 pixels the band draws at the screen's 96 dpi. Each
// prints the page size (KiB a page, the mean and the largest) and the peak memory over the
// resident size before the run; the ratios of the photograph's report to the baseline come
// last. The target: a page of photographs as large as a page of the same photographs stored
// at the size they are drawn (ratio 1), so pages stay a few hundred KiB whatever the camera.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchMemory.h"
#include "bench/EngineBenchMain.h"
#include "engine/Pictures.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"

namespace {

constexpr int kRows = 18;  // two pages
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
// The printable: 400 by 300 native units, at 96 dpi 151 by 113 pixels.
constexpr int kNaturalWidth = 151, kNaturalHeight = 113;

// A photograph's smooth tones (sky, a lawn, a sun), so its JPEG is of a camera's size for
// its pixels rather than of noise.
std::string PhotoJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  {
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(0.6, QColor(190, 220, 250));
    sky.setColorAt(0.61, QColor(60, 140, 50));
    sky.setColorAt(1, QColor(20, 70, 20));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 210, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(width * 0.75, height * 0.25), height * 0.12, height * 0.12);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes.toStdString();
}

struct TFigures {
  double PageKiB = 0, LargestPageKiB = 0, PeakOverStartMiB = 0;
};
std::map<int, TFigures>& Figures() {
  static std::map<int, TFigures> figures;
  return figures;
}

// kind 0: the 12-megapixel photograph; 1: the same at its natural size in the band.
void BM_PhotoReport(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  auto rows = std::make_shared<TDataSnapshot>();
  rows->AddColumn("PHOTO", TFieldType::ftBlob);
  const std::string photo =
      kind == 0 ? PhotoJpeg(kPhotoWidth, kPhotoHeight) : PhotoJpeg(kNaturalWidth, kNaturalHeight);
  for (int i = 0; i < kRows; ++i) rows->SetText(rows->AddRow(), 0, photo);
  state.counters["jpeg_KiB"] = photo.size() / 1024.0;

  TFigures f;
  for (auto _ : state) {
    state.PauseTiming();
    TLumbrel report(nullptr);
    report.SetUnits(TVXUnit::Native);
    report.Page().SetPaperSize(TVXPaperSize::A4);
    for (TVXPage::TIndex margin :
         {TVXPage::kLeftMargin, TVXPage::kRightMargin, TVXPage::kTopMargin, TVXPage::kBottomMargin})
      report.Page().SetValue(margin, 100);
    auto* data = new TSnapshotDataSet(&report);
    data->SetSnapshot(rows);
    data->Open();
    report.SetDataSet(data);
    auto* detail = new TVXBand(&report);
    detail->SetParent(&report);
    detail->SetBandType(TVXBandType::rbDetail);
    detail->Size().ChangeUnits(TVXUnit::Native);
    detail->Size().SetHeight(300);
    auto* picture = new TVXDBImage(&report);
    picture->SetParent(detail);
    picture->Size().ChangeUnits(TVXUnit::Native);
    picture->Size().SetWidth(400);
    picture->Size().SetHeight(300);
    picture->SetStretch(true);
    picture->SetDataSet(data);
    picture->SetDataField("PHOTO");
    TVXPrinter printer;
    report.SetPrinterObject(&printer);
    const long start = bench_memory::ResetPeak();
    state.ResumeTiming();

    report.Generate(false);

    state.PauseTiming();
    bench_memory::ReportPeak(state, start);
    f.PeakOverStartMiB = state.counters["peak_over_start_MiB"];
    double total = 0;
    for (int n = 1; n <= printer.PageCount(); ++n) {
      const double kib = printer.FetchPage(n)->Bytes().size() / 1024.0;
      total += kib;
      f.LargestPageKiB = std::max(f.LargestPageKiB, kib);
    }
    f.PageKiB = printer.PageCount() ? total / printer.PageCount() : 0;
    state.counters["pages"] = printer.PageCount();
    report.SetPrinterObject(nullptr);
    state.ResumeTiming();
  }
  state.counters["page_KiB"] = f.PageKiB;
  state.counters["largest_page_KiB"] = f.LargestPageKiB;
  Figures()[kind] = f;
}
BENCHMARK(BM_PhotoReport)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void PrintFigures() {
  auto photo = Figures().find(0), natural = Figures().find(1);
  if (photo == Figures().end() || natural == Figures().end()) return;
  const TFigures &p = photo->second, &n = natural->second;
  std::printf("\nA 12-megapixel photograph a detail band against the same at its natural size:\n");
  std::printf("  %-44s %9.1f KiB against %7.1f KiB  %6.2fx (target 1x)\n", "page size, mean a page", p.PageKiB,
              n.PageKiB, n.PageKiB > 0 ? p.PageKiB / n.PageKiB : 0);
  std::printf("  %-44s %9.1f KiB against %7.1f KiB  %6.2fx\n", "page size, largest page", p.LargestPageKiB,
              n.LargestPageKiB, n.LargestPageKiB > 0 ? p.LargestPageKiB / n.LargestPageKiB : 0);
  std::printf("  %-44s %9.1f MiB against %7.1f MiB\n", "peak memory over the start of the run", p.PeakOverStartMiB,
              n.PeakOverStartMiB);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::ConsoleReporter reporter;
  const int result = bench_engine::RunEngineBenchmarks(argc, argv, reporter);
  PrintFigures();
  return result;
}
