// A report's generation with text printables. An A4 report over 10,000 and 100,000 snapshot
// rows of 50 departments (sorted): a page header with the page number, a column header, a
// group header per department, a detail band with four labels filled by OnPrint, a summary
// and a page footer, generated into a printer object recording its pages, raw and
// compressed. The floor draws the same texts at the same places on the same pages from a
// plain loop: the texts the generation handed an export filter in an untimed run; it is
// timed beside every generation, and times are the process's CPU time. Then the
// line layout of a text without blanks, Big5 and UTF-8, at 20,000 and 40,000 bytes.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "bench/BenchMemory.h"
#include "bench/BenchReport.h"
#include "bench/BenchTiming.h"
#include "bench/EngineBenchMain.h"
#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "output/ExportFilter.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/printing/PrinterDriver.h"
#include "platform/rtl/CodePage.h"

namespace {

constexpr int kDepartments = 50;

std::shared_ptr<const TDataSnapshot> Staff(int rows) {
  auto s = std::make_shared<TDataSnapshot>();
  s->AddColumn("DEPT", TFieldType::ftString);
  s->AddColumn("NAME", TFieldType::ftString);
  s->AddColumn("N", TFieldType::ftInteger);
  s->AddColumn("AMOUNT", TFieldType::ftString);
  s->Reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const std::size_t r = s->AddRow();
    s->SetText(r, 0, "Department " + std::to_string(static_cast<long long>(i) * kDepartments / rows));
    s->SetText(r, 1, "Employee name " + std::to_string(i));
    s->SetInteger(r, 2, i);
    s->SetText(r, 3, std::to_string(i / 4) + "." + std::to_string(10 + i % 4 * 25));
  }
  return s;
}

// The report of the benchmark; labels filled by OnPrint read the data set's fields.
class TStaffReport : public TLumbrel {
 public:
  explicit TStaffReport(TSnapshotDataSet& data) : TLumbrel(nullptr), data_(data) {
    SetUnits(TVXUnit::Native);
    Page().SetPaperSize(TVXPaperSize::A4);
    TVXBand* header = Band(TVXBandType::rbPageHeader, 80);
    Label(header, 0, 1900, TAlignment::taCenter, [this](std::string& v) {
      v = "Staff by department - page " + std::to_string(Run().PageCounter);
    });
    TVXBand* columns = Band(TVXBandType::rbColumnHeader, 60);
    const char* titles[] = {"Department", "Name", "Number", "Amount"};
    for (int i = 0; i < 4; ++i) Label(columns, 20 + 470 * i, 430, TAlignment::taLeftJustify)->SetCaption(titles[i]);
    auto* group = new TVXGroup(this);
    group->SetParent(this);
    group->SetExpression("DEPT");
    group->Size().ChangeUnits(TVXUnit::Native);
    group->Size().SetHeight(60);
    Label(group, 20, 900, TAlignment::taLeftJustify, [this](std::string& v) { v = Field(0); });
    TVXBand* detail = Band(TVXBandType::rbDetail, 45);
    for (int i = 0; i < 4; ++i)
      DetailFonts[i] = &Label(detail, 20 + 470 * i, 430, i < 2 ? TAlignment::taLeftJustify : TAlignment::taRightJustify,
                              [this, i](std::string& v) { v = Field(i); })
                            ->Font();
    Label(Band(TVXBandType::rbSummary, 60), 20, 900, TAlignment::taLeftJustify)->SetCaption("End of the staff list");
    Label(Band(TVXBandType::rbPageFooter, 60), 1450, 430, TAlignment::taRightJustify,
          [this](std::string& v) { v = "Page " + std::to_string(Run().PageCounter); });
    SetDataSet(&data_);
  }
  // The fonts of the detail labels: what tells their texts apart in a filter.
  std::array<const TFont*, 4> DetailFonts{};

