/*
 * Checks the behaviour printables share: alignment to the band, the bounds kept in pixels and
 * native units, the ties to a report, whether they print at all, and their frame. The early tests
 * work on controls without printing. The later ones run a report, or print one printable by hand,
 * and compare the recorded texts or metafile records with expected ones. Native units are tenths
 * of a millimetre, so pixels at 96 per inch convert by 254 / 96.
 */
#include <gtest/gtest.h>

#include <functional>

#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "platform/graphics/MetafilePlayer.h"
#include "tests/engine/DataReport.h"
#include "tests/engine/EngineTesting.h"

namespace {

using engine_test::ReadInto;
using engine_test::TPlainPrintable;
using engine_test::TScreenDpi;

TEST(Printable, AlignedToTheBandByItsAlignment) {
  struct Row {
    const char* name;
    TAlignment alignment;
    bool onReport;
    int left;
  };
  // On the 718-pixel band a width of 61 leaves 657 to the right and 328 (half of 657, cut) for the
  // centre. The printable starts at 40, so a left of 40 means that it was not moved.
  const Row rows[] = {
      {"RightInBand", TAlignment::taRightJustify, false, 657},
      {"CentreInBand", TAlignment::taCenter, false, 328},
      {"LeftInBand", TAlignment::taLeftJustify, false, 0},
      {"RightOnReportStays", TAlignment::taRightJustify, true, 40},
      {"LeftOnReport", TAlignment::taLeftJustify, true, 0},
  };
  for (const Row& r : rows) {
    TLumbrel report(nullptr);
    TVXBasePanel band(nullptr);
    band.SetBounds(0, 0, 718, 40);
    TPlainPrintable p(nullptr);
    p.SetParent(r.onReport ? static_cast<TWinControl*>(&report) : &band);
    p.SetBounds(40, 8, 61, 17);
    p.SetAlignment(r.alignment);
    p.SetAlignToBand(true);
    EXPECT_EQ(p.Left(), r.left) << r.name;
    EXPECT_EQ(p.Width(), 61) << r.name;
  }
}

TEST(Printable, PixelBoundsGoThroughTheSizeAndOnlyChangedOnesAreWritten) {
  TVXBasePanel band(nullptr);
  band.SetBounds(0, 0, 718, 40);
  TPlainPrintable p(nullptr);
  p.SetParent(&band);
  p.SetLeft(16);
  // 16 pixels * 254 / 96 = 42.333 native units; index 1 is the left edge and index 3, used below,
  // the width.
  EXPECT_NEAR(p.Size().Native(1), 42.333333333333333L, 1e-9L);
  EXPECT_EQ(p.Left(), 16);

  // Moving the printable by its alignment leaves its native width alone: exactly 500,
  // and a 61-pixel width on a band at zoom 50.
  p.Size().ChangeUnits(TVXUnit::Native);
  // 500 native units are 188.98 pixels. Writing the rounded 189 back would give 500.0625, so the
  // exact comparison below shows any needless write of the width.
  p.Size().SetWidth(500);
  p.SetAlignment(TAlignment::taRightJustify);
  p.SetAlignToBand(true);
  EXPECT_EQ(p.Size().Native(3), 500);
  p.SetAlignToBand(false);
  p.Size().ChangeUnits(TVXUnit::Pixels);
  p.SetWidth(61);
  const long double width61 = p.Size().Native(3);
  // At zoom 50 the 61 pixels become 30.5, which no whole pixel width can hold; a width written
  // back from pixels would differ from width61.
  band.ApplyZoom(50);
  p.SetAlignToBand(true);
  EXPECT_EQ(p.Size().Native(3), width61);
  EXPECT_EQ(p.Left(), 718 - p.Width());
}

TEST(Printable, PlacedOnAReportItTakesItsUnitsZoomAndReportAndKeepsItsPlace) {
  TLumbrel report(nullptr);
  report.SetZoom(200);
  report.SetUnits(TVXUnit::Inches);
  TPlainPrintable* p = new TPlainPrintable(nullptr);  // freed with the report, its parent
  p->SetBounds(16, 8, 61, 17);
  p->SetParent(&report);
  EXPECT_EQ(p->OwningReport(), &report);
  EXPECT_EQ(p->Size().CurrentUnits(), TVXUnit::Inches);
  EXPECT_EQ(p->ZoomPercent(), 200);
  EXPECT_EQ(p->Left(), 16);
  // At zoom 200 the 16 pixels stand for 8 unzoomed ones: 8 * 254 / 96 = 21.167.
  EXPECT_NEAR(p->Size().Native(1), 21.166666666666667L, 1e-9L);
  // Moving it marks the report as changed until the design view paints it.
  engine_test::TImageCanvas image(10, 10);
  // This first paint clears the mark left by the setup above, so the one seen after SetLeft comes
  // from the move alone.
  report.Paint(image.Canvas());
  EXPECT_FALSE(report.Modified());
  p->SetLeft(20);
  EXPECT_TRUE(report.Modified());
  report.Paint(image.Canvas());
  EXPECT_FALSE(report.Modified());
  p->SetParent(nullptr);
  EXPECT_EQ(p->OwningReport(), nullptr) << "leaving the report";
  EXPECT_EQ(p->Size().OwningReport(), nullptr);
  // Having left its parent, the printable is no longer freed with the report, so the test deletes
  // it.
  delete p;
}

TEST(Printable, WillPrintAndTheUnpublishedVisible) {
  TPlainPrintable p(nullptr);
  EXPECT_TRUE(p.WillPrint());
  p.SetEnabled(false);
  EXPECT_FALSE(p.WillPrint());
  p.SetVisible(false);
  // Disabling alone stops the printing; hiding the disabled printable as well lets it print again.
  EXPECT_TRUE(p.WillPrint()) << "disabled and invisible";

  TLumbrel report(nullptr);
  try {
    ReadInto(report, "object Lumbrel1: TLumbrel\n  object P1: TTestPrintable\n    Visible = False\n  end\nend\n");
    ADD_FAILURE() << "Visible was read";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("Visible does not exist"), std::string::npos) << e.Message();
  }
}

