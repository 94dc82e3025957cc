/*
 * Runs small pages of positioned text through the CSV, HTML and plain text filters and compares
 * the output byte for byte. Most tests hand their pages to RunExport; the unfinished-export test
 * makes the calls itself in the order Start, NewPage, TextOut, EndPage, Finish, because the target
 * file changes only once Finish has run. CSV output is also parsed by Python, so the expected
 * bytes and the expected cells check one another. The CSV separator and the filter library outlive
 * single tests, so tests set the separator back to a comma and let their components die before
 * they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>

#include "output/VXExport.h"
#include "platform/classes/ComponentStreaming.h"
#include "tests/TestSupport.h"
#include "tests/output/ExportTestSupport.h"

namespace {

const std::string kTable = "<TABLE WIDTH=100% CELLPADDING=2 BORDER=0>";

class CsvExport : public ::testing::Test {
 protected:
  // The separator is global and survives the component that set it, so it is put back to a comma
  // before a fixture test starts.
  void SetUp() override {
    StartExportFilterLibrary();
    SetCSVSeparator(',');
  }
  // Exports the pages, checks every byte, and reads the file back with Python.
  void Expect(const std::vector<TExportPage>& pages, const std::string& bytes, const TCells& cells,
              char separator = ',') {
    // A fresh name per call (out1.csv, out2.csv) keeps a second Expect in the same test from
    // reading the first one's output.
    std::string path = dir.File("out" + std::to_string(++files) + ".csv");
    TVXCommaSeparatedFilter f(path);
    RunExport(f, pages, FontOfSize(10));
    // The filter is still alive here, so the bytes must have reached the file by the end of the
    // run, not in its destructor.
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(ReadCsvWithPython(path, separator), cells);
  }
  TTempDir dir;
  int files = 0;
};

TEST_F(CsvExport, WritesEveryCellQuotedWithQuotesDoubled) {
  // Nothing stands at X 200 in the second row, yet an empty quoted cell is expected there, so that
  // "f" stays in column three.
  Expect({{{100, 100, "a"}, {200, 100, "say \"hi\""}, {300, 100, "c"}, {100, 200, "d"}, {300, 200, "f"}}},
         "\"a\",\"say \"\"hi\"\"\",\"c\"\r\n"
         "\"d\",\"\",\"f\"\r\n",
         {{"a", "say \"hi\"", "c"}, {"d", "", "f"}});
}

TEST_F(CsvExport, SeparatorsLineBreaksAndEightBitBytesAreData) {
  // Rows are ranked page by page: the second page's Y of 50 is above the first page's 100 but
  // still comes after it. A text of two quotes becomes six, four from doubling and two around the
  // cell. The bytes A4 A4 are not valid UTF-8 and must pass through unchanged.
  Expect({{{100, 100, "1,5"}, {200, 100, "two\r\nlines"}}, {{100, 50, "\"\""}, {200, 50, "caf\xC3\xA9 \xA4\xA4"}}},
         "\"1,5\",\"two\r\nlines\"\r\n"
         "\"\"\"\"\"\",\"caf\xC3\xA9 \xA4\xA4\"\r\n",
         {{"1,5", "two\r\nlines"}, {"\"\"", "caf\xC3\xA9 \xA4\xA4"}});
}

TEST_F(CsvExport, EmptyRunsAndUnrankedColumnsWriteNothing) {
  Expect({}, "", {});
  // X values of 0 and below get no column. Both items still have a valid Y, but without a column
  // not even a line end is written.
  Expect({{{0, 100, "left of the page"}, {-3, 200, "x"}}}, "", {});
}

TEST_F(CsvExport, TextFarDownALongReportIsKept) {
  // Rows are ranks, not distances: Y values 100, 9,999,999 and 50,000,000 give exactly three lines
  // with no filler between them, and the order in which the items arrive does not matter.
  Expect({{{100, 50'000'000.0L, "last"}, {100, 100, "first"}, {200, 9'999'999.0L, "middle"}}},
         "\"first\",\"\"\r\n\"\",\"middle\"\r\n\"last\",\"\"\r\n", {{"first", ""}, {"", "middle"}, {"last", ""}});
}

// The cells of one page by the plain reading: rank, then for every cell the first item
// there, by a scan of all items.
TCells ReferenceCells(const TExportPage& page) {
  std::vector<long double> xs, ys;
  for (const TExportItem& i : page) {
    xs.push_back(i.X);
    ys.push_back(i.Y);
  }
  // Ordinals count from 1. An item left at 0 has no cell, since the loops below start at 1.
  std::vector<int> cols = ReferenceOrdinals(xs), rows = ReferenceOrdinals(ys);
  int c = cols.empty() ? 0 : *std::max_element(cols.begin(), cols.end());
  int r = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
  // Without a column there are no rows either, rather than r empty ones; this matches a filter
  // that writes nothing for such a page.
  TCells cells(c > 0 ? r : 0, std::vector<std::string>(c));
  for (int row = 1; row <= static_cast<int>(cells.size()); ++row)
    for (int col = 1; col <= c; ++col)
      for (std::size_t k = 0; k < page.size(); ++k)
        if (cols[k] == col && rows[k] == row) {
          cells[row - 1][col - 1] = page[k].Text;
          // The first item in page order wins a shared cell: if t4 and t9 fall together, t4 is
          // kept.
          break;
        }
  return cells;
}

std::string CsvOf(const TCells& cells) {
  std::string out;
  for (const auto& row : cells)
    for (std::size_t c = 0; c < row.size(); ++c) {
      out += '"';
      // A quote inside a cell is doubled; other characters, line breaks included, are copied as
      // they are. The comma below is fixed, so this only serves tests that run with the comma
      // separator.
      for (char ch : row[c]) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out += c + 1 == row.size() ? "\"\r\n" : "\",";
    }
  return out;
}

TEST_F(CsvExport, MatchesThePlainReadingOnDenseAndSparsePages) {
  // A fixed seed repeats the same pages on later runs, so a failure can be reproduced.
  std::mt19937 rng(27);
  for (int spread : {8, 40, 2000}) {  // from crowded cells to a sparse grid
    // Divided by 10 below, this gives positions from -2.0 up to spread in steps of a tenth, so
    // some items fall at or below zero and must be dropped.
    std::uniform_int_distribution<int> pos(-20, spread * 10);
    TExportPage page;
    // The running number makes the texts unique, which shows up a wrong winner in a shared cell.
    // Multiples of 7 also carry a quote to exercise the doubling.
    for (int i = 0; i < 300; ++i)
      page.push_back({pos(rng) / 10.0L, pos(rng) / 10.0L, "t" + std::to_string(i) + (i % 7 ? "" : "\"q")});
    SCOPED_TRACE("spread " + std::to_string(spread));
    TCells cells = ReferenceCells(page);
    Expect({page}, CsvOf(cells), cells);
  }
}

TEST_F(CsvExport, ASeparatorSetOnceServesLaterFilters) {
  {
    TVXCSVFilter component(nullptr);
    EXPECT_EQ(component.Separator(), ',');
    component.SetSeparator(';');
  }
  // The component is gone; a filter made without one still uses its separator.
  EXPECT_EQ(CSVSeparator(), ';');
  Expect({{{100, 100, "a;b"}, {200, 100, "c"}}}, "\"a;b\";\"c\"\r\n", {{"a;b", "c"}}, ';');
  // Making a component sets the global separator back to a comma, even though ';' was in force
  // just before.
  TVXCSVFilter other(nullptr);
  EXPECT_EQ(CSVSeparator(), ',');
}

TEST(FilterComponents, KeepTheirClassesRegisteredWhileTheyExist) {
  StartExportFilterLibrary();
  TVXExportFilterLibrary& lib = ExportFilterLibrary();
  const int before = lib.Count();
  // The indexes and the full filter string below count from an empty library, so a leftover
  // registration stops the test here.
  ASSERT_EQ(before, 0) << "a component of another test is still registered";
  {
    // The owner deletes the three components at the end of this block, and that is what brings the
    // count back down.
    TComponent owner(nullptr);
    new TVXCSVFilter(&owner);
    new TVXTextFilter(&owner);
    new TVXHTMLFilter(&owner);
    ASSERT_EQ(lib.Count(), before + 3);
    // Entries stand in order of creation: CSV, then text at before + 1, then HTML. The save filter
    // string lists them the same way after the report format's own entry.
    EXPECT_EQ(lib.Entry(before).FilterClass, &TVXCommaSeparatedFilter::FilterClass());
    EXPECT_EQ(lib.Entry(before + 2).FilterClass, &TVXHTMLDocumentFilter::FilterClass());
    EXPECT_EQ(lib.BuildSaveFilter(),
              "Lumbrel file(*.VXP)|*.VXP|Comma Separated (*.CSV)|*.CSV|Text file (*.TXT)|*.TXT|"
              "HTML document (*.HTM)|*.HTM");
    auto made = lib.Entry(before + 1).FilterClass->Create("x.txt");
    EXPECT_EQ(made->GetDescription(), "Text export (ASCII) filter");
  }
  EXPECT_EQ(lib.Count(), before);
}

TEST(FilterComponents, ReadAndWriteTheSeparatorInWindowText) {
  StartExportFilterLibrary();
  StartExportFilters();
  TComponent root(nullptr);
  ReadComponentText(
      "object Form1: TComponent\r\n"
      "  object VXCSVFilter1: TVXCSVFilter\r\n"
      "    Separator = '|'\r\n"
      "  end\r\n"
      "  object VXHTMLFilter1: TVXHTMLFilter\r\n"
      "  end\r\n"
      "end\r\n",
      root);
  EXPECT_EQ(CSVSeparator(), '|');
  ASSERT_NE(dynamic_cast<TVXHTMLFilter*>(root.FindComponent("VXHTMLFilter1")), nullptr);
  EXPECT_NE(WriteComponentText(root).find("Separator = '|'"), std::string::npos);
  try {
    ReadComponentText("object Form1: TComponent\r\n  object F2: TVXCSVFilter\r\n    Separator = ';;'\r\n  end\r\nend\r\n",
                      root);
    FAIL() << "a separator of two characters was taken";
  } catch (const EReadError&) {
  }
  EXPECT_EQ(CSVSeparator(), ',');  // F2 was made (a comma) before its separator failed
  // Leaves a comma for later tests even if the check above failed.
  SetCSVSeparator(',');
}

// ---- HTML

std::string HtmlOf(const std::vector<TExportPage>& pages, const TFont& base) {
  TVXHTMLDocumentFilter f("");
  RunExport(f, pages, base);
  // An unowned stream is still held after Finish, so its bytes can be read here; a file export has
  // let go of its stream by then.
  EXPECT_FALSE(f.OwnsStream);
  auto* memory = dynamic_cast<TMemoryStream*>(f.OutputStream.get());
  if (!memory) {
    // ADD_FAILURE is used because the fatal macros cannot return from a function with a result.
    ADD_FAILURE() << "no memory stream after Finish";
    return {};
  }
  return std::string(memory->Bytes().begin(), memory->Bytes().end());
}

TEST(HtmlExport, AnEmptyRunWritesOneEmptyTableForEveryEndPage) {
  // A single page gives an empty table first and then the table with its rows; the other HTML
  // texts expected here begin with the same pair.
  EXPECT_EQ(HtmlOf({{}}, FontOfSize(10)), kTable + "</TABLE>" + kTable + "</TABLE>");
  // Unlike CSV, rows without any ranked column are still written, as empty TR pairs.
  EXPECT_EQ(HtmlOf({{{0, 100, "a"}, {-1, 200, "b"}}}, FontOfSize(10)),
            kTable + "</TABLE>" + kTable + "<TR></TR>\r\n<TR></TR>\r\n</TABLE>");
}

TEST(HtmlExport, WritesSizesAgainstTheBaseFont) {
  // SIZE is the item's size class minus the base's: 26 against 10 is 7 - 1 = +6, and 8 against 12
  // is 0 - 2 = -2. Sizes 11 and 12 share a class but differ, so +0 is written; equal sizes get no
  // FONT tag. The two spaces before SIZE are expected, as COLOR goes between them when present.
  struct TCase {
    int Item, Base;
    const char* Cell;
  } cases[] = {
      {11, 12, "<TD><FONT  SIZE=+0>x</FONT></TD>"},
      {26, 10, "<TD><FONT  SIZE=+6>x</FONT></TD>"},
      {8, 12, "<TD><FONT  SIZE=-2>x</FONT></TD>"},
      {12, 10, "<TD><FONT  SIZE=+1>x</FONT></TD>"},
      {10, 10, "<TD>x</TD>"},
  };
  for (const TCase& c : cases) {
    // The item only points to its font, so the font needs a name and must live until the export is
    // done.
    TFont item = FontOfSize(c.Item);
    EXPECT_EQ(HtmlOf({{{100, 100, "x", TAlignment::taLeftJustify, &item}}}, FontOfSize(c.Base)),
              kTable + "</TABLE>" + kTable + "<TR>" + c.Cell + "</TR>\r\n</TABLE>")
        << c.Item << " against " << c.Base;
  }
}

TEST(HtmlExport, WritesColoursAsRgbAndEscapesText) {
  TFont base = FontOfSize(10, clWindowText);
  TFont red = FontOfSize(10, clRed);
  TFont redBig = FontOfSize(12, clRed);
  TFont system = FontOfSize(10, clInfoBk);  // a system colour: the classic tooltip yellow
  // Items without a font of their own take the base font and get no FONT tag. The gap at X 200 in
  // the second row becomes an empty TD, which keeps the third column in place.
  std::string html = HtmlOf({{{100, 100, "red", TAlignment::taLeftJustify, &red},
                              {200, 100, "both", TAlignment::taLeftJustify, &redBig},
                              {300, 100, "tip", TAlignment::taLeftJustify, &system},
                              {100, 200, "a<b> & c"},
                              {300, 200, "<script>"}}},
                            base);
  EXPECT_EQ(html, kTable + "</TABLE>" + kTable +
                      "<TR><TD><FONT COLOR=\"#FF0000\">red</FONT></TD>"
                      "<TD><FONT COLOR=\"#FF0000\" SIZE=+1>both</FONT></TD>"
                      "<TD><FONT COLOR=\"#FFFFE1\">tip</FONT></TD></TR>\r\n"
                      "<TR><TD>a&lt;b&gt; &amp; c</TD><TD></TD><TD>&lt;script&gt;</TD></TR>\r\n</TABLE>");
}

TEST(HtmlExport, HelpersFollowTheirTables) {
  EXPECT_EQ(ColorToHTMLHex(RGBColor(0x12, 0x34, 0x56)), "123456");
  EXPECT_EQ(ColorToHTMLHex(clBlack), "000000");
  EXPECT_EQ(ColorToHTMLHex(clHighlight), "0A246A");
  // Classes are steps with upper bounds: 10 is still 1, 18 still 4. Past 24 the class jumps from 5
  // to 7, and negative sizes fall into 0.
  const std::pair<int, int> classes[] = {{-4, 0}, {8, 0}, {9, 1}, {10, 1}, {12, 2}, {14, 3},
                                         {15, 4}, {18, 4}, {24, 5}, {25, 7}, {72, 7}};
  for (auto [size, cls] : classes) EXPECT_EQ(HTMLFontSizeClass(size), cls) << size;
  EXPECT_EQ(HTMLRelativeSize(8, 30), "-7");
  EXPECT_EQ(HTMLRelativeSize(30, 8), "+7");
}

TEST(HtmlExport, AFileExportOwnsAndClosesItsStream) {
  TTempDir dir;
  TVXHTMLDocumentFilter f(dir.File("out.htm"));
  EXPECT_TRUE(f.GetSinglePage());
  RunExport(f, {{{100, 100, "x"}}}, FontOfSize(10));
  EXPECT_TRUE(f.OwnsStream);
  // The stream is released by Finish, so the file can be read while the filter still exists.
  EXPECT_FALSE(f.OutputStream);
  EXPECT_EQ(ReadFileBytes(dir.File("out.htm")), kTable + "</TABLE>" + kTable + "<TR><TD>x</TD></TR>\r\n</TABLE>");
}

}  // namespace

namespace {

// The error names the file alone; why it could not be made is the nested cause.
TEST(ExportFiles, AFileInAMissingFolderIsNamedInTheError) {
  const TVXExportFilterClass* classes[] = {&TVXCommaSeparatedFilter::FilterClass(),
                                           &TVXHTMLDocumentFilter::FilterClass(), &TVXAsciiExportFilter::FilterClass()};
  TTempDir dir;
  const std::string path = dir.File("missing/out.txt");
  for (const TVXExportFilterClass* cls : classes) {
    std::unique_ptr<TVXExportFilter> f = cls->Create(path);
    try {
      f->Start(2100, 2970, FontOfSize(10));
      ADD_FAILURE() << cls->ClassName << ": no error";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file " + path) << cls->ClassName;
      try {
        std::rethrow_if_nested(e);
        ADD_FAILURE() << cls->ClassName << ": no cause";
      } catch (const EFCreateError& cause) {
        EXPECT_NE(cause.Message().find(std::strerror(ENOENT)), std::string::npos) << cause.Message();
      }
    }
    // A failed Start must not leave the filter marked as started.
    EXPECT_FALSE(f->Started) << cls->ClassName;
  }
}

// An export that never finishes (a failure part way) leaves the earlier file as it was.
TEST(ExportFiles, AnUnfinishedExportLeavesTheOldFile) {
  StartExportFilterLibrary();
  TTempDir dir;
  std::string path = dir.File("report.csv");
  WriteFileBytes(path, "earlier export");
  TFont font = FontOfSize(10);
  {
    // Leaves the block without Finish, as an export broken off part way would.
    TVXCommaSeparatedFilter csv(path);
    csv.Start(2100, 2970, font);
    csv.NewPage();
    csv.TextOut(100, 100, font, clWhite, TAlignment::taLeftJustify, "half");
    csv.EndPage();
  }
  {
    TVXAsciiExportFilter text(path);
    text.Start(2100, 2970, font);
    text.NewPage();
    text.TextOut(100, 100, font, clWhite, TAlignment::taLeftJustify, "half");
    text.EndPage();
  }
  EXPECT_EQ(ReadFileBytes(path), "earlier export");
  // One entry means the two abandoned exports left no extra file beside the old report.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  TVXCommaSeparatedFilter done(path);
  done.Start(2100, 2970, font);
  done.NewPage();
  done.TextOut(100, 100, font, clWhite, TAlignment::taLeftJustify, "whole");
  done.EndPage();
  // Only this call replaces the earlier content, which also shows that the abandoned runs do not
  // block a later export to the same path.
  done.Finish();
  EXPECT_EQ(ReadFileBytes(path), "\"whole\"\r\n");
}

}  // namespace