 private:
  std::string Field(int index) const { return data_.Fields(index)->AsString(); }
  TVXBand* Band(TVXBandType type, long double height) {
    TVXBand* band = AddBandOfType(type);
    band->Size().ChangeUnits(TVXUnit::Native);
    band->Size().SetHeight(height);
    return band;
  }
  TVXLabel* Label(TVXCustomBand* band, long double left, long double width, TAlignment alignment,
                  std::function<void(std::string&)> fill = nullptr) {
    auto* label = new TVXLabel(this);
    label->SetParent(band);
    label->SetAutoSize(false);
    label->SetAlignment(alignment);
    label->Size().ChangeUnits(TVXUnit::Native);
    label->Size().SetLeft(left);
    label->Size().SetTop(5);
    label->Size().SetWidth(width);
    label->Size().SetHeight(40);
    label->SetCaption("x");
    if (fill) label->OnPrint.Handler = [fill](TObject*, std::string& v) { fill(v); };
    return label;
  }
  TSnapshotDataSet& data_;
};

// The texts a run hands its filter, with their page, place, alignment and font; a detail
// label's text also says which field it shows.
struct TPlacedText {
  int Page;
  long double X, Y;
  unsigned Align;
  std::string Text;
  const TFont* Font;
  int Field;  // -1: not a detail label's
};

class TCollectingFilter : public TVXExportFilter {
 public:
  explicit TCollectingFilter(const std::array<const TFont*, 4>& detailFonts)
      : TVXExportFilter("collected"), detailFonts_(detailFonts) {}
  void NewPage() override { ++page_; }
  void TextOut(long double x, long double y, const TFont& font, TColor, TAlignment alignment,
               const std::string& text) override {
    const unsigned align = alignment == TAlignment::taRightJustify ? TA_RIGHT
                           : alignment == TAlignment::taCenter     ? TA_CENTER
                                                                   : TA_LEFT;
    const auto field = std::find(detailFonts_.begin(), detailFonts_.end(), &font);
    Texts.push_back({page_, x, y, align, text, &font,
                     field == detailFonts_.end() ? -1 : static_cast<int>(field - detailFonts_.begin())});
  }
  std::vector<TPlacedText> Texts;

 private:
  std::array<const TFont*, 4> detailFonts_;
  int page_ = 0;
};

void Counters(benchmark::State& state, long rows, int pages) {
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pages"] = pages;
}

using bench_timing::CpuSeconds;
using bench_timing::Median;

// The ratios against the floor, measured within each benchmark: the machine is shared, and
// a floor timed beside every generation wanders with it.
std::map<std::string, double>& FloorRatios() {
  static std::map<std::string, double> ratios;
  return ratios;
}

// The same texts at the same places on the same pages, drawn from a plain loop onto
// recorded pages: the floor. It walks the data set as it goes and takes the detail texts
// from the fields, as a generation's labels do.
void DrawFloor(const std::vector<TPlacedText>& texts, TDataSet& data, bool compressed) {
  TVXPrinter printer;
  printer.ChoosePaperSize(TVXPaperSize::A4);
  printer.UseCompression(compressed);
  std::thread worker([&] {
    printer.StartDocument();
    data.First();
    int page = 0;
    std::string text;
    for (const TPlacedText& t : texts) {
      while (page < t.Page) {
        printer.NextPage();
        ++page;
      }
      text = t.Field < 0 ? t.Text : data.Fields(t.Field)->AsString();
      if (t.Field == 3) data.Next();
      TCanvas& c = *printer.PageCanvas();
      c.SetFont(*t.Font);
      c.SetBkMode(TRANSPARENT);
      c.SetTextAlign(t.Align | TA_TOP);
      if (!text.empty()) c.ExtTextOut(printer.DeviceX(t.X), printer.DeviceY(t.Y), 0, nullptr, text);
    }
    printer.FinishDocument();
  });
  worker.join();
}