// The frame rectangles of one recorded page.
std::vector<std::string> PatBlts(TVXPrinter& printer) {
  std::vector<std::string> out;
  auto page = printer.FetchPage(1);
  if (!page) return out;
  // Searching backwards from position 0 can match only at the start of the line, so this is a
  // prefix test.
  for (const std::string& line : DumpMetafile(*page))
    if (line.rfind("PATBLT", 0) == 0) out.push_back(line);
  return out;
}

// A run that fails while every kind of text is going on over a page (its page header
// raises on page 2) leaves nothing behind: the next run prints what a fresh report prints.
TEST(Printable, ARunThatFailedMidTextLeavesTheNextRunFresh) {
  using engine_test::TDataReport;
  std::string words;
  for (int i = 1; i <= 150; ++i) words += (i > 1 ? " w" : "w") + std::to_string(i);
  // Each places one stretching text of the words on the detail band, one word a line.
  using TPlace = std::function<void(TDataReport&, TVXBand*)>;
  // The width is that of "w888" in the text's own font, converted from pixels to native units, so
  // the font must be set before this is called.
  auto narrow = [](TDataReport& r, TVXCustomLabel* text) {
    text->SetAutoSize(false);
    text->SetAutoStretch(true);
    text->Size().SetWidth(r.MeasureTextWidth(text->Font(), "w888") * 254 / 96);
  };
  // The data set is made with the report as its owner, so each report gets one of its own. It
  // holds a single row, which leaves it to the stretching text to fill the pages.
  auto dataSet = [&](TDataReport& r, TFieldType type) {
    auto rows = std::make_shared<TDataSnapshot>();
    rows->AddColumn("BODY", type);
    rows->SetText(rows->AddRow(), 0, words);
    auto* data = new TSnapshotDataSet(&r);
    data->SetSnapshot(rows);
    data->Open();
    r.SetDataSet(data);
    return data;
  };
  const struct {
    const char* name;
    TPlace place;
  } rows[] = {
      {"Label", [&](TDataReport& r, TVXBand* b) { narrow(r, r.Label(b, words)); }},
      {"Memo",
       [&](TDataReport& r, TVXBand* b) {
         auto* memo = r.On<TVXMemo>(b);
         TStringList lines;
         lines.SetText(words);
         memo->SetLines(lines);
         narrow(r, memo);
       }},
      {"StringField", [&](TDataReport& r, TVXBand* b) { narrow(r, r.Field(b, dataSet(r, TFieldType::ftString), "BODY")); }},
      {"MemoField", [&](TDataReport& r, TVXBand* b) { narrow(r, r.Field(b, dataSet(r, TFieldType::ftMemo), "BODY")); }},
      // A string value holds 255 bytes: larger letters fill the pages.
      {"Expression",
       [&](TDataReport& r, TVXBand* b) {
         TVXExpr* e = r.Expr(b, "'" + words + "'");
         // Set before narrow, which measures with this font.
         e->Font().SetSize(20);
         narrow(r, e);
       }},
      {"RichText",
       [&](TDataReport& r, TVXBand* b) {
         auto* rich = r.On<TVXRichText>(b);
         rich->Size().SetWidth(100);
         rich->SetAutoStretch(true);
         rich->Lines().SetText(words);
       }},
  };
  for (const auto& row : rows) {
    // The header handlers hold this flag by reference and read it as they run, so it can be
    // switched after make, and it is declared before the reports that use it.
    bool raise = false;
    auto make = [&](TDataReport& r) {
      TVXBand* header = r.Band(TVXBandType::rbPageHeader, "Header");
      header->BeforePrint.Handler = [&](TVXCustomBand*, bool&) {
        if (raise && r.Run().PageCounter == 2) throw Exception("no page 2");
      };
      row.place(r, r.Band(TVXBandType::rbDetail, "Detail"));
    };
    TDataReport fresh;
    make(fresh);
    fresh.Make();
    const std::vector<std::string> expected = fresh.AllTexts();
    // With a single page the header would never raise and the failing run below would prove
    // nothing.
    ASSERT_GE(fresh.Printer().PageCount(), 2) << row.name;
    ASSERT_FALSE(expected.empty()) << row.name;
    EXPECT_EQ(expected.front().substr(0, 3), "w1 ") << row.name;

    TDataReport r;
    make(r);
    raise = true;
    EXPECT_THROW(r.Make(), Exception) << row.name;
    raise = false;
    // The same report object runs again. Had a text kept its place from the failed run, it would
    // start at a later word than w1 and the lists would differ.
    r.Make();
    EXPECT_EQ(r.AllTexts(), expected) << row.name;
  }
}

