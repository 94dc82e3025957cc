/*
 * Exercises data sets over rows held in memory and over a SQLite file. The first tests build a
 * snapshot by hand and check cursor, closed state and field lifetime without a database. The
 * fixture then creates an ORDERS table for tables and queries, which choose field classes from the
 * declared column types, bind parameters by name and open after loading from component text. The
 * last tests call the type mapping and the parameter scanner directly. Date and time text depends
 * on shared format settings, which the fixture sets and puts back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqliteSource.h"
#include "platform/data/Table.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/TestSupport.h"

namespace {

// Builds rows whose N equals the record number: Numbers(3) gives 1, 2, 3 with row1, row2, row3.
// Numbers(0) still has both columns, so the fields of an empty data set can be tested.
std::shared_ptr<TDataSnapshot> Numbers(int rows) {
  auto s = std::make_shared<TDataSnapshot>();
  s->AddColumn("N", TFieldType::ftInteger);
  s->AddColumn("NAME", TFieldType::ftString);
  for (int i = 0; i < rows; ++i) {
    std::size_t r = s->AddRow();
    s->SetInteger(r, 0, i + 1);
    s->SetText(r, 1, "row" + std::to_string(i + 1));
  }
  return s;
}

// Bof and Eof tell of an attempt to move beyond an end, not merely of standing on the first or
// last record.
TEST(DataSet, CursorRules) {
  TSnapshotDataSet ds(nullptr);
  ds.SetSnapshot(Numbers(3));
  ds.Open();
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Next();
  ds.Next();
  // Two steps from record 1 reach the last record, but Eof stays false until a further Next.
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_FALSE(ds.Eof());
  ds.Next();  // past the last record: Eof, and the cursor stays on it
  EXPECT_TRUE(ds.Eof());
  // Field names are matched without regard to case: the column is called N.
  EXPECT_EQ(ds.FieldByName("n")->AsInteger(), 3);
  // The cursor was still on record 3, so one step back gives 2 and clears Eof.
  ds.Prior();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 2);
  ds.First();
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);
  // Unlike stepping there with Next, Last sets Eof at once.
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "row3");
  EXPECT_EQ(ds.RecordCount(), 3);

  // The new rows are looked at after a close and a reopen, since the data set is still open on the
  // old ones here.
  ds.SetSnapshot(Numbers(0));
  ds.Close();
  ds.Open();
  // With no rows both ends are true at once, so a loop that runs until Eof does not enter its
  // body.
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.IsEmpty());
  // The fields exist even without a record; they read as null, and as 0 when a number is asked
  // for.
  EXPECT_TRUE(ds.FieldByName("N")->IsNull());
  EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 0);
}

TEST(DataSet, ClosedDataSetsRefuseToMove) {
  TSnapshotDataSet ds(nullptr);
  ds.SetSnapshot(Numbers(2));
  // The four moves share one signature, so they can be run through the same check as member
  // pointers.
  for (auto op : {&TDataSet::First, &TDataSet::Next, &TDataSet::Prior, &TDataSet::Last}) {
    try {
      (ds.*op)();
      FAIL();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed dataset");
    }
  }
  EXPECT_THROW(ds.RecordCount(), EDatabaseError);
  // Eof answers true on a closed data set instead of raising, so a loop over it simply ends.
  EXPECT_TRUE(ds.Eof());
  try {
    ds.Open();
    ds.FieldByName("MISSING");
    FAIL();
  } catch (const EDatabaseError& e) {
    // The message repeats the name as the caller wrote it.
    EXPECT_EQ(e.Message(), "Field 'MISSING' not found");
  }
  // FindField reports a missing name with null, where FieldByName raises.
  EXPECT_EQ(ds.FindField("missing"), nullptr);
  // Two columns have the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(ds.Fields(2), EListError);
}

TEST(DataSet, FieldsAreMadeAnewAtEveryOpen) {
  TSnapshotDataSet ds(nullptr);
  ds.SetSnapshot(Numbers(2));
  ds.Open();
  TField* first = ds.Fields(0);
  // Lets code that holds field pointers notice that they have gone stale.
  std::uint64_t version = ds.FieldsVersion();
  ds.Close();
  // Closed: the field is still there and reads as empty.
  EXPECT_EQ(ds.Fields(0), first);
  EXPECT_TRUE(first->IsNull());
  ds.Open();
  // The version is compared and not the pointer, because a new field could be placed at the
  // address of the old one.
  EXPECT_NE(ds.FieldsVersion(), version);
  EXPECT_EQ(ds.Fields(0)->FieldName(), "N");
  EXPECT_EQ(ds.Fields(0)->AsInteger(), 1);
}

// Gives each test a database file with two orders: the first has a value in every column, the
// second is mostly null. The integers beyond 32 bits, 5000000000 and plus or minus 6000000000,
// show up a field that is too narrow.
class SqliteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.File("orders.db");
    WriteFileBytes(db_, "");
    ExecuteSqlite(db_,
                  "create table ORDERS (ID integer, QTY smallint, BIG bigint, AMOUNT real, PRICE numeric(10,2),"
                  " FEE money, NAME varchar(30), NOTE text, MEMO memo, ODATE date, STAMP datetime,"
                  " AT time, PAID boolean, PIC blob, COUNTED int)",
                  nullptr);
    ExecuteSqlite(db_,
                  "insert into ORDERS values (1, 12, 5000000000, 10.5, 3.25, 1.5, 'Pen', 'blue', 'long text',"
                  " '2024-03-05', '2024-03-05 14:07:09', '08:30:00', 1, x'00FF10', 6000000000)",
                  nullptr);
    ExecuteSqlite(db_,
                  "insert into ORDERS values (2, 3, null, 2.25, null, null, 'Ink', null, null, null, null, null, 0,"
                  " null, -6000000000)",
                  nullptr);
    // The slash in the date format stands for the date separator, so with '-' the fifth of March
    // 2024 reads 2024-03-05.
    TFormatSettings s;
    s.ShortDateFormat = "yyyy/mm/dd";
    s.DateSeparator = '-';
    s.LongTimeFormat = "hh:nn:ss";
    // Must come before the new settings are installed, or TearDown would put back the test's own.
    saved_ = FormatSettings();
    SetFormatSettings(s);
  }
  void TearDown() override { SetFormatSettings(saved_); }

  TTempDir dir_;
  std::string db_;
  TFormatSettings saved_;
};

TEST_F(SqliteFixture, FieldClassesFollowTheDeclaredTypes) {
  TTable t(nullptr);
  t.SetDatabaseName(db_);
  t.SetTableName("ORDERS");
  t.Open();
  struct Case {
    const char* Field;
    const TClassInfo& Class;
    const char* Text;
  } cases[] = {
      // SQLite keeps 64 bits in every integer column, whatever width it declares.
      {"ID", TLargeintField::StaticClass(), "1"},
      {"QTY", TLargeintField::StaticClass(), "12"},
      {"BIG", TLargeintField::StaticClass(), "5000000000"},
      {"COUNTED", TLargeintField::StaticClass(), "6000000000"},
      {"AMOUNT", TFloatField::StaticClass(), "10.5"},
      {"PRICE", TFloatField::StaticClass(), "3.25"},
      {"FEE", TCurrencyField::StaticClass(), "1.5"},
      {"NAME", TStringField::StaticClass(), "Pen"},
      {"NOTE", TStringField::StaticClass(), "blue"},
      {"MEMO", TMemoField::StaticClass(), "long text"},
      {"ODATE", TDateField::StaticClass(), "2024-03-05"},
      {"STAMP", TDateTimeField::StaticClass(), "2024-03-05 14:07:09"},
      {"AT", TTimeField::StaticClass(), "08:30:00"},
      {"PAID", TBooleanField::StaticClass(), "True"},
      {"PIC", TBlobField::StaticClass(), nullptr},  // bytes with a zero: checked below
  };
  for (const auto& c : cases) {
    TField* f = t.FieldByName(c.Field);
    ASSERT_NE(f, nullptr) << c.Field;
    EXPECT_EQ(&f->ClassInfo(), &c.Class) << c.Field << " is " << f->ClassName();
    // PIC has no text in the table, since a C string would end at its first byte, which is zero.
    if (c.Text) {
      EXPECT_EQ(f->AsString(), c.Text) << c.Field;
    }
  }
  // The length is given explicitly for the same reason; without it the expected string would be
  // empty.
  EXPECT_EQ(t.FieldByName("PIC")->AsString(), std::string("\x00\xFF\x10", 3));
  // The size is the number in varchar(30).
  EXPECT_EQ(t.FieldByName("NAME")->Size(), 30);
  EXPECT_TRUE(t.FieldByName("ODATE")->InheritsFrom(TDateTimeField::StaticClass()));
  EXPECT_DOUBLE_EQ(t.FieldByName("ODATE")->AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(t.FieldByName("BIG")->AsLargeInt(), 5000000000LL);
  EXPECT_TRUE(t.FieldByName("PAID")->AsBoolean());

  t.Next();
  // The second row: nulls read as empty text or 0, while PAID holds a real 0 and therefore reads
  // as False and not as empty.
  EXPECT_TRUE(t.FieldByName("BIG")->IsNull());
  EXPECT_EQ(t.FieldByName("COUNTED")->AsLargeInt(), -6000000000LL);
  EXPECT_EQ(t.FieldByName("ODATE")->AsString(), "");
  EXPECT_EQ(t.FieldByName("PRICE")->AsFloat(), 0.0);
  EXPECT_FALSE(t.FieldByName("PAID")->AsBoolean());
  EXPECT_EQ(t.FieldByName("PAID")->AsString(), "False");
  EXPECT_EQ(t.FieldByName("AMOUNT")->AsString(), "2.25");
}

TEST_F(SqliteFixture, QueriesBindParametersByName) {
  TQuery q(nullptr);
  q.SetDatabaseName(db_);
  q.SQL().Add("select NAME, QTY * 2 as DOUBLED, ':NOTPARAM' as LIT from ORDERS");
  q.SQL().Add("where ID = :id and NAME <> :Name -- :COMMENTED");
  // The two real parameters are :id and :Name. The colon words inside the quoted literal and after
  // the comment dashes do not count.
  ASSERT_EQ(q.ParamCount(), 2);
  // A parameter keeps the spelling of the SQL text, but is found under any case, as the next two
  // calls show.
  EXPECT_EQ(q.Params().Items(0).Name(), "id");
  q.ParamByName("ID").SetAsInteger(2);
  q.ParamByName("name").SetAsString("x");
  // Setting a value also sets the type of the parameter.
  EXPECT_EQ(q.Params().Items(0).DataType(), TFieldType::ftInteger);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("NAME")->AsString(), "Ink");
  // The second order has QTY 3, doubled to 6.
  EXPECT_EQ(q.FieldByName("DOUBLED")->AsInteger(), 6);
  // An expression has no declared type in SQLite, yet an integer result must still give an integer
  // field.
  EXPECT_TRUE(q.FieldByName("DOUBLED")->InheritsFrom(TLargeintField::StaticClass()));
  EXPECT_EQ(q.FieldByName("LIT")->AsString(), ":NOTPARAM");
  EXPECT_THROW(q.ParamByName("MISSING"), EDatabaseError);

  // A changed text keeps the values of the names that stay.
  q.Close();
  // Replacing the second line drops :Name. :ID is the same parameter as :id before, so its value 2
  // stays.
  q.SQL().Put(1, "where ID = :ID");
  ASSERT_EQ(q.ParamCount(), 1);
  EXPECT_EQ(q.ParamByName("ID").AsInteger(), 2);

  // Dates travel as ISO text.
  q.SQL().Clear();
  q.SQL().Add("select ID from ORDERS where ODATE = :D");
  // The added 0.25 is six hours, which a date parameter drops; the bound text is 2024-03-05 and
  // matches the first order.
  q.ParamByName("D").SetAsDate(EncodeDate(2024, 3, 5) + 0.25);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 1);
}

TEST_F(SqliteFixture, FailuresCarrySqliteMessages) {
  TQuery q(nullptr);
  q.SetDatabaseName(db_);
  q.SQL().Add("select * from NOWHERE");
  try {
    q.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "no such table: NOWHERE");
  }
  EXPECT_FALSE(q.Active());
  // The same query goes on with no text at all, which is refused with a message of its own.
  q.SQL().Clear();
  try {
    q.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "No SQL statement available");
  }
  TTable t(nullptr);
  t.SetDatabaseName(dir_.File("absent.db"));
  t.SetTableName("ORDERS");
  EXPECT_THROW(t.Open(), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("absent.db")));  // nothing is created
}

TEST_F(SqliteFixture, ComponentTextOpensAQueryOnceLoaded) {
  // The reader can only make a TQuery from its name in the text once the class is registered.
  RegisterClass(TQuery::StaticClass());
  TComponent root(nullptr);
  std::string text =
      "object Root: TComponent\n"
      "  object Query1: TQuery\n"
      "    Active = True\n"
      "    DatabaseName = '" + db_ + "'\n"
      "    SQL.Strings = (\n"
      "      'select NAME from ORDERS'\n"
      "      'order by ID desc')\n"
      "  end\n"
      "end\n";
  ReadComponentText(text, root);
  auto* q = dynamic_cast<TQuery*>(root.FindComponent("Query1"));
  ASSERT_NE(q, nullptr);
  // Active stands before the database name and the SQL in the text, so opening has to wait until
  // all of them are read.
  EXPECT_TRUE(q->Active());
  // The descending order puts ID 2 first.
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "Ink");
  std::string written = WriteComponentText(root);
  EXPECT_NE(written.find("Active = True"), std::string::npos) << written;
  EXPECT_NE(written.find("'order by ID desc')"), std::string::npos) << written;
}

TEST_F(SqliteFixture, AnOpenQueryIsWalkedOnAnotherThread) {
  // The rows are the data set's own once it is open: a worker walks them while the
  // connection is long closed.
  TQuery q(nullptr);
  q.SetDatabaseName(db_);
  q.SQL().Add("select AMOUNT from ORDERS");
  q.Open();
  // With the file gone, nothing could be fetched by opening it again during the walk.
  std::filesystem::remove(db_);
  double sum = 0;
  int count = 0;
  // The worker uses the query and both counters by reference, so this thread leaves them alone
  // until the join.
  std::thread worker([&] {
    for (q.First(); !q.Eof(); q.Next()) {
      sum += q.Fields(0)->AsFloat();
      ++count;
    }
  });
  worker.join();
  EXPECT_EQ(count, 2);
  // 10.5 from the first order and 2.25 from the second.
  EXPECT_DOUBLE_EQ(sum, 12.75);
}

// Case and a space before the bracket make no difference to a declared type, and the size is the
// first number in brackets: NUMERIC(10,2) gives 10. A column declared without a type counts as a
// blob.
TEST(SqliteTypes, DeclaredTypeTable) {
  struct Case {
    const char* Declared;
    TFieldType Type;
    int Size;
  } cases[] = {
      {"INTEGER", TFieldType::ftLargeint, 0},    {"int", TFieldType::ftLargeint, 0},
      {"MEDIUMINT", TFieldType::ftLargeint, 0},  {"SMALLINT", TFieldType::ftLargeint, 0},
      {"BIGINT", TFieldType::ftLargeint, 0},     {"VARCHAR(30)", TFieldType::ftString, 30},
      {"NCHAR (5)", TFieldType::ftString, 5},    {"TEXT", TFieldType::ftString, 0},
      {"REAL", TFieldType::ftFloat, 0},          {"DOUBLE PRECISION", TFieldType::ftFloat, 0},
      {"NUMERIC(10,2)", TFieldType::ftFloat, 10}, {"DECIMAL", TFieldType::ftFloat, 0},
      {"DATE", TFieldType::ftDate, 0},           {"DATETIME", TFieldType::ftDateTime, 0},
      {"TIME", TFieldType::ftTime, 0},           {"BOOLEAN", TFieldType::ftBoolean, 0},
      {"BLOB", TFieldType::ftBlob, 0},           {"", TFieldType::ftBlob, 0},
      {"MEMO", TFieldType::ftMemo, 0},           {"MONEY", TFieldType::ftCurrency, 0},
  };
  for (const auto& c : cases) {
    // Starts at -1, so a type without a size passes only if the function writes the 0 itself.
    int size = -1;
    EXPECT_EQ(FieldTypeOfDeclared(c.Declared, size), c.Type) << c.Declared;
    EXPECT_EQ(size, c.Size) << c.Declared;
  }
}

TEST(Params, NamesOfAnSqlText) {
  // Names come in order of first use and once each: :a is the same parameter as :A and adds
  // nothing.
  EXPECT_EQ(ParseParamNames("select * from T where A = :A and B = :b_2 or C = :a"),
            (std::vector<std::string>{"A", "b_2"}));
  // Colons in string literals, quoted names, both kinds of comment and the "::" of a cast start no
  // parameter.
  EXPECT_EQ(ParseParamNames("select '10:30', \":X\" from T /* :Y */ where a::int = 1 -- :Z"),
            std::vector<std::string>{});
  // A name cannot begin with a digit, so :1 is passed over, while an underscore is allowed and no
  // space is needed before the colon.
  EXPECT_EQ(ParseParamNames("where T = :1 or U=:_u"), (std::vector<std::string>{"_u"}));
}

}  // namespace