// Arg 0: rows; arg 1: 1 with compressed pages. On a worker thread, as a threaded preview
// runs; each iteration also times the floor.
void BM_Generate(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool compressed = state.range(1) != 0;
  TSnapshotDataSet data(nullptr);
  data.SetSnapshot(Staff(rows));
  data.Open();
  TStaffReport report(data);
  if (compressed)
    report.SetOptions({TLumbrelOption::FirstPageHeader, TLumbrelOption::LastPageFooter, TLumbrelOption::Compression});
  // The floor's texts: what a drawing run hands its filter (the labels' fonts stay with
  // the report).
  TCollectingFilter texts(report.DetailFonts);
  {
    TVXPrinter printer;
    report.SetPrinterObject(&printer);
    report.Run().ExportActive = true;
    report.Run().ActiveFilter = &texts;
    report.Generate(false);
    report.Run().ExportActive = false;
    report.Run().ActiveFilter = nullptr;
    report.SetPrinterObject(nullptr);
  }
  int pages = 0;
  std::vector<double> ratios, floors;
  const long before = bench_memory::ResetPeak();
  for (auto _ : state) {
    const double floor = CpuSeconds([&] { DrawFloor(texts.Texts, data, compressed); });
    TVXPrinter printer;
    report.SetPrinterObject(&printer);
    const double generation = CpuSeconds([&] {
      std::thread worker([&] { report.Generate(false); });
      worker.join();
    });
    pages = printer.PageCount();
    report.SetPrinterObject(nullptr);
    state.SetIterationTime(generation);
    ratios.push_back(generation / floor);
    floors.push_back(floor);
  }
  bench_memory::ReportPeak(state, before);
  Counters(state, rows, pages);
  state.counters["floor_ms"] = Median(floors) * 1000;
  state.counters["x_floor"] = Median(ratios);
  FloorRatios()[std::to_string(rows) + (compressed ? "/1" : "/0")] = Median(ratios);
  report.SetDataSet(nullptr);
}

BENCHMARK(BM_Generate)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(3);

// A text without blanks, laid out into lines of a 300-pixel label. Arg 0: bytes; arg 1: 1
// for Big5, 0 for UTF-8.
void BM_WrapWithoutBlanks(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  const char* codePage = state.range(1) ? "BIG5" : "UTF-8";
  SetSystemCodePage(codePage);
  const std::string phrase =
      ConvertCharset("\xE5\xA0\xB1\xE8\xA1\xA8\xE9\xA0\x90\xE8\xA6\xBD\xE5\x88\x97\xE5\x8D\xB0", codePage, "UTF-8");
  std::string text;
  while (text.size() + phrase.size() <= bytes) text += phrase;
  TLumbrel report(nullptr);
  TVXBand* band = report.AddBandOfType(TVXBandType::rbDetail);
  auto* label = new TVXLabel(&report);
  label->SetParent(band);
  label->SetAutoSize(false);
  label->SetWidth(300);
  for (auto _ : state) {
    label->SetCaption(text);
    benchmark::DoNotOptimize(label->WrappedLines().Count());
  }
  state.counters["lines"] = label->WrappedLines().Count();
  SetSystemCodePage("UTF-8");
}
BENCHMARK(BM_WrapWithoutBlanks)
    ->ArgsProduct({{20000, 40000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3)
    ->Repetitions(5);

class TRatioReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* what, const char* a, const char* b, double target) { PrintRatio(what, a, b, target); };
    std::printf("\nRatios (generations: CPU time of the process):\n");
    for (const auto& [name, r] : FloorRatios())
      std::printf("  %-58s %6.2fx (target 2x)\n", ("rows/compressed " + name + " against its floor").c_str(), r);
    ratio("100,000 rows against 10,000", "BM_Generate/100000/0", "BM_Generate/10000/0", 11);
    ratio("100,000 rows against 10,000, compressed", "BM_Generate/100000/1", "BM_Generate/10000/1", 11);
    ratio("wrapping 40,000 Big5 bytes against 20,000", "BM_WrapWithoutBlanks/40000/1", "BM_WrapWithoutBlanks/20000/1",
          2.2);
    ratio("wrapping 40,000 UTF-8 bytes against 20,000", "BM_WrapWithoutBlanks/40000/0",
          "BM_WrapWithoutBlanks/20000/0", 2.2);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TRatioReporter reporter;
  return bench_engine::RunEngineBenchmarks(argc, argv, reporter);
}
