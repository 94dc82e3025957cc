// Pages that stay on their sheet: the layout fixture on papers and orientations a queue
// gives otherwise than asked, bands taller than a page, a column header that a tall band
// above it moves to the next page, and full-width bands after columns.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "tests/engine/CompositeParts.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/LayoutReport.h"

namespace {

using composite_test::TDriverScope;
using layout_fixture::TLayoutReport;

int Px(long double native) { return static_cast<int>(RoundHalfEven(native * 96 / 254)); }

// A band as it was printed: where it stood and how wide it was then (a run may lay the
// bands out on another sheet than the report's page).
struct TPlaced {
  std::string Band;
  int Page, Column;
  long double Left, Top, Right, Bottom;
};

// Logs every band of the fixture with its extent, beside the fixture's own log.
class TExtents {
 public:
  explicit TExtents(TLayoutReport& r) {
    for (TVXCustomBand* band : std::vector<TVXCustomBand*>(r.BandOrder())) {
      auto before = band->AfterPrint.Handler;
      band->AfterPrint.Handler = [this, &r, band, before](TVXCustomBand* b, bool printed) {
        if (before) before(b, printed);
        if (!printed) return;
        const TVXRunState& run = r.Run();
        const long double height = band->Size().NativeHeight() + band->StretchAmount();
        Placed.push_back({band->Name(), run.PageCounter, run.Column, static_cast<long double>(run.CursorX),
                          run.CursorY - height, run.CursorX + band->Size().NativeWidth(),
                          static_cast<long double>(run.CursorY)});
      };
    }
  }
  std::vector<TPlaced> Placed;
};

// The layout fixture's bands all lie between the margins of the sheet its printer object
// recorded, and its page footer stands on that sheet's bottom margin, whatever paper the
// report asked for and whatever the queue gave.
TEST(SheetLayout, BandsLieOnTheSheetTheQueueGave) {
  struct Row {
    const char* name;
    bool queue;  // the Office queue: Letter, Legal, A4 and A5
    TVXPaperSize paper;
    TPrinterOrientation orientation;
    long double width, length;  // of a Custom page
    int sheetWidth, sheetLength;
  };
  const auto portrait = TPrinterOrientation::poPortrait, landscape = TPrinterOrientation::poLandscape;
  const Row rows[] = {
      {"A4OnTheQueue", true, TVXPaperSize::A4, portrait, 0, 0, 2100, 2970},
      {"RefusedA3", true, TVXPaperSize::A3, portrait, 0, 0, 2100, 2970},
      {"RefusedA3Landscape", true, TVXPaperSize::A3, landscape, 0, 0, 2970, 2100},
      {"CustomLandscapeWithoutPrinter", false, TVXPaperSize::Custom, landscape, 2970, 2100, 2970, 2100},
      {"CustomLandscapeOnTheQueue", true, TVXPaperSize::Custom, landscape, 2970, 2100, 2970, 2100},
      {"CustomLandscapeLongerThanWide", false, TVXPaperSize::Custom, landscape, 2100, 2970, 2100, 2970},
      {"CustomPortraitOnTheQueue", true, TVXPaperSize::Custom, portrait, 1500, 2500, 1500, 2500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<TDriverScope> driver;
    if (row.queue) driver.emplace(std::vector{TFakePrinterDriver::A4Printer("Office", true)});
    TLayoutReport r(false);
    TExtents extents(r);
    r.Page().SetPaperSize(row.paper);
    if (row.paper == TVXPaperSize::Custom) {
      r.Page().SetValue(TVXPage::kWidth, row.width);
      r.Page().SetValue(TVXPage::kLength, row.length);
    }
    r.Page().SetOrientation(row.orientation);
    const long double pageWidth = r.Page().Native(TVXPage::kWidth);
    const long double detailWidth = r.Detail->Size().NativeWidth();
    const int controlWidth = r.Width();
    r.Generate(false);
    ASSERT_GE(r.Printer.PageCount(), 1);
    for (int n = 1; n <= r.Printer.PageCount(); ++n) {
      std::unique_ptr<TMetafile> page = r.Printer.FetchPage(n);
      ASSERT_TRUE(page);
      EXPECT_EQ(page->Width(), Px(row.sheetWidth)) << "page " << n;
      EXPECT_EQ(page->Height(), Px(row.sheetLength)) << "page " << n;
    }
    ASSERT_FALSE(extents.Placed.empty());
    // Band widths are laid out in whole screen pixels: a right edge may pass the margin by
    // less than one.
    constexpr long double kPixel = 254.0L / 96;
    for (const TPlaced& b : extents.Placed) {
      EXPECT_GE(b.Left, 100) << b.Band << " on page " << b.Page;
      EXPECT_LE(b.Right, row.sheetWidth - 100 + kPixel) << b.Band << " on page " << b.Page;
      EXPECT_LE(b.Bottom, row.sheetLength - 100) << b.Band << " on page " << b.Page;
    }
    EXPECT_EQ(r.Tops("PageFooter", 1), std::vector<int>{row.sheetLength - 100 - 120});
    // After the run the page, the report control and the bands are as they were.
    EXPECT_EQ(r.Page().Native(TVXPage::kWidth), pageWidth);
    EXPECT_EQ(r.Width(), controlWidth);
    EXPECT_EQ(r.Detail->Size().NativeWidth(), detailWidth);
  }
}

}  // namespace

// Three records whose detail band is taller than the page: each is printed once, at the top
// of a page of its own, cut at the bottom of the room above the page footers (also what a
// printable on it draws after another printable has removed its own clip); the band after
// each starts a new page, and the run ends.
TEST(SheetLayout, ABandTallerThanThePageIsPrintedOnceOnAFreshPageCutAtItsRoom) {
  TLayoutReport r(false, 3);
  r.Detail->Size().SetHeight(3000);
  r.Detail->SetColor(clYellow);
  TVXLabel* low = r.LabelOn(r.Detail, "Below the room", 20, 2600);
  low->SetColor(clRed);
  r.Generate(false);
  using layout_fixture::TPrintedBand;
  EXPECT_EQ(r.Printed("Detail"), (std::vector<TPrintedBand>{{"Detail", 2, 1, 100, 260},
                                                            {"Detail", 3, 1, 100, 260},
                                                            {"Detail", 4, 1, 100, 260}}));
  EXPECT_EQ(r.Tops("ColumnHeader", 1), std::vector<int>{350}) << "page 1 keeps the title and column header";
  EXPECT_EQ(r.Tops("Summary", 5), std::vector<int>{260});
  EXPECT_EQ(r.Printer.PageCount(), 5);
  std::unique_ptr<TMetafile> page = r.Printer.FetchPage(2);
  ASSERT_TRUE(page);
  TImageDevice device(page->Width(), page->Height(), 96);
  PlayMetafile(*page, device, Rect(0, 0, page->Width(), page->Height()));
  const QImage image = device.TakeImage();
  auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(Px(1000), Px(1500)), 0xFFFF00u) << "the band's background within its room";
  const int roomBottom = Px(2970 - 100 - 120);
  for (int y = roomBottom + 1; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const unsigned c = rgb(x, y);
      ASSERT_TRUE(c != 0xFFFF00u && c != 0xFF0000u) << "the band below its room at " << x << "," << y;
    }
}

