/*
 * Checks how expressions read fields from open data sets, using a two-row SQLite table built in a
 * temporary folder. The fixture opens two queries over that table and puts them in one list, which
 * the tests hand to an evaluator before compiling. Computing a result then reads whichever record
 * the query stands on, so moving a query's cursor changes the answer without another compile. The
 * tests cover name lookup, rereading after a move, reopening a data set and aggregates over a
 * walk.
 */
#include <gtest/gtest.h>

#include "expr/VXExpr.h"
#include "platform/data/SqliteSource.h"
#include "platform/data/Table.h"
#include "platform/rtl/DateTime.h"
#include "tests/TestSupport.h"
#include "tests/expr/ExprTesting.h"

namespace {

using K = TVXEvKind;

// GoogleTest builds a new fixture for each test, so a test may move or close the queries without
// disturbing the others.
class DataFields : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.File("fixture.db");
    // The file has to exist before the first statement runs; SQLite takes an empty file as an
    // empty database.
    WriteFileBytes(db_, "");
    ExecuteSqlite(db_,
                  "create table ORDERS (ID integer, AMOUNT real, QTY smallint, NAME varchar(20), ODATE date,"
                  " STAMP datetime, PAID boolean, BIG bigint, \"A-B\" integer, \"C-D\" integer,"
                  " \"Unit Price\" real, DATE varchar(10), NOTES text, PIC blob)",
                  nullptr);
    ExecuteSqlite(db_,
                  "insert into ORDERS values (1, 10.5, 12, 'Pen', '2024-03-05', '2024-03-05 14:07:09', 1, 7,"
                  " 9, 4, 2.5, 'field', 'a note', x'01')",
                  nullptr);
    // Leaves text, dates and blobs null but keeps numbers, so sums and averages over both rows
    // stay easy to check.
    ExecuteSqlite(db_,
                  "insert into ORDERS values (2, 4.25, 3, null, null, null, 0, null, 1, 1, 1, null, null, null)",
                  nullptr);
    // Pins the formats the expected texts depend on: the slash in the date pattern stands for
    // DateSeparator, so 2024-03-05 reads 05.03.2024 whatever the machine's locale.
    TFormatSettings s = FormatSettings();
    s.DecimalSeparator = '.';
    s.ShortDateFormat = "dd/mm/yyyy";
    s.DateSeparator = '.';
    s.LongTimeFormat = "hh:nn:ss";
    settings_ = std::make_unique<TScopedFormatSettings>(s);

    q1_ = std::make_unique<TQuery>(nullptr);
    q1_->SetName("Q1");
    q1_->SetDatabaseName(db_);
    q1_->SQL().Add("select * from ORDERS order by ID");
    q1_->Open();
    q2_ = std::make_unique<TQuery>(nullptr);
    q2_->SetName("Q2");
    q2_->SetDatabaseName(db_);
    // Reuses the name AMOUNT with ten times the value, so a result shows which query supplied it:
    // 10.5 from Q1, 105 from Q2.
    q2_->SQL().Add("select ID, AMOUNT * 10 as AMOUNT from ORDERS order by ID");
    q2_->Open();
    sets_ = {q1_.get(), q2_.get()};
  }

  // Members are destroyed in reverse order, so the queries go before the format settings are
  // restored and before the folder object holding their database.
  TTempDir dir_;
  std::string db_;
  std::unique_ptr<TScopedFormatSettings> settings_;
  std::unique_ptr<TQuery> q1_, q2_;
  TVXDataSetList sets_;
};

