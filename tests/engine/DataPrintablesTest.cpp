// The memo, data-field, expression and system-data printables through real generations,
// read back from the pages' text records.
#include <gtest/gtest.h>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "tests/engine/DataReport.h"
#include "tests/engine/EngineTesting.h"

namespace {

using namespace engine_test;
using Texts = std::vector<std::string>;

// Two records of one column of each field class.
std::shared_ptr<TDataSnapshot> EveryClass() {
  // The order of the AddColumn calls gives the column numbers that the setters below use, so a new
  // column belongs at the end; the memo test writes to column 6 by its number. Dates go in as
  // floats, booleans and large integers as integers.
  auto s = std::make_shared<TDataSnapshot>();
  s->AddColumn("INT", TFieldType::ftInteger);
  s->AddColumn("STR", TFieldType::ftString);
  s->AddColumn("FLT", TFieldType::ftFloat);
  s->AddColumn("DAY", TFieldType::ftDate);
  s->AddColumn("YES", TFieldType::ftBoolean);
  s->AddColumn("BIG", TFieldType::ftLargeint);
  s->AddColumn("MEMO", TFieldType::ftMemo);
  // Declarators are evaluated from left to right, so a is the first row and b the second. The
  // expected texts of the tests rely on that order.
  const std::size_t a = s->AddRow(), b = s->AddRow();
  s->SetInteger(a, 0, 42);
  s->SetInteger(b, 0, 7);
  s->SetText(a, 1, "abc");
  s->SetText(b, 1, "de");
  s->SetFloat(a, 2, 1234.5);
  s->SetFloat(b, 2, -0.25);
  s->SetFloat(a, 3, EncodeDate(2024, 3, 5));
  s->SetFloat(b, 3, EncodeDate(1999, 12, 31));
  s->SetInteger(a, 4, 1);
  s->SetInteger(b, 4, 0);
  s->SetInteger(a, 5, 1234567890123);
  s->SetInteger(b, 5, -5);
  s->SetText(a, 6, "first memo");
  s->SetText(b, 6, "second");
  return s;
}

// Makes one data set both the report's record source and the set its fields read, so the detail
// band prints once for each of the two records.
struct TFieldReport : TDataReport {
  TFieldReport() {
    Data = new TSnapshotDataSet(this);
    Data->SetSnapshot(EveryClass());
    Data->Open();
    SetDataSet(Data);
    Detail = Band(TVXBandType::rbDetail, "Detail");
  }
  TSnapshotDataSet* Data;
  TVXBand* Detail;
};

// Each row gets a report of its own, so no mask, caption or page is carried over from the row
// before. The expected list holds the first record's text and then the second's.
TEST(DBText, EveryFieldClassWithAndWithoutAMask) {
  struct Row {
    const char* field;
    const char* mask;
    Texts expected;  // both records
  };
  // A mask formats numbers and dates: 42 with "0.00" gives "42.00", and the 13 digits of the large
  // integer stay exact. NOSUCH names no column, and its expected list is empty: no text is drawn
  // at all, not even an empty one.
  const Row rows[] = {
      {"INT", "", {"42", "7"}},
      {"INT", "0.00", {"42.00", "7.00"}},
      {"STR", "0.00", {"abc", "de"}},
      {"FLT", "#,##0.00", {"1,234.50", "-0.25"}},
      {"DAY", "yyyy-mm-dd", {"2024-03-05", "1999-12-31"}},
      {"BIG", "", {"1234567890123", "-5"}},
      {"BIG", "#,##0.00", {"1,234,567,890,123.00", "-5.00"}},
      // A mask means nothing to these: each record prints its own display text.
      {"YES", "0.00", {"True", "False"}},
      {"MEMO", "0.00", {"first memo", "second"}},
      {"NOSUCH", "", {}},
  };
  for (const Row& row : rows) {
    TFieldReport r;
    TVXDBText* text = r.Field(r.Detail, r.Data, row.field);
    text->SetMask(row.mask);
    r.Make();
    EXPECT_EQ(r.AllTexts(), row.expected) << row.field << " " << row.mask;
    // During the run the printable shows a value for each record; afterwards its caption is the
    // field's name again and the field it read from is let go.
    EXPECT_EQ(text->Caption(), row.field);
    EXPECT_EQ(text->SourceField(), nullptr);
  }
}

// A null must not be taken for zero: with "0.00" a zero would come out as "0.00", while here the
// page holds no text record. The five fields are run with their mask and without, ten reports over
// one shared snapshot.
TEST(DBText, ANullPrintsNothingMaskOrNot) {
  auto s = std::make_shared<TDataSnapshot>();
  const std::pair<const char*, const char*> masked[] = {
      {"INT", "0.00"}, {"FLT", "#,##0.00"}, {"DAY", "yyyy-mm-dd"}, {"TIM", "hh:nn:ss"}, {"BIG", "0"}};
  s->AddColumn("INT", TFieldType::ftInteger);
  s->AddColumn("FLT", TFieldType::ftFloat);
  s->AddColumn("DAY", TFieldType::ftDate);
  s->AddColumn("TIM", TFieldType::ftTime);
  s->AddColumn("BIG", TFieldType::ftLargeint);
  s->AddRow();  // every cell null
  for (const auto& [field, mask] : masked) {
    for (const char* m : {mask, ""}) {
      TDataReport r;
      auto* data = new TSnapshotDataSet(&r);
      data->SetSnapshot(s);
      data->Open();
      r.SetDataSet(data);
      r.Field(r.Band(TVXBandType::rbDetail, "Detail"), data, field)->SetMask(m);
      r.Make();
      EXPECT_EQ(r.AllTexts(), Texts{}) << field << " " << m;
    }
  }
}

TEST(DBText, AMemoFieldWrapsWithoutOnPrintAndAMissingFieldPrintsNothing) {
  TFieldReport r;
  auto s = EveryClass();
  s->SetText(0, 6, "one two three four five six");
  // The snapshot is exchanged while the data set is closed, and the new rows are there once it
  // opens again.
  r.Data->Close();
  r.Data->SetSnapshot(s);
  r.Data->Open();
  TVXDBText* memo = r.Field(r.Detail, r.Data, "MEMO");
  // With AutoSize off the width set below stays as it is, which makes the text wrap; AutoStretch
  // lets the memo grow downwards for the extra lines.
  memo->SetAutoSize(false);
  memo->SetAutoStretch(true);
  // The measured width is in pixels at 96 to the inch and the printable's is in native units, 254
  // to the inch, so 96 pixels become 254. Room for "three four" splits the six words into about
  // three lines.
  memo->Size().SetWidth(r.MeasureTextWidth(memo->Font(), "three four") * 254 / 96);
  bool called = false;
  // The handler is there to be missed: a memo field prints line by line and does not offer its
  // text to OnPrint, so the flag has to stay false.
  memo->OnPrint.Handler = [&](TObject*, std::string&) { called = true; };
  r.Make();
  const Texts page = r.Texts(1);
  ASSERT_GE(page.size(), 4u);  // wrapped into three lines or more, then the second record
  std::string joined;
  // The last text belongs to the second record and is left out. The lines are joined with nothing
  // between them, so each wrapped line has to keep the space at its end for the sentence to come
  // out whole.
  for (std::size_t i = 0; i + 1 < page.size(); ++i) joined += page[i];
  EXPECT_EQ(joined, "one two three four five six");
  EXPECT_EQ(page.back(), "second");
  EXPECT_TRUE(memo->IsMemoField());
  EXPECT_FALSE(called);

  // Without a data set, and after it is gone, nothing prints on every run.
  memo->SetDataSet(nullptr);
  r.Make();
  EXPECT_EQ(r.AllTexts(), Texts{});
  TVXDBText* orphan = r.Field(r.Detail, r.Data, "INT");
  // Deleting the data set has to clear the printable's reference to it. The report's Data member
  // is not cleared by this and must not be used from here on.
  delete r.Data;
  EXPECT_EQ(orphan->DataSet(), nullptr);
}

// A run puts the field's name back as the caption, and with no field name the component's name
// takes that place. The fallback must show in the caption alone and not find its way into
// DataField.
TEST(DBText, AnEmptyDataFieldStaysEmptyAfterARun) {
  TFieldReport r;
  TVXDBText* text = r.Field(r.Detail, r.Data, "");
  text->SetName("Named");
  r.Make();
  EXPECT_EQ(text->DataField(), "");
  EXPECT_EQ(text->Caption(), "Named");
}

// The record walk reopens the printable's data set before the second record with the
// columns in another order and other values: the field is found again by its name.
TEST(DBText, ColumnsReorderedByAReopenAreFoundByName) {
  TFieldReport r;
  // This second data set is not the one the report walks: r.Data supplies the two records, and the
  // one row held here changes only when the handler below exchanges it.
  auto* other = new TSnapshotDataSet(&r);
  auto first = std::make_shared<TDataSnapshot>();
  first->AddColumn("ID", TFieldType::ftInteger);
  first->AddColumn("NAME", TFieldType::ftString);
  // AddRow returns the index of the new row, 0, which the next line then writes to directly. That
  // line therefore has to come after this one.
  first->SetInteger(first->AddRow(), 0, 1);
  first->SetText(0, 1, "before");
  auto second = std::make_shared<TDataSnapshot>();
  second->AddColumn("NAME", TFieldType::ftString);
  second->AddColumn("ID", TFieldType::ftInteger);
  second->SetText(second->AddRow(), 0, "after");
  second->SetInteger(0, 1, 2);
  other->SetSnapshot(first);
  other->Open();
  r.Field(r.Detail, other, "NAME");
  r.Field(r.Detail, other, "ID", 600);
  int record = 0;
  // The handler runs before the band's fields are printed, so the second record already reads the
  // new columns. Had the printables kept the column numbers of the first snapshot, NAME would now
  // print "2" and ID "after".
  r.Detail->BeforePrint.Handler = [&](TVXCustomBand*, bool&) {
    if (++record != 2) return;
    other->Close();
    other->SetSnapshot(second);
    other->Open();
  };
  r.Make();
  EXPECT_EQ(r.AllTexts(), (Texts{"before", "1", "after", "2"}));
}

// Read back from component text: the published settings, and a fixed width that the end
// of loading once shrank to the constructor's 10 pixels.
TEST(DBText, WrittenAndReadBackKeepsItsSettingsAndWidth) {
  // The reader creates components from the class names in the text, so the classes of the band and
  // of the printable have to be registered before the text is read.
  RegisterClass(TVXDBText::StaticClass());
  RegisterClass(TVXBand::StaticClass());
  TDataReport r;
  TVXDBText* text = r.Field(r.Band(TVXBandType::rbDetail, "Detail"), nullptr, "FLT");
  text->SetName("Amount");
  text->SetAutoSize(false);
  text->Size().SetWidth(500);
  text->SetMask("#,##0.00");
  text->SetAlignment(TAlignment::taRightJustify);
  const std::string written = WriteComponentText(r);
  // The font size is looked for in the text itself. Checking the loaded font alone would not show
  // whether 10 was written or was just what a new font starts with.
  EXPECT_NE(written.find("FontSize = 10"), std::string::npos);

  TDataReport back;
  ReadInto(back, written);
  auto* read = dynamic_cast<TVXDBText*>(back.FindComponent(text->Name()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Mask(), "#,##0.00");
  EXPECT_EQ(read->DataField(), "FLT");
  EXPECT_EQ(read->Alignment(), TAlignment::taRightJustify);
  EXPECT_FALSE(read->AutoSize());
  EXPECT_EQ(read->Font().Size(), 10);
  // The width is compared with a tolerance of half a native unit. A printable shrunk to 10 pixels
  // would read 10 * 254 / 96, about 26.5, far from 500.
  EXPECT_NEAR(static_cast<double>(read->Size().Native(3)), 500, 0.5);
}

// Text, boolean, blob and memo fields mirror their alignment, numbers and dates do not. The two
// arrays are read in parallel, so a new type needs its entry at the same place in both; the
// static_assert catches a difference in length but not in order.
TEST(DBText, FieldAlignmentMirrorsByType) {
  auto s = std::make_shared<TDataSnapshot>();
  const TFieldType types[] = {TFieldType::ftString,  TFieldType::ftSmallint, TFieldType::ftInteger,
                              TFieldType::ftWord,    TFieldType::ftBoolean,  TFieldType::ftFloat,
                              TFieldType::ftCurrency, TFieldType::ftBCD,     TFieldType::ftDate,
                              TFieldType::ftTime,    TFieldType::ftDateTime, TFieldType::ftAutoInc,
                              TFieldType::ftBlob,    TFieldType::ftMemo,     TFieldType::ftLargeint,
                              TFieldType::ftWideString};
  // A large integer is a number like the others (SQLite's integer columns are of its class).
  const bool mirrors[] = {true, false, false, false, true, false, false, false,
                          false, false, false, false, true, true, false, true};
  static_assert(std::size(types) == std::size(mirrors));
  for (std::size_t i = 0; i < std::size(types); ++i) s->AddColumn("C" + std::to_string(i), types[i]);
  // The data set has columns but no rows: the answer depends on the field's type and needs no
  // value.
  TSnapshotDataSet data(nullptr);
  data.SetSnapshot(s);
  data.Open();
  for (std::size_t i = 0; i < std::size(types); ++i)
    EXPECT_EQ(FieldAlignmentMirrors(data.Fields(static_cast<int>(i)), TAlignment::taLeftJustify), mirrors[i])
        << FieldTypeNames().NameOf(static_cast<int>(types[i]));
  // Without a field the alignment decides: right has an opposite side to go to, centre has none.
  EXPECT_TRUE(FieldAlignmentMirrors(nullptr, TAlignment::taRightJustify));
  EXPECT_FALSE(FieldAlignmentMirrors(nullptr, TAlignment::taCenter));
}

TEST(Memo, PrintsItsLinesNeverCallsOnPrintAndShowsItsNameAfter) {
  TDataReport r;
  // The band is 200 high and the memo 150, so both lines fit on it without stretching. The line
  // break at the end of the text must not add a third, empty text.
  auto* band = r.Band(TVXBandType::rbDetail, "Detail", 200);
  auto* memo = r.On<TVXMemo>(band);
  memo->Size().SetHeight(150);
  memo->SetName("Notes");
  TStringList lines;
  lines.SetText("first line\nsecond line\n");
  memo->SetLines(lines);
  bool called = false;
  memo->OnPrint.Handler = [&](TObject*, std::string&) { called = true; };
  r.Make();
  EXPECT_EQ(r.AllTexts(), (Texts{"first line", "second line"}));
  EXPECT_FALSE(called);
  EXPECT_EQ(memo->Caption(), "Notes");
}

// ---- expressions

TEST(Expr, KindsAndMasks) {
  struct Row {
    const char* expression;
    const char* mask;
    const char* expected;
  };
  // Division gives a fraction, so 7/2 is 3.5. A mask leaves a string alone, a comparison prints as
  // True or False, and a division by zero prints its message in place of the value and does not
  // stop the run.
  const Row rows[] = {
      {"1+2", "", "3"},          {"7/2", "", "3.5"},       {"7/2", "0.00", "3.50"},
      {"1234", "#,##0", "1,234"}, {"'abc'", "0.00", "abc"}, {"1/0", "", "Cannot divide by 0"},
      {"1<2", "", "True"},       {"1>2", "", "False"},
  };
  for (const Row& row : rows) {
    TDataReport r;
    TVXExpr* e = r.Expr(r.Band(TVXBandType::rbDetail, "Detail"), row.expression);
    e->SetMask(row.mask);
    r.Make();
    EXPECT_EQ(r.AllTexts(), Texts{row.expected}) << row.expression;
    EXPECT_EQ(e->Caption(), row.expression);
  }
  TVXExpr none(nullptr);
  EXPECT_EQ(none.Caption(), "(none)");
}

// Six amounts in departments A (1, 2, 3) and B (10, 20, 30).
struct TSumReport : TDataReport {
  TSumReport() {
    auto s = std::make_shared<TDataSnapshot>();
    s->AddColumn("DEPT", TFieldType::ftString);
    s->AddColumn("AMOUNT", TFieldType::ftInteger);
    const int amounts[] = {1, 2, 3, 10, 20, 30};
    // The rows of a department have to stand together, because a group ends when its expression
    // changes: A for indexes 0 to 2, B from 3 on.
    for (int i = 0; i < 6; ++i) {
      const std::size_t row = s->AddRow();
      s->SetText(row, 0, i < 3 ? "A" : "B");
      s->SetInteger(row, 1, amounts[i]);
    }
    Data = new TSnapshotDataSet(this);
    Data->SetSnapshot(s);
    Data->Open();
    SetDataSet(Data);
    // The band type given here has no effect: the helper passes it on for a plain TVXBand and for
    // no other class.
    Group = Band<TVXGroup>(TVXBandType::rbGroupHeader, "ByDept");
    Group->SetExpression("DEPT");
    Footer = Band(TVXBandType::rbGroupFooter, "DeptFooter");
    Group->SetFooterBand(Footer);
    Detail = Band(TVXBandType::rbDetail, "Detail");
  }
  TSnapshotDataSet* Data;
  TVXGroup* Group;
  TVXBand* Footer;
  TVXBand* Detail;
};

// Each expression keeps a sum of its own. After A the detail stands at 6 and both footer sums
// print 6; the one with reset then starts at zero and prints 60 for B, the other goes on to 66.
// The detail is not touched by that reset either and continues with 6 + 10 = 16.
TEST(Expr, SumsOnTheDetailAndInGroupFootersWithAndWithoutReset) {
  TSumReport r;
  r.Expr(r.Detail, "SUM([AMOUNT])");
  r.Expr(r.Footer, "SUM(AMOUNT)")->SetResetAfterPrint(true);
  r.Expr(r.Footer, "SUM(AMOUNT)", 600);
  r.Make();
  // The detail's sum counts its own record already.
  EXPECT_EQ(r.AllTexts(), (Texts{"1", "3", "6", "6", "6", "16", "36", "66", "60", "66"}));
}

TEST(Expr, EachKindOfMaster) {
  struct Row {
    const char* name;
    int master;  // 0 none, 1 the report, 2 a plain band
    const char* expression;
    Texts expected;
  };
  // A footer expression without an aggregate is evaluated when the footer prints, on the last
  // record of the group that ended: 3 * 2 = 6 and 30 * 2 = 60. With a plain band as master no
  // record is ever added to the sum, which leaves 0.
  const Row rows[] = {
      {"no master, an aggregate: the report's", 0, "SUM(AMOUNT)", {"6", "66"}},
      {"the report", 1, "SUM(AMOUNT)", {"6", "66"}},
      {"a band of another kind registers nowhere", 2, "SUM(AMOUNT)", {"0", "0"}},
      {"no master, no aggregate: printed alone", 0, "AMOUNT*2", {"6", "60"}},
  };
  for (const Row& row : rows) {
    TSumReport r;
    TVXExpr* e = r.Expr(r.Footer, row.expression);
    if (row.master == 1) e->SetMaster(&r);
    if (row.master == 2) e->SetMaster(r.Detail);
    r.Make();
    EXPECT_EQ(r.AllTexts(), row.expected) << row.name;
  }
  // A master that goes leaves none.
  TSumReport r;
  TVXExpr* e = r.Expr(r.Footer, "SUM(AMOUNT)");
  auto* band = r.Band(TVXBandType::rbSummary, "Other");
  e->SetMaster(band);
  // The band goes before the run, so the expression has to drop its master at once and then add up
  // under the report, as one that was given no master does.
  delete band;
  EXPECT_EQ(e->Master(), nullptr);
  r.Make();
  EXPECT_EQ(r.AllTexts(), (Texts{"6", "66"}));
}

// A group total whose text wraps over many lines starts near the end of page 1: the rest
// of the same text, the number at its end, goes on at the top of page 2, and the next
// group's total is its own.
TEST(Expr, ATotalContinuedOverAPageKeepsItsTextAndResetsOnce) {
  TSumReport r;
  // The page has 2970 - 200 = 2770 native units between its margins. Three details take 2640 and
  // the group's band 50, which leaves 80: enough for the footer's 45, not for the whole stretched
  // text.
  r.Detail->Size().SetHeight(880);  // three records fill most of page 1
  r.Footer->Size().SetHeight(45);
  TVXExpr* total = r.Expr(r.Footer, "SUM(AMOUNT)");
  // The quoted part of the mask is printed as it stands and the 0 after it takes the sum, so a
  // long text with the number at its end needs no handler.
  total->SetMask("'w1 w2 w3 w4 w5 w6 w7 w8 total' 0");
  total->SetAutoSize(false);
  total->SetAutoStretch(true);
  // Wide enough for "total 66" on one line, with 5 units to spare, so the number is not parted
  // from its word.
  total->Size().SetWidth(r.MeasureTextWidth(total->Font(), "total 66") * 254 / 96 + 5);
  // The reset may come only when the whole text is out. If it came at the page break, the rest on
  // page 2 could show a total of 0 instead of 6.
  total->SetResetAfterPrint(true);
  r.Make();
  const Texts first{"w1 w2 ", "w3 w4 ", "w5 w6 ", "w7 w8 ", "total 6"};
  const Texts second{"w1 w2 ", "w3 w4 ", "w5 w6 ", "w7 w8 ", "total 60"};
  Texts expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(r.AllTexts(), expected);
  ASSERT_GE(r.Printer().PageCount(), 2);
  const Texts page1 = r.Texts(1);
  ASSERT_FALSE(page1.empty());
  EXPECT_LT(page1.size(), first.size());  // the first total went on to page 2
}

// ---- system data

TEST(SysData, ValuesAndCaptions) {
  TSumReport r;
  r.SetReportTitle("Quarterly");
  // Two details take 2000 of the 2770 units and a third does not fit beside the header, so six
  // records fill three pages.
  r.Detail->Size().SetHeight(1000);  // two records a page: three pages
  auto* header = r.Band(TVXBandType::rbPageHeader, "Header");
  auto* page = r.On<TVXSysData>(header);
  page->SetData(TVXSysDataType::vxsPageNumber);
  page->SetText("Page ");
  auto* title = r.On<TVXSysData>(header, 600);
  title->SetData(TVXSysDataType::vxsReportTitle);
  // Before a run the caption shows the kind of data in brackets after the printable's own text.
  EXPECT_EQ(page->Caption(), "Page (Page#)");
  EXPECT_EQ(title->Caption(), "(Report title)");
  auto* count = r.On<TVXSysData>(r.Detail);
  count->SetData(TVXSysDataType::vxsDetailCount);
  count->SetText("of ");
  auto* number = r.On<TVXSysData>(r.Detail, 600);
  number->SetData(TVXSysDataType::vxsDetailNo);
  number->SetText("no ");
  // No kind is set here: a new printable shows the time.
  auto* time = r.On<TVXSysData>(r.Detail, 1200);
  EXPECT_EQ(time->Caption(), "(Time)");
  // The minute may turn while the report is generated, so the printed time may equal the one taken
  // before the run or the one taken after it.
  const std::string before = FormatDateTime("t", Time());
  r.Make();
  const std::string after = FormatDateTime("t", Time());
  ASSERT_EQ(r.Printer().PageCount(), 3);
  const Texts page1 = r.Texts(1), page3 = r.Texts(3);
  ASSERT_GE(page1.size(), 5u);
  EXPECT_EQ(Texts(page1.begin(), page1.begin() + 4), (Texts{"Page 1", "Quarterly", "of 6", "no 1"}));
  EXPECT_TRUE(page1[4] == before || page1[4] == after) << page1[4];
  ASSERT_GE(page3.size(), 4u);
  // Pages 1 and 2 took four records, so page 3 starts with number 5. The count is 6 on page 1 as
  // well, so it is known before the records are printed.
  EXPECT_EQ(Texts(page3.begin(), page3.begin() + 4), (Texts{"Page 3", "Quarterly", "of 6", "no 5"}));
  // The caption keeps the last value printed.
  EXPECT_EQ(page->Caption(), "Page 3");
  EXPECT_EQ(number->Caption(), "no 6");
  // The names stand in the order of the enumeration's values, 0 to 6, since the loop casts its
  // index to the type.
  const char* names[] = {"Time", "Date", "Date/Time", "Page#", "Report title", "Detail count", "Detail no"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(SysDataDesignName(static_cast<TVXSysDataType>(i)), names[i]);
}

}  // namespace