// A band above the column header leaves it no room on page 1: the column header moves to
// page 2 with the page's start and prints there once, in every column.
TEST(SheetLayout, OneColumnHeaderPerColumn) {
  struct Row {
    const char* name;
    std::function<void(TLayoutReport&)> set;
  };
  const Row rows[] = {
      {"TitleTooTallForTheColumnHeader", [](TLayoutReport& r) { r.Title->Size().SetHeight(2500); }},
      {"PageHeaderTallerThanThePage", [](TLayoutReport& r) { r.PageHeader->Size().SetHeight(3000); }},
      {"TitleTooTallInTwoColumns",
       [](TLayoutReport& r) {
         r.Title->Size().SetHeight(2500);
         r.Page().SetColumns(2);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLayoutReport r(false);
    row.set(r);
    r.Generate(false);
    std::map<std::pair<int, int>, int> headers;  // (page, column): column headers printed
    for (const layout_fixture::TPrintedBand& b : r.Printed("ColumnHeader")) ++headers[{b.Page, b.Column}];
    ASSERT_FALSE(headers.empty());
    for (const auto& [where, count] : headers)
      EXPECT_EQ(count, 1) << "page " << where.first << ", column " << where.second;
    EXPECT_EQ(headers.count({2, 1}), 1u) << "page 2 begins with the column header";
  }
}

// A summary as wide as the page after two columns: it stands across the page at the left
// margin, below everything the columns hold, or at the top of the next page when there is
// no room left below them; nothing passes the right margin.
TEST(SheetLayout, ABandWiderThanTheRoomRightOfItsColumnSpansThePageBelowTheColumns) {
  struct Row {
    const char* name;
    long double summaryHeight;
    layout_fixture::TPrintedBand summary;
  };
  const Row rows[] = {
      // Column 1 ends at 2610, column 2 at 1010: 140 are left above the footers.
      {"BelowTheColumns", 120, {"Summary", 1, 2, 100, 2610}},
      {"OnTheNextPage", 300, {"Summary", 2, 1, 100, 260}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLayoutReport r(false, 14);
    TExtents extents(r);
    r.Page().SetColumns(2);
    r.Summary->Size().SetHeight(row.summaryHeight);
    r.Generate(false);
    ASSERT_EQ(r.Printed("Detail").back(), (layout_fixture::TPrintedBand{"Detail", 1, 2, 1050, 810}));
    EXPECT_EQ(r.Printed("Summary"), std::vector{row.summary});
    constexpr long double kPixel = 254.0L / 96;
    for (const TPlaced& b : extents.Placed)
      EXPECT_LE(b.Right, 2000 + kPixel) << b.Band << " on page " << b.Page << ", column " << b.Column;
  }
}
