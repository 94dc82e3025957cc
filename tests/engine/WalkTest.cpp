/*
 * Runs whole reports and checks which bands print, how progress is announced and how a query's
 * parameters are filled. TWalkReport supplies the bands and a data set; records come from its rows
 * through Open or from an OnNeedData handler, and Names tells what Walk printed. The
 * QueryParameters tests define and compile entries in an environment, let FillQueryParameters pass
 * their values to the query and open it, and then call ReleaseAll.
 */
#include <gtest/gtest.h>

#include "platform/data/SqliteSource.h"
#include "platform/data/Table.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/TestSupport.h"
#include "tests/engine/ScriptedReport.h"
#include "tests/output/PrinterTestSupport.h"

namespace {

using engine_test::Rows;
using engine_test::TPrinted;
using engine_test::TScriptedReport;

// A report with a title, a detail and a summary over a data set of its own.
struct TWalkReport {
  TWalkReport() {
    report.Band(TVXBandType::rbTitle, "Title");
    report.Band(TVXBandType::rbDetail, "Detail");
    report.Band(TVXBandType::rbSummary, "Summary");
    data = new TSnapshotDataSet(&report);
  }
  // Call this before Walk. A report left without a data set and without a handler prints its
  // detail once, as the last case of RecordsFromOnNeedData shows.
  void Open(const std::vector<std::pair<std::string, int>>& rows) {
    data->SetSnapshot(Rows(rows));
    data->Open();
    report.SetDataSet(data);
  }
  TScriptedReport report;
  TSnapshotDataSet* data;
};

TEST(Walk, AnEmptyDataSetPrintsTheBandsOnceOnlyWithPrintIfEmpty) {
  for (bool printIfEmpty : {true, false}) {
    TWalkReport w;
    w.Open({});
    w.report.SetPrintIfEmpty(printIfEmpty);
    w.report.Walk();
    EXPECT_EQ(w.report.Names(), printIfEmpty ? (std::vector<std::string>{"Title", "Detail", "Summary"})
                                             : std::vector<std::string>{})
        << printIfEmpty;
  }
}

TEST(Walk, RecordsFromOnNeedData) {
  struct Row {
    const char* name;
    int records;  // -1: the handler leaves MoreData as it finds it
    std::vector<std::string> printed;
  };
  const Row rows[] = {
      {"NoFirstRecord", 0, {}},
      {"Untouched", -1, {"Title", "Detail", "Summary"}},
      {"Three", 3, {"Title", "Detail", "Detail", "Detail", "Summary"}},
  };
  for (const Row& r : rows) {
    TWalkReport w;
    int calls = 0;
    std::vector<bool> before;
    w.report.OnNeedData.Handler = [&](TObject* sender, bool& more) {
      EXPECT_EQ(sender, &w.report) << r.name;
      before.push_back(more);
      // The walk ends at the first call that leaves more False. With 3, calls 0 to 2 give True and
      // call 3 gives False, so three details print. With -1 the True handed in yields one record
      // and the False of the second call ends the walk. A False on the very first call suppresses
      // the title and summary too.
      if (r.records >= 0) more = calls < r.records;
      ++calls;
    };
    w.report.Walk();
    EXPECT_EQ(w.report.Names(), r.printed) << r.name;
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before[0]) << r.name << ": True before the first call";
    for (std::size_t i = 1; i < before.size(); ++i) EXPECT_FALSE(before[i]) << r.name << ": False before later calls";
  }
  TWalkReport none;  // neither an open data set nor a handler
  none.report.Walk();
  EXPECT_EQ(none.report.Names(), (std::vector<std::string>{"Title", "Detail", "Summary"}));
}

TEST(Walk, ProgressIsAnnouncedOncePerChange) {
  for (int count : {10, 200}) {
    TWalkReport w;
    std::vector<std::pair<std::string, int>> rows(static_cast<std::size_t>(count), {"A", 1});
    w.Open(rows);
    printer_test::TFakeClient client;
    w.report.Printer.SetClientWindow(&client);
    w.report.Walk();
    // Progress is posted, so the queue has to be delivered before Seen is read.
    printer_test::DeliverPosted();
    std::vector<int> percents;
    for (const auto& m : client.Seen)
      if (m.Msg == WM_VXPROGRESS) percents.push_back(static_cast<int>(m.WParam));
    std::vector<int> expected;
    // Ten records move by 10 percent each: 10, 20 and so on to 100. With 200 records two share
    // each percent, and the unchanged value is not announced again, which leaves 1 to 100.
    for (int p = count == 10 ? 10 : 1; p <= 100; p += count == 10 ? 10 : 1) expected.push_back(p);
    EXPECT_EQ(percents, expected) << count;
  }
}

TEST(Walk, ProgressIsComputedIn64BitsAndHeldWithinTheGauge) {
  // 30000000 * 100 is 3000000000, more than a 32-bit int holds. A detail past the count is held at
  // 100 and a negative one at 0; a count of zero or less gives -1.
  struct Case {
    const char* name;
    std::int64_t detail, count;
    int percent;
  } cases[] = {{"Start", 0, 10, 0},          {"Half", 5, 10, 50},
               {"Large", 30000000, 40000000, 75}, {"PastTheCount", 25, 10, 100},
               {"Negative", -5, 10, 0},       {"NoCount", 3, 0, -1},
               {"NegativeCount", 3, -4, -1}};
  for (const Case& c : cases) EXPECT_EQ(RunProgressPercent(c.detail, c.count), c.percent) << c.name;
}

