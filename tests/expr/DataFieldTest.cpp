/*
 * Checks expressions whose names stand for columns of open data sets, using small SQLite tables
 * built anew for each test. Names in an expression resolve through the list given to
 * AssignDataSets, and the value comes from the record the query is on when the result is computed.
 * So the tests move, close and reopen the queries between compiling and computing. The fixture's
 * tests share two queries over one table, while the 64-bit integer test builds its own table and
 * needs no fixture.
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

// Q1 gives the rows of ORDERS unchanged; Q2 gives only ID and ten times AMOUNT. With AMOUNT in
// both, a test can tell which data set answered: on the first record 10.5 means Q1 and 105 means
// Q2.
class DataFields : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.File("fixture.db");
    // SQLite takes an empty file for a new, empty database.
    WriteFileBytes(db_, "");
    // A-B, C-D and Unit Price are names an expression could also read as operators or separate
    // words, and DATE is also a built-in function. They are here to test how such names are
    // parsed.
    ExecuteSqlite(db_,
                  "create table ORDERS (ID integer, AMOUNT real, QTY smallint, NAME varchar(20), ODATE date,"
                  " STAMP datetime, PAID boolean, BIG bigint, \"A-B\" integer, \"C-D\" integer,"
                  " \"Unit Price\" real, DATE varchar(10), NOTES text, PIC blob)",
                  nullptr);
    ExecuteSqlite(db_,
                  "insert into ORDERS values (1, 10.5, 12, 'Pen', '2024-03-05', '2024-03-05 14:07:09', 1, 7,"
                  " 9, 4, 2.5, 'field', 'a note', x'01')",
                  nullptr);
    // NAME, ODATE, STAMP, NOTES and PIC are null in this row, so moving to it shows how empty
    // fields read.
    ExecuteSqlite(db_,
                  "insert into ORDERS values (2, 4.25, 3, null, null, null, 0, null, 1, 1, 1, null, null, null)",
                  nullptr);
    // The slashes in ShortDateFormat stand for DateSeparator, so 2024-03-05 reads as 05.03.2024
    // whatever the machine's locale.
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
    q2_->SQL().Add("select ID, AMOUNT * 10 as AMOUNT from ORDERS order by ID");
    q2_->Open();
    // Order matters: a name without a data set prefix is taken from the first set that has it, so
    // plain AMOUNT is Q1's.
    sets_ = {q1_.get(), q2_.get()};
  }

  // Members are destroyed in reverse order, so the queries go before the format settings are put
  // back and before the directory object that holds their database.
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
      {"BIG", K::evkInteger, "7"},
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
  // Kept out of the table because the value is the current day; DateToStr formats it with the same
  // settings as the expression.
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
  // The element at index 1 is the one for AMOUNT, whose field index is 1 because ID is column 0 of
  // ORDERS.
  auto* element = dynamic_cast<TVXEvElementDataField*>(ev.CompiledList()->Items(1));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->SourceDataSet(), q1_.get());
  EXPECT_EQ(element->FieldIndex(), 1);
  // Kept only to compare addresses; once the query closes it must not be dereferenced.
  TField* before = element->SourceField();
  // Reopening makes new field objects and frees the old ones.
  q1_->Close();
  q1_->Open();
  q1_->Next();
  q1_->Close();
  q1_->Open();
  // Opening starts at the first record, so this lands on the second: 4.25 + 3 = 7.25.
  q1_->Next();
  TVXEvResultRec r;
  ev.ComputeResult(r);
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
  // Resetting comes after compiling and before the first record, so each total starts from zero.
  for (TVXEvaluator* ev : {&sum, &count, &avg}) ev->ResetAggregates();
  // One accumulation per record: AMOUNT gives 10.5 + 4.25 = 14.75, and QTY gives (12 + 3) / 2 =
  // 7.5, a float although the column holds integers.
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

// 64-bit integer columns (SQLite's INTEGER keeps 64 bits) read, compute, compare and
// aggregate with every digit; 32-bit integers keep wrapping where they always did.
TEST(LargeIntegerFields, KeepEveryDigitThroughOperatorsFunctionsAndAggregates) {
  // A point for decimals also sets the comma for thousands, which the FORMATNUMERIC case expects.
  TScopedFormatSettings settings('.');
  TTempDir dir;
  const std::string db = dir.File("counts.db");
  WriteFileBytes(db, "");
  ExecuteSqlite(db, "create table COUNTS (ID integer, N integer, B bigint)", nullptr);
  ExecuteSqlite(db,
                "insert into COUNTS values (1, 5000000000, 9007199254740993), (2, 5000000000, -9223372036854775807),"
                " (3, 2147483647, -9223372036854775807)",
                nullptr);
  TQuery q(nullptr);
  q.SetDatabaseName(db);
  q.SQL().Add("select * from COUNTS order by ID");
  q.Open();
  const TVXDataSetList sets{&q};
  // These cases read the first record. N * 2 - B is 10000000000 - 9007199254740993, and DIV(B,
  // 2.6) equals B divided by 3, so the divisor is rounded to an integer first.
  struct Case {
    const char* Text;
    K Kind;
    std::string Value;
  } cases[] = {
      {"N", K::evkInteger, "5000000000"},
      {"N + 1", K::evkInteger, "5000000001"},
      {"N * 2 - B", K::evkInteger, "-9007189254740993"},
      {"B + 0", K::evkInteger, "9007199254740993"},  // beyond a double's exact integers
      {"B > B - 1", K::evkBoolean, "true"},  // as doubles the two would be equal
      {"N > 2147483647", K::evkBoolean, "true"},
      {"N / 4", K::evkFloat, "1250000000"},
      {"N + 0.5", K::evkFloat, "5000000000.5"},
      {"STR(B)", K::evkString, "9007199254740993"},
      {"N + 'x'", K::evkString, "5000000000x"},
      {"INT(N)", K::evkInteger, "5000000000"},
      {"DIV(N, 3)", K::evkInteger, "1666666666"},
      {"DIV(B, 2.6)", K::evkInteger, "3002399751580331"},
      {"FORMATNUMERIC('#,##0', N)", K::evkString, "5,000,000,000"},
      {"TYPEOF(N)", K::evkString, "INTEGER"},
      {"2147483647 + 1", K::evkInteger, "-2147483648"},  // literals stay 32-bit
  };
  for (const auto& c : cases)
    EXPECT_TRUE(IsValue(Evaluate(c.Text, &sets), c.Kind, c.Value)) << "«" << c.Text << "»";

  // The third record: 2147483647 from a 64-bit column goes on past 32 bits.
  q.Last();
  EXPECT_TRUE(IsValue(Evaluate("N + 1", &sets), K::evkInteger, "2147483648"));
  EXPECT_TRUE(IsValue(Evaluate("B - 2", &sets), K::evkInteger, "9223372036854775807"));  // wraps in 64 bits

  // The two largest negative values of B take the sum out of the 64-bit range only at the third
  // record, which is where SUM(B) has to turn into a float.
  const Case aggregates[] = {
      {"SUM(N)", K::evkInteger, "12147483647"},
      {"SUM(N) - N", K::evkInteger, "10000000000"},
      {"MAX(N)", K::evkInteger, "5000000000"},
      {"MIN(B)", K::evkInteger, "-9223372036854775807"},
      {"MAX(B)", K::evkInteger, "9007199254740993"},
      {"SUM(B)", K::evkFloat, "-18437736874454810621"},  // past 64 bits: goes on as a float
      {"AVERAGE(N)", K::evkFloat, "4049161215.666667"},
  };
  for (const auto& a : aggregates) {
    TVXEvaluator ev;
    ev.AssignDataSets(&sets);
    ev.Compile(a.Text);
    ev.ResetAggregates();
    for (q.First(); !q.Eof(); q.Next()) ev.AccumulateAggregates();
    // Results are computed on the third record, so in SUM(N) - N the plain N is 2147483647 and
    // 12147483647 - 2147483647 leaves 10000000000.
    q.Last();
    TVXEvResultRec r;
    ev.ComputeResult(r);
    EXPECT_TRUE(IsValue(r, a.Kind, a.Value)) << "«" << a.Text << "»";
  }
}

}  // namespace
