/*
 * Checks how the grid export filter turns items at page positions into a table of columns and
 * rows. A probe subclass overrides WritePage, which runs when a page ends and after its positions
 * are ranked, and copies the cells and the grid size. The tests drive it with RunExport for whole
 * documents, or call Start, TextOut, the two ranking methods and Finish themselves to look at the
 * state in between.
 */
#include <gtest/gtest.h>

#include "output/VXExport.h"
#include "tests/TestSupport.h"
#include "tests/output/ExportTestSupport.h"

namespace {

// The base filter with the ranked page kept for inspection.
class TGridProbe : public TVXAbstractExportFilter {
 public:
  using TVXAbstractExportFilter::TVXAbstractExportFilter;
  // Cells are asked for by ordinals from 1, column first, but stored row by row. LineCount here is
  // the number of ranked rows on this page, not the estimate that Start makes.
  void WritePage() override {
    Pages.push_back({});
    for (int r = 1; r <= LineCount; ++r)
      for (int c = 1; c <= ColCount; ++c) {
        std::string text;
        const TFont* font = nullptr;
        GetCellText(c, r, text, font);
        Pages.back().push_back(text);
      }
    Sizes.push_back({ColCount, LineCount});
  }
  std::vector<std::vector<std::string>> Pages;
  std::vector<std::pair<int, int>> Sizes;
};

TEST(GridExport, RanksEachPageIntoColumnsAndRows) {
  TTempDir dir;
  TGridProbe f(dir.File("probe"));
  TFont base = FontOfSize(10);
  // On the first page 100.4 rounds to 100 and 100.6 to 101, so they are separate columns, while
  // the items with a zero coordinate get no cell. On the second, 100.4 and 99.6 both round to 100
  // and 80 and 80.2 to 80, so two items compete for one cell.
  RunExport(f,
            {{{250, 60, "c"}, {100.4L, 60, "a"}, {100.6L, 60.4L, "b"}, {0, 60, "off"}, {250, 0, "off"}},
             {{100.4L, 80, "first"}, {99.6L, 80.2L, "second"}},
             {}},
            base);
  ASSERT_EQ(f.Pages.size(), 4u);  // the empty page before the first one, then three pages
  EXPECT_TRUE(f.Pages[0].empty());
  EXPECT_EQ(f.Sizes[0], std::make_pair(0, 0));
  EXPECT_EQ(f.Pages[1], (std::vector<std::string>{"a", "b", "c"}));  // one row: 60 and 60.4 round alike
  EXPECT_EQ(f.Pages[2], (std::vector<std::string>{"first"}));       // one cell: the first item wins
  EXPECT_EQ(f.Sizes[3], std::make_pair(0, 0));
  EXPECT_FALSE(f.Started);
}

TEST(GridExport, StartRecordsThePageAndTheCharacterCell) {
  TTempDir dir;
  TGridProbe f(dir.File("probe"));
  f.Start(2100, 2970, FontOfSize(10));
  // Lengths are in tenths of a millimetre: 10 points are 10 / 72 * 254 = 35.2777. The page then
  // holds 2970 / 35.2777 = 84.19, cut to 84 lines.
  EXPECT_NEAR(static_cast<double>(f.CharHeight), 35.2777, 1e-4);
  EXPECT_EQ(f.CharWidth, f.CharHeight);
  EXPECT_EQ(f.LineCount, 84);
  EXPECT_EQ(f.PaperWidth, 2100);
  ASSERT_TRUE(f.BaseFont);
  EXPECT_EQ(f.BaseFont->Size(), 10);
  EXPECT_EQ(f.GetFilterName(), "VXAbstract");
  f.Finish();
  EXPECT_FALSE(f.BaseFont);
  EXPECT_FALSE(f.OutputStream);
}

TEST(GridExport, ACellWithoutAnItemLeavesTheFontAsItWas) {
  TTempDir dir;
  TGridProbe f(dir.File("probe"));
  TFont base = FontOfSize(10);
  TFont big = FontOfSize(20);
  f.Start(2100, 2970, base);
  f.TextOut(100, 100, big, clWhite, TAlignment::taLeftJustify, "x");
  // 100.5 rounds half to even, to 100, so this item shares column 1 with "x" but lies in row 2.
  // That leaves no column 2 for the lookup below.
  f.TextOut(100.5L, 200.25L, base, clWhite, TAlignment::taLeftJustify, "unranked");
  std::string text = "old";
  const TFont* font = &base;
  f.GetCellText(100.5L, 200.25L, text, font);  // before ranking the raw positions match
  EXPECT_EQ(text, "unranked");
  f.AssignColumns();
  f.AssignRows();
  font = &base;
  f.GetCellText(2, 1, text, font);
  // A miss clears the text but does not touch the font pointer, so a caller must set its default
  // font before each lookup.
  EXPECT_EQ(text, "");
  EXPECT_EQ(font, &base);
  f.GetCellText(1, 1, text, font);
  EXPECT_EQ(text, "x");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Size(), 20);
  f.Finish();
}

TEST(GridExport, AFileThatCannotBeMadeFailsTheStart) {
  TTempDir dir;
  TGridProbe f(dir.File("missing/out.csv"));
  // Caught by hand rather than with EXPECT_THROW, because the message has to be compared too.
  try {
    f.Start(2100, 2970, FontOfSize(10));
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + dir.File("missing/out.csv"));
  }
  EXPECT_FALSE(f.Started);
}

}  // namespace
