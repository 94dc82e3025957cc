/*
 * Runs reports with an export filter attached and checks what reaches the filter: the order of its
 * calls, the texts with their anchors, and a CSV file as another reader sees it. Most tests go
 * through Export, which attaches a filter, generates once and leaves the filter's records and the
 * report's log to be compared. The same report can also be run as a drawing run with the filter
 * still attached, which shows that both kinds lay out alike. Two further tests cover a cancelled
 * run and the memory that pictures take on the page an export run does not keep.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Pictures.h"
#include "output/VXExport.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafilePlayer.h"
#include "tests/TestSupport.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/LayoutReport.h"
#include "tests/engine/RecordingFilter.h"

namespace {

using engine_test::TAttachedFilter;
using engine_test::TExportedText;
using engine_test::TRecordingFilter;
using layout_fixture::TLayoutReport;

// The attachment lasts as long as this call. With exportRun false the report draws its pages and
// the filter still gets its calls, which is what makes the two kinds of run comparable.
void Export(TLayoutReport& r, TVXExportFilter& filter, bool exportRun = true) {
  TAttachedFilter attach(r, filter, exportRun);
  r.Generate(false);
}

TEST(Export, TheProtocolOfAnExportRun) {
  TLayoutReport r(false);
  TRecordingFilter filter;
  Export(r, filter);
  // The size given to Start is A4 in tenths of a millimetre. An EndPage comes before the first
  // NewPage, and a page's texts show as one TextOut however many there are.
  EXPECT_EQ(filter.Calls, (std::vector<std::string>{"Start 2100 2970", "EndPage", "NewPage", "TextOut", "EndPage",
                                                    "NewPage", "TextOut", "EndPage", "Finish"}));
  EXPECT_FALSE(filter.Started);
  EXPECT_EQ(filter.TextsOfPage(1).front(), "PageHeader");
  EXPECT_EQ(filter.TextsOfPage(2).back(), "FooterChild");
  // The run's printer object got one page and nothing drawn on it.
  EXPECT_EQ(r.Printer.PageCount(), 1);
  std::unique_ptr<TMetafile> page = r.Printer.FetchPage(1);
  ASSERT_TRUE(page);
  // rfind with position 0 matches at the start of the string alone, so these two lines say that no
  // record begins with TEXT or PATBLT.
  for (const std::string& record : DumpMetafile(*page)) {
    EXPECT_NE(record.rfind("TEXT", 0), 0u) << record;
    EXPECT_NE(record.rfind("PATBLT", 0), 0u) << record;
  }
}

// An export run lays the report out, stretches and breaks exactly as a drawing run does.
TEST(Export, AnExportRunLaysOutAsTheDrawingRun) {
  TLayoutReport drawn, exported;
  for (TLayoutReport* r : {&drawn, &exported}) {
    r->DetailLabel->SetAutoStretch(true);
    // The carriage returns break the value into four lines, so the detail band has to stretch and
    // the page breaks move with it.
    r->DetailLabel->OnPrint.Handler = [](TObject*, std::string& value) { value = "one\rtwo\rthree\rfour"; };
  }
  TRecordingFilter drawnFilter, exportedFilter;
  Export(drawn, drawnFilter, false);
  Export(exported, exportedFilter, true);
  EXPECT_EQ(drawn.Log, exported.Log);
  EXPECT_EQ(drawnFilter.Texts, exportedFilter.Texts);
  EXPECT_EQ(drawnFilter.Calls, exportedFilter.Calls);
  const auto details = drawn.Printed("Detail");
  EXPECT_GT(details[1].Y - details[0].Y, 200) << "the detail band stretched";
  // The drawing run keeps both of its pages in the printer object, while the export run has its
  // single page there although the filter was given two.
  EXPECT_EQ(drawn.Printer.PageCount(), 2);
  EXPECT_EQ(exported.Printer.PageCount(), 1);
}

// X is the anchor of the alignment, Y the top of the line, both unrounded.
TEST(Export, TextsAreAnchoredByTheirAlignment) {
  struct Row {
    const char* name;
    TAlignment alignment;
    bool autoSize;
    long double x;
  };
  // The left margin of 100 and the label's 20 put the left edge at 120. With a width of 400 the
  // right edge is at 520 and the centre at 120 + 200 = 320.
  const Row rows[] = {
      {"Left", TAlignment::taLeftJustify, false, 120},
      {"Right", TAlignment::taRightJustify, false, 520},
      {"Centre", TAlignment::taCenter, false, 320},
      {"AutoSizeRightKeepsTheRightEdge", TAlignment::taRightJustify, true, 520},
  };
  for (const Row& row : rows) {
    TLayoutReport r(false, 1);
    TVXLabel* label = r.LabelOn(r.Title, "first\rsecond", 20, 10);
    label->SetAutoSize(row.autoSize);
    label->SetAlignment(row.alignment);
    label->Size().SetWidth(400);
    label->Size().SetHeight(90);
    TRecordingFilter filter;
    Export(r, filter);
    std::vector<TExportedText> mine;
    // The report prints other labels too, so the two lines are picked out by their text.
    for (const TExportedText& t : filter.Texts)
      if (t.Text == "first" || t.Text == "second") mine.push_back(t);
    ASSERT_EQ(mine.size(), 2u) << row.name;
    if (row.autoSize) {
      // AutoSize sizes in pixels: the right edge stays where it stood, on the pixel grid.
      EXPECT_EQ(mine[0].X, 100 + label->Size().Native(1) + label->Size().Native(3)) << row.name;
      // Sizing in pixels may move the edge by half a pixel, 254 / 96 / 2 = 1.32 native units, and
      // 1.4 leaves room for that.
      EXPECT_NEAR(static_cast<double>(mine[0].X), static_cast<double>(row.x), 1.4) << row.name;
    } else {
      EXPECT_EQ(mine[0].X, row.x) << row.name;
    }
    EXPECT_EQ(mine[0].Alignment, row.alignment) << row.name;
    EXPECT_EQ(mine[0].Y, 210) << row.name << ": the title at 200, the label 10 below";
    EXPECT_NE(mine[1].Y, std::floor(mine[1].Y)) << row.name << ": a line's height is not whole";
  }
}

// A cancelled export abandons the last page but still finishes the filter.
TEST(Export, ACancelledExportStillFinishesTheFilter) {
  TLayoutReport r(false, 40);
  // The request comes as page 2 starts, while records are still waiting, so the run ends inside an
  // open page.
  r.OnStartPage.Handler = [&](TCustomLumbrel* report) {
    if (report->Run().PageCounter == 2) report->Run().CancelRequested = true;
  };
  TRecordingFilter filter;
  Export(r, filter);
  // The size is asserted first because the second last call is read by index below.
  ASSERT_GE(filter.Calls.size(), 3u);
  EXPECT_EQ(filter.Calls.back(), "Finish");
  EXPECT_NE(filter.Calls[filter.Calls.size() - 2], "EndPage") << "the last page is not finished";
  EXPECT_TRUE(r.Run().Idle);
  EXPECT_LT(r.Printed("Detail").size(), 40u);
}

// An export run draws the pictures of every row on the one throw-away page of its own
// printer object: the page keeps none of them, so the run's memory does not grow with its
// rows, and the export ends as it began, with the filter finished.
TEST(Export, ThePicturesOfEveryRowCostTheThrowAwayPageNothing) {
  TLayoutReport r(false, 200);
  r.SetShowProgress(false);
  const TBitmap picture(QImage(64, 64, QImage::Format_RGB32));
  auto* image = new TVXImage(&r);
  image->SetParent(r.Detail);
  image->Size().ChangeUnits(TVXUnit::Native);
  image->Size().SetWidth(254);
  image->Size().SetHeight(150);
  image->SetStretch(true);
  image->Picture().SetGraphic(&picture);
  std::size_t largest = 0;
  // The recorder is measured at the end of every page and the largest size is kept. If the device
  // were no recorder, the size would stay 0 and the check for more than 0 below would fail.
  r.OnEndPage.Handler = [&](TCustomLumbrel* report) {
    TVXPrinter* printer = report->PrinterObject();
    ASSERT_NE(printer, &r.Printer) << "the run's own object";
    if (auto* recorder = dynamic_cast<TEmfRecorder*>(printer->PageCanvas()->Device()))
      largest = std::max(largest, recorder->RecordedBytes());
  };
  TRecordingFilter filter;
  r.ExportWith(filter);
  EXPECT_EQ(filter.Calls.back(), "Finish");
  EXPECT_EQ(r.Printed("Detail").size(), 200u);
  EXPECT_GT(largest, 0u);
  // One picture takes 64 * 64 * 3 = 12288 bytes, so the 200 rows would come to about 2.4 MB if the
  // page kept them.
  EXPECT_LT(largest, 64u * 1024) << "no more than a picture or two; 200 of them take 2.4 MB";
}

// Returns one string for each CSV row, its fields joined by "|". The line breaks in the command
// are real ones, because Python takes no for statement after an import on the same line. The
// file's name stands between single quotes, so it must not contain one. If the command cannot be
// started the result is empty.
std::vector<std::string> ReadCsvWithPython(const std::string& file) {
  const std::string command =
      "python3 -c \"import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')): "
      "print('|'.join(row))\" '" +
      file + "'";
  std::vector<std::string> rows;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    rows.push_back(s);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return rows;
}

TEST(Export, TheCsvFileReadsBackWithPythonsCsvModule) {
  TTempDir dir;
  const std::string file = dir.File("staff.csv");
  TLayoutReport r(false);
  // The first seven characters of the name are cut off, which leaves the record's number. The
  // quotes and the comma in the value make the filter quote the field and double the quotes inside
  // it.
  r.DetailLabel->OnPrint.Handler = [&r](TObject*, std::string& value) {
    value = "Person \"" + r.Data->FindField("NAME")->AsString().substr(7) + "\", here";
  };
  {
    // The filter lives in a block of its own, so it is destroyed before Python opens the file.
    TVXCommaSeparatedFilter csv(file);
    Export(r, csv);
  }
  std::vector<std::string> expected{"PageHeader", "Title", "ColumnHeader"};
  for (int i = 1; i <= 11; ++i) expected.push_back("Person \"" + std::to_string(i) + "\", here");
  expected.insert(expected.end(), {"Page 1", "FooterChild", "PageHeader", "ColumnHeader", "Person \"12\", here",
                                   "Summary", "Page 2", "FooterChild"});
  EXPECT_EQ(ReadCsvWithPython(file), expected);
}

}  // namespace