// A real SQLite file, a query over it and the report's functions feeding its parameters.
class QueryParameters : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.File("orders.db");
    WriteFileBytes(db_, "");  // the data layer opens databases, it never makes them
    ExecuteSqlite(db_, "create table T (S text, I integer, B boolean, F real, D date, TM time, DT datetime)", nullptr);
    ExecuteSqlite(db_, "insert into T values ('Pen', 12, 1, 10.5, '2024-03-05', '08:30:00', '2024-03-05 14:07:09')",
                  nullptr);
    // The format settings outlast a test, so the old ones are kept for TearDown. Date and time
    // entries are read with the formats set here, whatever the machine's locale.
    saved_ = FormatSettings();
    TFormatSettings s;
    s.ShortDateFormat = "yyyy/mm/dd";
    s.DateSeparator = '/';
    s.LongTimeFormat = "hh:nn:ss";
    SetFormatSettings(s);
    query_.SetDatabaseName(db_);
    // All seven comparisons must hold for the one row to be counted, so N = 1 shows that each
    // value arrived. A count returns a row even when nothing matches, so an active query alone
    // does not show that.
    query_.SQL().Add("select count(*) as N from T where S = :S and I = :I and B = :B and F = :F");
    query_.SQL().Add("and D = :D and TM = :TM and DT = :DT");
    const TFieldType types[] = {TFieldType::ftString, TFieldType::ftInteger, TFieldType::ftBoolean,
                                TFieldType::ftFloat,  TFieldType::ftDate,    TFieldType::ftTime,
                                TFieldType::ftDateTime};
    // Parameters are numbered as they appear in the SQL, from S to DT, so the types must keep that
    // order and both SQL lines must be added first.
    for (int i = 0; i < 7; ++i) query_.Params().Items(i).SetDataType(types[i]);
  }
  void TearDown() override { SetFormatSettings(saved_); }

  void Define(const std::vector<std::pair<std::string, std::string>>& entries) {
    for (const auto& [name, text] : entries) env_.DefineFunction(name, text);
    env_.CompileAll();
  }

  TTempDir dir_;
  std::string db_;
  TFormatSettings saved_;
  TQuery query_{nullptr};
  TVXEvEnvironment env_;
};

TEST_F(QueryParameters, EachTypeIsFilledFromItsEntry) {
  Define({{"S", "'Pen'"},
          {"I", "12"},
          {"B", "1 = 1"},
          {"F", "10.5"},
          {"D", "'2024/03/05'"},
          {"TM", "'08:30:00'"},
          {"DT", "'2024/03/05 14:07:09'"}});
  FillQueryParameters(query_, env_);
  ASSERT_TRUE(query_.Active());
  EXPECT_EQ(query_.FieldByName("N")->AsInteger(), 1);
  env_.ReleaseAll();
}

TEST_F(QueryParameters, MismatchesAndUnknownNamesKeepTheirValues) {
  query_.ParamByName("D").SetAsDate(EncodeDate(2000, 1, 1));
  query_.ParamByName("S").SetAsString("kept");
  query_.ParamByName("TM").SetDataType(TFieldType::ftUnknown);
  query_.ParamByName("TM").SetAsString("untyped");
  // Set again after SetAsString, so that the parameter has no type when the fill runs, whatever
  // the string did to it. Its entry matches by name but is still passed over.
  query_.ParamByName("TM").SetDataType(TFieldType::ftUnknown);
  Define({{"D", "7"}, {"TM", "'08:30:00'"}, {"OTHER", "'x'"}});  // an integer for a date; no S at all
  FillQueryParameters(query_, env_);
  EXPECT_TRUE(query_.Active());
  EXPECT_EQ(query_.ParamByName("D").AsDateTime(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(query_.ParamByName("S").AsString(), "kept");
  EXPECT_EQ(query_.ParamByName("TM").AsString(), "untyped");
  EXPECT_EQ(query_.ParamByName("TM").DataType(), TFieldType::ftUnknown);
  env_.ReleaseAll();
}

TEST_F(QueryParameters, ABadDateRaisesAndLeavesTheQueryClosed) {
  Define({{"D", "'not a date'"}});
  // S has no entry here; the error comes from D, whose text cannot be converted to a date.
  query_.Params().Items(0).SetAsString("x");
  EXPECT_THROW(FillQueryParameters(query_, env_), EConvertError);
  EXPECT_FALSE(query_.Active());
  env_.ReleaseAll();
}

TEST_F(QueryParameters, OnlyAQueryWhoseParametersNameEntriesIsFilledInARun) {
  TWalkReport w;
  w.report.SetDataSet(&query_);
  // The entry is lower case and the parameter is S, so names match without regard to case. One
  // matching entry among seven parameters is enough.
  w.report.Functions().DefineFunction("s", "'Pen'");
  w.report.Begin();
  auto& controller = dynamic_cast<TVXController&>(w.report.MainController());
  EXPECT_TRUE(controller.FillQueryParams());
  w.report.End();
  // The query belongs to the fixture and outlives w, so it is taken off the report before w is
  // destroyed.
  w.report.SetDataSet(nullptr);
}

}  // namespace
