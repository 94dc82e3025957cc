// 64-bit integer columns through a whole report: a data field, an expression over it, a
// group on it with its sums, read from an SQLite INTEGER column and from a PostgreSQL
// bigint column over ODBC as the host reads it (the latter run by
// tests/platform/data/postgres_odbc_test.sh, which starts a private server:
// VX_PG_CONNECTION is an ADO connection string for MSDASQL).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/data/AdoQuery.h"
#include "platform/data/SqliteSource.h"
#include "platform/data/Table.h"
#include "tests/TestSupport.h"
#include "tests/engine/DataReport.h"

namespace {

using namespace engine_test;
using Texts = std::vector<std::string>;

// Records of N: 5000000000 twice, then 6000000000 (past 32 bits, which would print
// 705032704 and 1705032704 if cut).
const char* const kRows = "(1, 5000000000), (2, 5000000000), (3, 6000000000)";

// A group on N; on the detail band N and N + 1; the group's sum in its footer and the
// whole sum in the summary.
Texts PrintedOver(TDataSet& data) {
  TDataReport r;
  r.SetDataSet(&data);
  auto* group = r.Band<TVXGroup>(TVXBandType::rbGroupHeader, "ByN");
  group->SetExpression("N");
  TVXBand* footer = r.Band(TVXBandType::rbGroupFooter, "NFooter");
  group->SetFooterBand(footer);
  TVXBand* detail = r.Band(TVXBandType::rbDetail, "Detail");
  r.Field(detail, &data, "N");
  r.Expr(detail, "N + 1", 700);
  r.Expr(footer, "SUM(N)")->SetResetAfterPrint(true);
  r.Expr(r.Band(TVXBandType::rbSummary, "Summary"), "SUM(N)");
  r.Make();
  return r.AllTexts();
}

const Texts kPrinted{"5000000000", "5000000001", "5000000000", "5000000001", "10000000000",
                     "6000000000", "6000000001", "6000000000", "16000000000"};

TEST(LargeIntegers, AnSqliteIntegerColumnPrintsGroupsAndSumsExactly) {
  TTempDir dir;
  const std::string db = dir.File("counts.db");
  WriteFileBytes(db, "");
  ExecuteSqlite(db, "create table COUNTS (ID integer, N integer)", nullptr);
  ExecuteSqlite(db, std::string("insert into COUNTS values ") + kRows, nullptr);
  TQuery q(nullptr);
  q.SetDatabaseName(db);
  q.SQL().Add("select N from COUNTS order by ID");
  q.Open();
  EXPECT_EQ(PrintedOver(q), kPrinted);
}

TEST(LargeIntegers, DISABLED_APostgresBigintColumnOverOdbcPrintsGroupsAndSumsExactly) {
  const char* connectionString = std::getenv("VX_PG_CONNECTION");
  ASSERT_NE(connectionString, nullptr) << "run by postgres_odbc_test.sh";
  TADOConnection connection(nullptr);
  connection.SetLoginPrompt(false);
  connection.SetConnectionString(connectionString);
  connection.Fetch("drop table if exists counts");
  connection.Fetch("create table counts (id integer, n bigint)");
  connection.Fetch(std::string("insert into counts values ") + kRows);
  TADOQuery q(nullptr);
  q.SetConnection(&connection);
  q.SQL().SetText("select n from counts order by id");
  q.Open();
  EXPECT_EQ(PrintedOver(q), kPrinted);
}

}  // namespace
