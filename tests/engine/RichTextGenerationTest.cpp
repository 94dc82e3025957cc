// The rich-text printables through a real generation: A4 pages with margins of 100, the
// sample on a stretching detail band near the end of page 1 going on at the printable's
// top on page 2, a line taller than the page, a rich text on the page footer, and a memo
// of many pages generated on a worker thread as a threaded preview does.
#include <gtest/gtest.h>

#include <thread>

#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "tests/TestSupport.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/LayoutReport.h"
#include "tests/engine/StyledText.h"

namespace {

using namespace engine_test;
using Texts = std::vector<std::string>;

// A report on A4 with margins of 100 over one record, generated into its own printer.
class TRichReport : public TLumbrel {
 public:
  TRichReport() : TLumbrel(nullptr) {
    SetUnits(TVXUnit::Native);
    Page().SetPaperSize(TVXPaperSize::A4);
    for (TVXPage::TIndex margin :
         {TVXPage::kLeftMargin, TVXPage::kRightMargin, TVXPage::kTopMargin, TVXPage::kBottomMargin})
      Page().SetValue(margin, 100);
    auto rows = std::make_shared<TDataSnapshot>();
    rows->AddColumn("BODY", TFieldType::ftMemo);
    Row = rows->AddRow();
    Snapshot = rows;
    Data = new TSnapshotDataSet(this);
    SetDataSet(Data);
    SetPrinterObject(&Printer);
  }
  ~TRichReport() override { SetPrinterObject(nullptr); }

  TVXBand* Band(TVXBandType type, long double height) { return layout_fixture::AddNativeBand(*this, type, height); }
  template <class T = TVXRichText>
  T* RichOn(TVXCustomBand* band, long double top, long double height) {
    auto* rich = new T(this);
    rich->SetParent(band);
    rich->Size().ChangeUnits(TVXUnit::Native);
    rich->Size().SetLeft(100);
    rich->Size().SetTop(top);
    rich->Size().SetWidth(1500);
    rich->Size().SetHeight(height);
    rich->SetAutoStretch(true);
    return rich;
  }
  void Open(const std::string& memo) {
    Snapshot->SetText(Row, 0, memo);
    Data->SetSnapshot(Snapshot);
    Data->Open();
  }
  std::vector<Texts> PageTexts() {
    std::vector<Texts> out;
    for (int n = 1; n <= Printer.PageCount(); ++n) out.push_back(TextsOf(PlayedPage(Printer, n, 96).Texts));
    return out;
  }

