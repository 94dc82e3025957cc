// A long memo in one stretching field rich text. A memo of about 200 pages of rich text
// runs (bold, italic, coloured, larger, another face; a tenth of the runs Chinese) is the
// one record of a data set; a paging report (one column, a fixed room per page) prints it
// through a TVXDBRichText with AutoStretch on its detail band, on a worker thread as a
// threaded preview does, into a printer object recording its pages. The floor draws the
// same laid-out runs (the texts, fonts, colours and places the generation recorded) with
// ExtTextOut onto the same number of pages, on a worker as well, as the layout draws them
// (its lines are not justified, so without a spacing array: the recording measures). Besides the
// ratio of the two, the generation's pages are timed one by one: the last 20 against the
// first 20 says whether a page costs what is on it, not what lies before it.
#include <benchmark/benchmark.h>

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "bench/BenchMemory.h"
#include "bench/EngineBenchMain.h"
#include "bench/BenchReport.h"
#include "bench/PagingReport.h"
#include "platform/data/DataSet.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/rtl/CodePage.h"

namespace {

constexpr int kRoom = 2700;       // native height of a page
constexpr int kParagraphs = 4300;  // about 200 pages at the printable's width
constexpr int kLinearityPages = 20;

using TClock = std::chrono::steady_clock;

// The memo: paragraphs of ten runs each in six formats, every tenth run Chinese (written
// as \uN, as a writer of rich text stores characters beyond its code page).
std::string Memo() {
  static const char* const words[] = {"report", "column", "ledger", "balance", "quarter", "account",
                                      "summary", "invoice", "payment", "region", "total", "margin"};
  static const char* const formats[] = {"", "\\b ", "\\i ", "\\cf1 ", "\\cf2\\f1 ", "\\fs28 "};
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg950\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New "
      "Roman;}{\\f2\\fnil\\fcharset136 \\'b7s\\'b2\\'d3\\'a9\\'fa\\'c5\\'e9;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n";
  unsigned next = 1;
  auto pick = [&](unsigned n) {
    next = next * 1103515245u + 12345u;
    return (next >> 16) % n;
  };
  for (int p = 0; p < kParagraphs; ++p) {
    rtf += "\\pard\\ql\\f0\\fs20 ";
    for (int run = 0; run < 10; ++run) {
      rtf += "{";
      if (run == 9) {
        rtf += "\\f2\\uc1 ";
        for (int c = 0; c < 8; ++c) rtf += "\\u" + std::to_string(0x4E00 + pick(4000)) + "?";
      } else {
        rtf += formats[pick(6)];
        for (unsigned w = 0, n = 2 + pick(3); w < n; ++w) rtf += std::string(words[pick(12)]) + " ";
      }
      rtf += "}";
    }
    rtf += "\\par\n";
  }
  return rtf + "}";
}

std::shared_ptr<const TDataSnapshot> MemoRow() {
  static const std::string memo = Memo();
  auto s = std::make_shared<TDataSnapshot>();
  s->AddColumn("BODY", TFieldType::ftMemo);
  s->SetText(s->AddRow(), 0, memo);
  return s;
}

// The report, timing each page from its start.
class TMemoReport : public bench_paging::TPagingReport {
 public:
  explicit TMemoReport(TDataSet& data) : TPagingReport(kRoom) {
    TVXBand* detail = AddBandOfType(TVXBandType::rbDetail);
    detail->Size().ChangeUnits(TVXUnit::Native);
    detail->Size().SetHeight(100);
    auto* rich = new TVXDBRichText(this);
    rich->SetParent(detail);
    rich->Size().ChangeUnits(TVXUnit::Native);
    rich->Size().SetLeft(50);
    rich->Size().SetWidth(1800);
    rich->Size().SetHeight(100);
    rich->SetDataSet(&data);
    rich->SetDataField("BODY");
    rich->SetAutoStretch(true);
    SetDataSet(&data);
  }
  std::vector<TClock::time_point> PageStarts;

