/*
 * Runs pages of positioned text through the ASCII export filter and compares the bytes of the
 * resulting file. The x of a text becomes a character column and its y a line number; lines come
 * out in ascending order and those without text are dropped. Most checks use the fixture's Export
 * helper, while others call Start, TextOut, EndPage and Finish directly to look at the state
 * between them. Start has to come before text is placed, and the file is read after Finish.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "output/VXExport.h"
#include "tests/TestSupport.h"
#include "tests/output/ExportTestSupport.h"

namespace {

// 35.2777 in value. Column n lies at x = n * kCell / 1.7, which the cases below use to aim at
// columns 18 and 19.
constexpr long double kCell = 254.0L / 72.0L * 10;  // a line at 10 points, in tenths of a millimetre
constexpr auto kLeft = TAlignment::taLeftJustify;
constexpr auto kRight = TAlignment::taRightJustify;

class TextExport : public ::testing::Test {
 protected:
  std::string Export(const std::vector<TExportPage>& pages) {
    std::string path = dir.File("out" + std::to_string(++files) + ".txt");
    TVXAsciiExportFilter f(path);
    RunExport(f, pages, FontOfSize(10));
    return ReadFileBytes(path);
  }
  TTempDir dir;
  int files = 0;
};

// Positions count from 1, so position 12 has 11 blanks before it.
TEST_F(TextExport, PlacesTextAtItsCharacterColumn) {
  const std::string blanks11(11, ' ');
  const std::string blanks6(6, ' ');
  // "Hello world" fills columns 12 to 22, so "XY" at 18 replaces "wo". A text that would begin
  // before column 1 is put in front of the line, and one past its end is padded: 16 to 19 leaves
  // two blanks.
  struct TCase {
    const char* Name;
    TExportPage Page;
    std::string Text;
  } cases[] = {
      // 254 / 35.2777 * 1.7 = 12.24: position 12.
      {"Left", {{254, 0, "Hello", kLeft}}, blanks11 + "Hello\r\n"},
      // 12.24 - 5 = 7.24: position 7.
      {"Right", {{254, 0, "Hello", kRight}}, blanks6 + "Hello\r\n"},
      {"CentredIsLeft", {{254, 0, "Hello", TAlignment::taCenter}}, blanks11 + "Hello\r\n"},
      {"Overwrites", {{254, 0, "Hello world"}, {18 * kCell / 1.7L, 0, "XY"}}, blanks11 + "Hello XYrld\r\n"},
      {"BeforeTheStart", {{254, 0, "Hello"}, {0, 0, "ab", kRight}}, "ab" + blanks11 + "Hello\r\n"},
      {"PastTheEnd", {{254, 0, "Hello"}, {19 * kCell / 1.7L, 0, "!"}}, blanks11 + "Hello" + "  !\r\n"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Export({c.Page}), c.Text) << c.Name;
}

TEST_F(TextExport, WritesOnlyLinesThatHoldText) {
  EXPECT_EQ(Export({{{0, 10 * kCell, "ten"}, {0, 3 * kCell, "three"}, {0, 5 * kCell, ""}},
                    {{0, 0, "next page"}}}),
            "three\r\nten\r\nnext page\r\n");
  EXPECT_EQ(Export({}), "");
}

TEST_F(TextExport, KeepsRowsFarBelowThePage) {
  // Line 1000 of a page whose length holds 84 lines, and one above the page's top.
  EXPECT_EQ(Export({{{0, 1000 * kCell, "far"}, {0, 83 * kCell, "last"}, {0, -2 * kCell, "above"}}}),
            "above\r\nlast\r\nfar\r\n");
}

TEST_F(TextExport, ASecondEndPageWritesThePageOnce) {
  std::string path = dir.File("twice.txt");
  TVXAsciiExportFilter f(path);
  TFont font = FontOfSize(10);
  f.Start(2100, 2970, font);
  // 2970 / 35.2777 = 84.19, cut to 84 whole lines.
  EXPECT_EQ(f.PageLines, 84);
  EXPECT_NEAR(static_cast<double>(f.CharWidth), 35.2777, 1e-4);
  f.EndPage();
  f.NewPage();
  f.TextOut(0, 0, font, clWhite, kLeft, "one");
  EXPECT_EQ(f.Line(0), "one");
  f.EndPage();
  f.EndPage();  // a following run into the same filter ends its (empty) first page
  f.Finish();
  EXPECT_FALSE(f.Started);
  EXPECT_EQ(ReadFileBytes(path), "one\r\n");
}

TEST_F(TextExport, RefusesAFontWithoutSizeAndAFileItCannotMake) {
  std::string path = dir.File("zero.txt");
  TVXAsciiExportFilter f(path);
  TFont zero = FontOfSize(10);
  zero.SetHeight(0);
  // A height of 0 leaves no line height to divide by, so Start refuses before it creates the file.
  EXPECT_THROW(f.Start(2100, 2970, zero), EInvalidOperation);
  EXPECT_FALSE(f.Started);
  EXPECT_FALSE(std::filesystem::exists(path));
  TVXAsciiExportFilter g(dir.File("missing/out.txt"));
  EXPECT_THROW(g.Start(2100, 2970, FontOfSize(10)), EFCreateError);
}

TEST(TextFilter, DescribesItself) {
  TVXAsciiExportFilter f("");
  EXPECT_EQ(f.GetDescription(), "Text export (ASCII) filter");
  EXPECT_EQ(f.GetFilterName(), "Text file");
  EXPECT_EQ(f.GetExtension(), "TXT");
  EXPECT_FALSE(f.GetSinglePage());
}

}  // namespace