  TVXPrinter Printer;
  TSnapshotDataSet* Data = nullptr;
  std::shared_ptr<TDataSnapshot> Snapshot;
  std::size_t Row = 0;
};

// The title leaves 170 of page 1: the detail band (100) grows by 50 there, which holds the
// sample's first two paragraphs; the rest goes on at the printable's top on page 2.
TEST(RichTextGeneration, TheSampleGoesOnAtThePrintablesTopOnPage2) {
  TCodePageScope utf8("UTF-8");
  TRichReport r;
  r.Band(TVXBandType::rbTitle, 2600);
  TVXBand* detail = r.Band(TVXBandType::rbDetail, 100);
  auto* rich = r.RichOn(detail, 20, 50);
  rich->Lines().SetText(ReadFileBytes(FixturePath("rtf/sample.rtf")));
  r.Open("");
  r.Generate(false);
  ASSERT_EQ(r.Printer.PageCount(), 2);
  EXPECT_EQ(r.PageTexts(), (std::vector<Texts>{{"Left ", "bold", " and ", "italic", ".", "Centre red", " blue"},
                                               {"Right", "\xe4\xb8\xad\xe6\x96\x87 \xe4\xb8\xad\xe6\x96\x87"}}));
  const TPlayedPage two = PlayedPage(r.Printer, 2, 96);
  EXPECT_GT(two.Texts[0].Y, r.Printer.DeviceY(120));
  EXPECT_LT(two.Texts[0].Y, r.Printer.DeviceY(120) + 40);
  EXPECT_EQ(two.Texts[1].X, r.Printer.DeviceX(200)) << "the left margin and the printable's left";
  EXPECT_TRUE(r.Run().Idle);
}

// A rich text beside a label that stretches the band to the end of page 1 first: on every
// page the rich text prints just what it prints there alone.
TEST(RichTextGeneration, BesideAStretchingLabelItPrintsAsAlone) {
  std::string words, lines;
  for (int i = 1; i <= 600; ++i) words += "r" + std::to_string(i) + " ";
  for (int i = 1; i <= 90; ++i) lines += (i > 1 ? "\r" : "") + ("a" + std::to_string(i));
  auto richPages = [&](bool withLabel) {
    TRichReport r;
    TVXBand* detail = r.Band(TVXBandType::rbDetail, 100);
    auto* label = new TVXLabel(&r);
    label->SetParent(detail);
    label->SetAutoSize(false);
    label->Size().ChangeUnits(TVXUnit::Native);
    label->Size().SetLeft(450);
    label->Size().SetWidth(200);
    label->Size().SetHeight(40);
    label->SetAutoStretch(true);
    label->SetCaption(lines);
    label->SetEnabled(withLabel);
    TVXRichText* rich = r.RichOn(detail, 0, 50);
    rich->Size().SetWidth(300);
    rich->Lines().SetText(words);
    r.Open("");
    r.Generate(false);
    std::vector<Texts> pages;
    for (const Texts& page : r.PageTexts()) {
      pages.emplace_back();
      for (const std::string& t : page)
        if (!t.empty() && t[0] == 'r') pages.back().push_back(t);
    }
    return pages;
  };
  const std::vector<Texts> alone = richPages(false);
  ASSERT_GE(alone.size(), 2u);
  EXPECT_EQ(richPages(true), alone);
}

TEST(RichTextGeneration, NoEndlessPages) {
  struct Row {
    const char* name;
    TVXBandType band;
    const char* text;
    int pages;
  };
  const Row rows[] = {
      {"ALineTallerThanThePage", TVXBandType::rbDetail, "{\\rtf1\\fs2000 X\\par\\fs24 after}", 2},
      {"OnThePageFooter", TVXBandType::rbPageFooter, "{\\rtf1\\fs24 a\\par b\\par c\\par d\\par e\\par f}", 1},
  };
  for (const Row& row : rows) {
    TRichReport r;
    r.SetOptions({TLumbrelOption::FirstPageHeader, TLumbrelOption::LastPageFooter});
    TVXBand* band = r.Band(row.band, 100);
    if (row.band != TVXBandType::rbDetail) r.Band(TVXBandType::rbDetail, 100);
    auto* rich = r.RichOn(band, 0, 100);
    rich->Lines().SetText(row.text);
    r.Open("");
    r.Generate(false);
    EXPECT_EQ(r.Printer.PageCount(), row.pages) << row.name;
    EXPECT_TRUE(rich->OutputComplete()) << row.name;
  }
}

// A memo of many pages in a field rich text, generated on a worker: each page goes on
// where the last stopped, every word exactly once.
TEST(RichTextGeneration, AMemoOfManyPagesOnAWorker) {
  std::string memo, expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string word = "word" + std::to_string(i);
    memo += word + (i % 40 == 39 ? "\r\n" : " ");
    expected += (i ? " " : "") + word;
  }
  TRichReport r;
  TVXBand* detail = r.Band(TVXBandType::rbDetail, 100);
  auto* rich = r.RichOn<TVXDBRichText>(detail, 0, 100);
  rich->SetDataSet(r.Data);
  rich->SetDataField("BODY");
  r.Open(memo);
  std::thread worker([&] { r.Generate(false); });
  worker.join();
  EXPECT_GT(r.Printer.PageCount(), 2);
  std::string joined;
  for (const Texts& page : r.PageTexts())
    for (const std::string& t : page) joined += (joined.empty() ? "" : " ") + t;
  EXPECT_EQ(joined, expected);
  EXPECT_EQ(rich->SourceField(), nullptr);
}

}  // namespace