 protected:
  void PageStarted() override { PageStarts.push_back(TClock::now()); }
};

// One text output as the generation recorded it.
struct TRun {
  int Font = 0;  // index into TLaidOut::Fonts
  TColor Color = clBlack;
  int X = 0, Y = 0;
  unsigned Options = 0;
  std::u16string Text;
};
struct TLaidOut {
  std::vector<TFont> Fonts;
  std::vector<std::vector<TRun>> Pages;
  std::size_t Runs = 0;
};

// A font from its dump: "height=-13 weight=700 italic charset=0 face=Arial".
TFont FontOfDump(const std::string& d) {
  TFont f;
  f.SetHeight(std::atoi(d.c_str() + d.find("height=") + 7));
  TFontStyles style;
  if (std::atoi(d.c_str() + d.find("weight=") + 7) >= 700) style.Include(TFontStyle::fsBold);
  if (d.find(" italic") != std::string::npos) style.Include(TFontStyle::fsItalic);
  f.SetStyle(style);
  f.SetCharset(static_cast<TFontCharset>(std::atoi(d.c_str() + d.find("charset=") + 8)));
  f.SetName(Utf8ToSystem(d.substr(d.find("face=") + 5)));
  return f;
}

// The runs of every page of one generation, read back from the pages' records.
const TLaidOut& LaidOut() {
  static const TLaidOut laidOut = [] {
    TLaidOut out;
    TSnapshotDataSet data(nullptr);
    data.SetSnapshot(MemoRow());
    data.Open();
    TMemoReport report(data);
    report.Walk();
    std::map<std::string, int> fontIndex;
    for (int n = 1; n <= report.Printer.PageCount(); ++n) {
      std::map<std::string, std::string> handles;
      int font = 0;
      TColor color = clBlack;
      std::vector<TRun>& page = out.Pages.emplace_back();
      for (const std::string& line : DumpMetafile(*report.Printer.FetchPage(n))) {
        const std::size_t space = line.find(' ');
        const std::string kind = line.substr(0, space);
        if (kind == "CREATEFONT") {
          const std::size_t rest = line.find(' ', space + 1);
          handles[line.substr(space + 1, rest - space - 1)] = line.substr(rest + 1);
        } else if (kind == "SELECTOBJECT" && handles.count(line.substr(space + 1))) {
          const std::string& d = handles[line.substr(space + 1)];
          auto [it, made] = fontIndex.emplace(d, static_cast<int>(out.Fonts.size()));
          if (made) out.Fonts.push_back(FontOfDump(d));
          font = it->second;
        } else if (kind == "SETTEXTCOLOR") {
          color = static_cast<TColor>(std::stoul(line.substr(space + 2), nullptr, 16));
        } else if (kind == "TEXT") {
          TRun r;
          r.Font = font;
          r.Color = color;
          std::sscanf(line.c_str(), "TEXT %d,%d options=%u", &r.X, &r.Y, &r.Options);
          const std::size_t open = line.find('"'), close = line.rfind('"');
          r.Text = QString::fromUtf8(line.substr(open + 1, close - open - 1)).toStdU16String();
          page.push_back(std::move(r));
          ++out.Runs;
        }
      }
    }
    report.SetDataSet(nullptr);
    return out;
  }();
  return laidOut;
}

void SetPages(benchmark::State& state, std::size_t pages) {
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}

// Seconds of the generation's pages 1-20, 21-40 and its last 20.
double gFirstPages = 0, gSecondPages = 0, gLastPages = 0;

void BM_RichTextMemo(benchmark::State& state) {
  TSnapshotDataSet data(nullptr);
  data.SetSnapshot(MemoRow());
  data.Open();
  std::size_t pages = 0;
  const long before = bench_memory::ResetPeak();
  for (auto _ : state) {
    TMemoReport report(data);
    TClock::time_point end;
    std::thread worker([&] {
      report.Walk();
      end = TClock::now();
    });
    worker.join();
    pages = report.PageStarts.size();
    if (pages > 3 * kLinearityPages) {
      const auto& t = report.PageStarts;
      gFirstPages = std::chrono::duration<double>(t[kLinearityPages] - t[0]).count();
      gSecondPages = std::chrono::duration<double>(t[2 * kLinearityPages] - t[kLinearityPages]).count();
      gLastPages = std::chrono::duration<double>(end - t[pages - kLinearityPages]).count();
    }
    report.SetDataSet(nullptr);
  }
  bench_memory::ReportPeak(state, before);
  SetPages(state, pages);
}

// The same runs on as many pages, drawn with ExtTextOut in the fonts and colours recorded.
void BM_RichTextFloor(benchmark::State& state) {
  const TLaidOut& laidOut = LaidOut();
  const long before = bench_memory::ResetPeak();
  for (auto _ : state) {
    TVXPrinter printer;
    std::thread worker([&] {
      printer.StartDocument();
      for (const std::vector<TRun>& page : laidOut.Pages) {
        printer.NextPage();
        TCanvas& c = *printer.PageCanvas();
        c.SetTextAlign(TA_BASELINE | TA_LEFT);
        c.SetBkMode(TRANSPARENT);
        for (const TRun& r : page) {
          c.SetFont(laidOut.Fonts[static_cast<std::size_t>(r.Font)]);
          c.Font().SetColor(r.Color);
          c.ExtTextOut(r.X, r.Y, r.Options, nullptr, r.Text);
        }
      }
      printer.FinishDocument();
    });
    worker.join();
    benchmark::DoNotOptimize(printer.PageCount());
  }
  bench_memory::ReportPeak(state, before);
  SetPages(state, laidOut.Pages.size());
  state.counters["runs"] = double(laidOut.Runs);
}

// Medians of three repetitions: the machine is shared, single runs wander.
BENCHMARK(BM_RichTextFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_RichTextMemo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

class TRatioReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRatios:\n");
    auto memo = Time("BM_RichTextMemo"), floor = Time("BM_RichTextFloor");
    if (memo && floor)
      std::printf("  %-58s %6.2fx (target 3x)\n", "memo of ~200 pages against its runs drawn", *memo / *floor);
    if (gFirstPages > 0 && gSecondPages > 0) {
      std::printf("  %-58s %6.2fx (target 1.5x)\n", "last 20 pages of the memo against its first 20",
                  gLastPages / gFirstPages);
      // The first pages also read the memo and meet most characters for the first time.
      std::printf("  %-58s %6.2fx\n", "last 20 pages of the memo against its pages 21-40", gLastPages / gSecondPages);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
#ifdef VX_FONTS_CONF
  if (!std::getenv("FONTCONFIG_FILE")) setenv("FONTCONFIG_FILE", VX_FONTS_CONF, 1);
#endif
  SetSystemCodePage("UTF-8");
  TRatioReporter reporter;
  return bench_engine::RunEngineBenchmarks(argc, argv, reporter);
}
