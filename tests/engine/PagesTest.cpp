/*
 * Generates the layout fixture without groups and checks its recorded pages three ways: as dumped
 * metafile records, as page one played onto an image, and as a saved report loaded into a second
 * printer. SetUp adjusts the labels before it generates, then keeps page one and its records for
 * the tests. Expected positions are written in native tenths of a millimetre, as sums of margins,
 * band heights and label offsets, and turned into pixels for comparison.
 */
#include <gtest/gtest.h>

#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "tests/TestSupport.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/LayoutReport.h"

namespace {

using layout_fixture::TLayoutReport;

// Converts native units to pixels at 96 dpi, with halves going to the even number: 120 native is
// 45.35, so 45.
int Px(long double native) { return static_cast<int>(RoundHalfEven(native * 96 / 254)); }

// The fixture with a framed page, a centred title on yellow and a right-aligned page
// footer, recorded at 96 dpi.
struct Pages : ::testing::Test {
  void SetUp() override {
    for (int side = 0; side < 4; ++side) r.Frame().SetSide(side, true);
    TVXLabel* title = r.Label(r.Title);
    title->SetAutoSize(false);
    title->SetAlignment(TAlignment::taCenter);
    // Between the margins a band is 1900 wide; starting at 20, a width of 1860 leaves 20 free on
    // the right too.
    title->Size().SetWidth(1860);
    title->SetColor(clYellow);
    r.FooterLabel->SetAutoSize(false);
    r.FooterLabel->SetAlignment(TAlignment::taRightJustify);
    r.FooterLabel->Size().SetLeft(1300);
    r.FooterLabel->Size().SetWidth(500);
    r.Generate(false);
    page = r.Printer.FetchPage(1);
    ASSERT_TRUE(page);
    records = DumpMetafile(*page);
  }
  // The text record of the text, with the text alignment in force for it.
  std::pair<std::string, std::string> TextRecord(const std::string& text) const {
    std::string align;
    for (const std::string& rec : records) {
      // Alignment is a state that lasts until the next such record, so the latest one seen applies
      // to the text.
      if (rec.rfind("SETTEXTALIGN ", 0) == 0) align = rec;
      // The quotes make the whole text match, so "Person 1" does not find "Person 11". The first
      // match wins, and a text not found gives two empty strings.
      if (rec.rfind("TEXT ", 0) == 0 && rec.find("\"" + text + "\"") != std::string::npos) return {rec, align};
    }
    return {};
  }
  TLayoutReport r{false};
  std::unique_ptr<TMetafile> page;
  std::vector<std::string> records;
};

TEST_F(Pages, TextRecordsStandAtTheirDevicePositionsWithTheirAlignment) {
  struct Row {
    const char* text;
    long double x, y;
    const char* align;
  };
  // Bands stack from the top margin: 100 + 100 + 150 + 60 puts the first detail at 410 and its
  // label at 420. The eleventh detail ends at 2610; a twelfth would reach 2810, past the footer's
  // top at 2970 - 100 - 120 = 2750, so it moves to page 2. Centred text is recorded at the label's
  // middle and right-aligned text at its right edge.
  const Row rows[] = {
      {"PageHeader", 120, 110, "SETTEXTALIGN 0"},
      {"Title", 100 + 20 + 930, 210, "SETTEXTALIGN 6"},
      {"Person 1", 120, 420, "SETTEXTALIGN 0"},
      {"Person 11", 120, 2420, "SETTEXTALIGN 0"},
      {"Page 1", 100 + 1300 + 500, 2760, "SETTEXTALIGN 2"},
      {"FooterChild", 120, 2840, "SETTEXTALIGN 0"},
  };
  for (const Row& row : rows) {
    const auto [text, align] = TextRecord(row.text);
    EXPECT_EQ(text.substr(0, text.find(" options")), "TEXT " + std::to_string(Px(row.x)) + "," + std::to_string(Px(row.y)))
        << row.text;
    EXPECT_EQ(align, row.align) << row.text;
  }
  EXPECT_TRUE(TextRecord("Person 12").first.empty()) << "on page 2";
}

TEST_F(Pages, PageOnePlayedOntoAnImage) {
  TImageDevice device(page->Width(), page->Height(), 96);
  PlayMetafile(*page, device, Rect(0, 0, page->Width(), page->Height()));
  const QImage image = device.TakeImage();
  auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  // The title label's background, left of its centred text.
  EXPECT_EQ(rgb(Px(130), Px(230)), 0xFFFF00u);
  // Its first line's text around the centre.
  int inked = 0;
  for (int x = Px(1000); x < Px(1100); ++x)
    for (int y = Px(210); y < Px(250); ++y) inked += dark(x, y);
  EXPECT_GT(inked, 20);
  // The report's frame along the margins.
  EXPECT_TRUE(dark(Px(100), Px(1500)));
  EXPECT_TRUE(dark(Px(1000), Px(100)));
  // Px(2000) is 756, so the probe reads column 755, one pixel inside the right margin.
  EXPECT_TRUE(dark(Px(2000) - 1, Px(1500)));
  // Nothing below the bottom margin, where the footer's child ends.
  for (int y = Px(2870) + 1; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(rgb(x, y), 0xFFFFFFu) << x << "," << y;
}

TEST_F(Pages, TheSavedReportReopensWithTheSamePages) {
  TTempDir dir;
  const std::string file = dir.File("layout.vxp");
  r.Printer.StoreSavedReport(file);
  TVXPrinter reopened;
  reopened.LoadSavedReport(file);
  // The second page exists because Person 12 does not fit on the first. A wrong count stops the
  // test before any page is fetched.
  ASSERT_EQ(reopened.PageCount(), 2);
  for (int n = 1; n <= 2; ++n) {
    std::unique_ptr<TMetafile> a = r.Printer.FetchPage(n), b = reopened.FetchPage(n);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Bytes(), b->Bytes()) << "page " << n;
  }
}

}  // namespace
