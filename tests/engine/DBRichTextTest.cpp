// The field rich text: memos of a real SQLite file read under UTF-8 and under Big5, the
// same rich text in a text column, a field of another kind, the field found again after
// the data set made its fields anew and forgotten with its data set, and a memo of many
// pages continued record by record.
#include <gtest/gtest.h>

#include "platform/data/SqliteSource.h"
#include "platform/data/Table.h"
#include "tests/TestSupport.h"
#include "tests/engine/RecordedPage.h"
#include "tests/engine/ScriptedReport.h"
#include "tests/engine/StyledText.h"

namespace {

using namespace engine_test;
using Texts = std::vector<std::string>;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// MEMOS (ID integer, BODY memo, NOTE text): the sample rich text and a plain Chinese text,
// written in UTF-8 (as SQLite keeps text), in both text columns.
class DBRichText : public ::testing::Test {
 protected:
  void SetUp() override {
    TCodePageScope utf8("UTF-8");
    db_ = dir_.File("memos.db");
    WriteFileBytes(db_, "");
    ExecuteSqlite(db_, "create table MEMOS (ID integer, BODY memo, NOTE text)", nullptr);
    const std::string sample = Quoted(ReadFileBytes(FixturePath("rtf/sample.rtf")));
    const std::string plain = "'\xe4\xb8\xad\xe6\x96\x87 plain text'";
    ExecuteSqlite(db_,
                  "insert into MEMOS values (1, " + sample + ", " + sample + "), (2, " + plain + ", " + plain + ")",
                  nullptr);
  }

  TVXDBRichText* FieldText(TRecordedPage& page, TDataSet* dataSet, const std::string& field) {
    auto* rich = PlaceOn<TVXDBRichText>(page.Report(), 0, 0, 1500, 400);
    rich->SetDataSet(dataSet);
    rich->SetDataField(field);
    return rich;
  }

  TQuery* QueryFor(TComponent* owner, int id) {
    auto* q = new TQuery(owner);
    q->SetDatabaseName(db_);
    q->SQL().SetText("select ID, BODY from MEMOS where ID = :ID");
    q->ParamByName("ID").SetAsInteger(id);
    return q;
  }