TEST_F(DataFields, NamesResolveAgainstTheDataSets) {
  struct Case {
    const char* Text;
    K Kind;
    std::string Value;
  } cases[] = {
      {"AMOUNT", K::evkFloat, "10.5"},        // the first data set in list order
      {"[amount] * 2", K::evkFloat, "21"},
      {"Q2.AMOUNT", K::evkFloat, "105"},      // that data set only
      {"q2.amount", K::evkFloat, "105"},
      {"[Q1.AMOUNT] + Q2.AMOUNT", K::evkFloat, "115.5"},
      {"Q3.AMOUNT", K::evkError, "Unknown function : Q3.AMOUNT"},
      {"[Q2.NAME]", K::evkError, "Unknown function : Q2.NAME"},
      {"QTY + 1", K::evkInteger, "13"},
      {"NAME + '!'", K::evkString, "Pen!"},
      {"ODATE", K::evkString, "05.03.2024"},
      {"STAMP", K::evkString, "05.03.2024 14:07:09"},
      {"PAID", K::evkBoolean, "true"},
      {"BIG", K::evkError, "Field BIG is of unknown type"},
      {"PIC", K::evkError, "Field PIC is of unknown type"},
      {"[A-B] - [C-D]", K::evkInteger, "5"},
      {"Unit Price * 2", K::evkFloat, "5"},
      {"[DATE]", K::evkString, "field"},
      {"DATE = [DATE]", K::evkBoolean, "false"},  // DATE is the built-in function
      {"[NOTES]", K::evkString, "a note"},
      {"NOTES", K::evkError, "Invalid use of NOT"},
      {"TYPEOF(ID)", K::evkString, "INTEGER"},
      {"IF(QTY > 10, 'many', 'few')", K::evkString, "many"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(IsValue(Evaluate(c.Text, &sets_), c.Kind, c.Value)) << "«" << c.Text << "»";
  // Kept out of the table because the expected text changes with the current day.
  EXPECT_TRUE(IsValue(Evaluate("DATE", &sets_), K::evkString, DateToStr(Date())));
}

TEST_F(DataFields, ValuesAreReadAtEachEvaluation) {
  TVXEvaluator ev;
  ev.AssignDataSets(&sets_);
  ev.Compile("NAME + ':' + STR(AMOUNT) + ':' + ODATE");
  TVXEvResultRec r;
  ev.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkString, "Pen:10.5:05.03.2024"));
  q1_->Next();  // a record with empty values reads as the accessors give them
  ev.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkString, ":4.25:"));
}

TEST_F(DataFields, TheFieldIsFetchedAgainAfterTheDataSetReopens) {
  TVXEvaluator ev;
  ev.AssignDataSets(&sets_);
  ev.Compile("AMOUNT + QTY");
  auto* element = dynamic_cast<TVXEvElementDataField*>(ev.CompiledList()->Items(1));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->SourceDataSet(), q1_.get());
  EXPECT_EQ(element->FieldIndex(), 1);
  // Kept only to compare addresses; once the query closes, it must not be dereferenced.
  TField* before = element->SourceField();
  // Reopening makes new field objects and frees the old ones.
  q1_->Close();
  q1_->Open();
  q1_->Next();
  q1_->Close();
  q1_->Open();
  q1_->Next();
  TVXEvResultRec r;
  ev.ComputeResult(r);
  // The last Next left the query on the second row: 4.25 + 3 = 7.25.
  EXPECT_TRUE(IsValue(r, K::evkFloat, "7.25"));
  EXPECT_NE(element->SourceField(), before);
  EXPECT_EQ(element->SourceField(), q1_->Fields(1));
}

TEST_F(DataFields, AggregatesOverTheRecordsOfAWalk) {
  TVXEvaluator sum, count, avg;
  for (TVXEvaluator* ev : {&sum, &count, &avg}) ev->AssignDataSets(&sets_);
  sum.Compile("SUM([AMOUNT])");
  count.Compile("COUNT");
  avg.Compile("AVERAGE(QTY)");
  // Resetting comes before the walk, since accumulating adds to whatever the evaluator already
  // holds.
  for (TVXEvaluator* ev : {&sum, &count, &avg}) ev->ResetAggregates();
  // Each evaluator accumulates once per record, giving 10.5 + 4.25 = 14.75, a count of 2 and (12 +
  // 3) / 2 = 7.5.
  for (q1_->First(); !q1_->Eof(); q1_->Next())
    for (TVXEvaluator* ev : {&sum, &count, &avg}) ev->AccumulateAggregates();
  TVXEvResultRec r;
  sum.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkFloat, "14.75"));
  count.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkInteger, "2"));
  avg.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkFloat, "7.5"));
}

}  // namespace