TEST(Printable, TheBasePrintsItsFrameRoundTheDeviceRectangleOnFinalPassesOnly) {
  TScreenDpi dpi(600);
  struct Row {
    const char* name;
    bool drawOutput, sides;
    // In drawing order: top, bottom, left, right. The side strips run the full height, so they
    // overlap the other two at the corners.
    std::vector<std::string> fills;
  };
  const Row rows[] = {
      {"Final",
       true,
       true,
       // The device rectangle 709, 2480, 1417, 2669 and strips 8 units thick (left, top, right, bottom).
       {"PATBLT 709,2480,1417,2488 rop=F00021", "PATBLT 709,2661,1417,2669 rop=F00021",
        "PATBLT 709,2480,717,2669 rop=F00021", "PATBLT 1409,2480,1417,2669 rop=F00021"}},
      {"Export", false, true, {}},
      {"NoSides", true, false, {}},
  };
  for (const Row& r : rows) {
    TLumbrel report(nullptr);
    TVXPrinter printer;
    report.SetPrinterObject(&printer);
    report.Run().DrawOutput = r.drawOutput;
    TPlainPrintable* p = new TPlainPrintable(&report);
    p->SetParent(&report);
    p->Size().ChangeUnits(TVXUnit::Native);
    p->Size().SetLeft(100);
    p->Size().SetTop(50);
    p->Size().SetWidth(300);
    p->Size().SetHeight(80);
    for (int side = 0; side < 4; ++side) p->Frame().SetSide(side, r.sides);
    // A page must be open before the printable prints, and the document is finished before PatBlts
    // fetches that page.
    printer.StartDocument();
    printer.NextPage();
    p->BeginOutput();
    EXPECT_EQ(p->OutputPrinter(), &printer);
    // The position is added to the printable's own left and top in native units, then scaled by
    // 600 / 254: (200 + 100) gives 709 and (1000 + 50) gives 2480. The far edges, 600 and 1130,
    // give 1417 and 2669.
    p->PrintAt(200, 1000);
    p->EndOutput();
    printer.FinishDocument();
    EXPECT_EQ(PatBlts(printer), r.fills) << r.name;
  }
}

}  // namespace