  TTempDir dir_;
  std::string db_;
};

TEST_F(DBRichText, MemosUnderUtf8AndBig5PrintTheSameText) {
  std::vector<std::vector<TStyledText>> printed;
  for (const char* codePage : {"UTF-8", "BIG5"}) {
    TCodePageScope scope(codePage);
    TRecordedPage page(96, 2100, 2970);
    auto* table = new TTable(&page.Report());
    table->SetDatabaseName(db_);
    table->SetTableName("MEMOS");
    table->Open();
    TVXDBRichText* rich = FieldText(page, table, "BODY");
    rich->InnerRichEdit().Lines().SetText("kept");
    PrintOnce(*rich, 0, 0);
    table->Next();
    PrintOnce(*rich, 0, 500);
    // A field of another kind prints what the inner rich edit holds: the last memo.
    rich->SetDataField("ID");
    PrintOnce(*rich, 0, 1000);
    page.Finish();
    printed.push_back(StyledTexts(page.Records()));
    EXPECT_EQ(TextsOf(printed.back()), (Texts{"Left ", "bold", " and ", "italic", ".", "Centre red", " blue", "Right",
                                             "\xe4\xb8\xad\xe6\x96\x87 \xe4\xb8\xad\xe6\x96\x87",
                                             "\xe4\xb8\xad\xe6\x96\x87 plain text", "\xe4\xb8\xad\xe6\x96\x87 plain text"}))
        << codePage;
  }
  ASSERT_EQ(printed[0].size(), printed[1].size());
  for (std::size_t i = 0; i < printed[0].size(); ++i) {
    EXPECT_EQ(printed[1][i].Font, printed[0][i].Font) << i;
    EXPECT_EQ(printed[1][i].Color, printed[0][i].Color) << i;
    EXPECT_EQ(printed[1][i].X, printed[0][i].X) << i;
    EXPECT_EQ(printed[1][i].Y, printed[0][i].Y) << i;
  }
}

// Rich text in a text column (a string field: SQLite's TEXT, a varchar) prints as the same
// text in a memo column does.
TEST_F(DBRichText, ATextColumnPrintsAsAMemoColumn) {
  TCodePageScope utf8("UTF-8");
  std::vector<std::vector<TStyledText>> printed;
  for (const char* column : {"BODY", "NOTE"}) {
    TRecordedPage page(96, 2100, 2970);
    auto* table = new TTable(&page.Report());
    table->SetDatabaseName(db_);
    table->SetTableName("MEMOS");
    table->Open();
    ASSERT_EQ(std::string(column) == "NOTE", table->FieldByName(column)->InheritsFrom(TStringField::StaticClass()));
    TVXDBRichText* rich = FieldText(page, table, column);
    PrintOnce(*rich, 0, 0);
    table->Next();
    PrintOnce(*rich, 0, 500);
    page.Finish();
    printed.push_back(StyledTexts(page.Records()));
  }
  ASSERT_EQ(TextsOf(printed[1]), TextsOf(printed[0]));
  ASSERT_EQ(printed[0].size(), 10u);
  for (std::size_t i = 0; i < printed[0].size(); ++i) {
    EXPECT_EQ(printed[1][i].Font, printed[0][i].Font) << i;
    EXPECT_EQ(printed[1][i].Color, printed[0][i].Color) << i;
    EXPECT_EQ(printed[1][i].Y, printed[0][i].Y) << i;
  }
}

// A query reopened for every master record frees its fields: the printable finds its
// field again; a data set that goes is forgotten with its field.
TEST_F(DBRichText, TheFieldIsFoundAgainAndForgottenWithItsDataSet) {
  TCodePageScope utf8("UTF-8");
  TRecordedPage page(96, 2100, 2970);
  TQuery* query = QueryFor(&page.Report(), 2);
  TVXDBRichText* rich = FieldText(page, query, "BODY");
  rich->BeginOutput();
  EXPECT_EQ(rich->SourceField(), nullptr) << "the query is closed";
  query->Open();
  rich->PrintAt(0, 0);
  EXPECT_EQ(rich->SourceField(), query->FindField("BODY"));
  query->Close();
  query->ParamByName("ID").SetAsInteger(1);
  query->Open();
  rich->PrintAt(0, 1000);
  EXPECT_EQ(rich->SourceField(), query->FindField("BODY"));
  delete query;
  EXPECT_EQ(rich->DataSet(), nullptr);
  EXPECT_EQ(rich->SourceField(), nullptr);
  rich->EndOutput();
  page.Finish();
  const Texts texts = TextsOf(StyledTexts(page.Records()));
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts.front(), "\xe4\xb8\xad\xe6\x96\x87 plain text");
  EXPECT_EQ(texts[1], "Left ");
}

// Two records on a stretching detail band: the first memo runs over several pages, each
// page going on where the last stopped; the second starts afresh.
TEST(DBRichTextRun, AMemoOfManyPagesGoesOnPageAfterPageThenTheNextRecordStartsAfresh) {
  std::string memo, expected;
  for (int i = 0; i < 1200; ++i) {
    const std::string word = "word" + std::to_string(i);
    memo += word + (i % 40 == 39 ? "\r\n" : " ");
    expected += (i ? " " : "") + word;
  }
  auto rows = std::make_shared<TDataSnapshot>();
  rows->AddColumn("BODY", TFieldType::ftMemo);
  rows->SetText(rows->AddRow(), 0, memo);
  rows->SetText(rows->AddRow(), 0, "last");

  TScriptedReport report;
  report.Page().SetColumns(1);
  auto* data = new TSnapshotDataSet(&report);
  data->SetSnapshot(rows);
  data->Open();
  report.SetDataSet(data);
  TVXBand* detail = report.Band(TVXBandType::rbDetail, "Detail", 100);
  auto* rich = new TVXDBRichText(&report);
  rich->SetParent(detail);
  rich->Size().ChangeUnits(TVXUnit::Native);
  rich->Size().SetWidth(1000);
  rich->Size().SetHeight(100);
  rich->SetDataSet(data);
  rich->SetDataField("BODY");
  rich->SetAutoStretch(true);
  report.Walk();

  const int pages = report.Printer.PageCount();
  EXPECT_GT(pages, 2);
  std::string joined;
  for (int n = 1; n <= pages; ++n)
    for (const TStyledText& t : PlayedPage(report.Printer, n, 96).Texts) joined += (joined.empty() ? "" : " ") + t.Text;
  EXPECT_EQ(joined, expected + " last");
  EXPECT_EQ(report.Names(), (Texts{"Detail", "Detail"}));
}

}  // namespace
