// Opening an ADO query of 100,000 rows (four columns: an integer, a code, a Chinese name
// and a double) into its snapshot, against a bare loop over the same statement in the
// same run: sqlite3_step with column reads for SQLite, SQLFetch / SQLGetData for
// PostgreSQL over ODBC. The ADO side includes converting every text to the system code
// page and storing it; the bare loops only touch the values.
//
// The PostgreSQL cases start a private server with tests/platform/data/postgres_server.sh;
// when it cannot start they are skipped with the reason.
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "platform/data/AdoQuery.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/SqliteSource.h"
#include "platform/rtl/CodePage.h"

namespace {

// The fixtures are built lazily: SqliteFile and Postgres each fill a table with the same generated
// rows on first call and keep the result in a function-local static, so both benchmarks of an
// engine read one table. Those first calls come before the measured loops, which keeps setup out
// of the times. OpenAdo holds the measured ADO loop for both engines, while each bare loop talks
// to its own C interface. TRatioReporter then finds the times by function name and divides them.
// main removes the temporary files last, once no benchmark needs them.
constexpr int kRows = 100000;
// ID has no index in either table, so the sort is part of the statement's cost on both sides of
// each comparison.
constexpr const char* kSelect = "select ID, CODE, NAME, AMOUNT from rows100k order by ID";
const char* const kNames[] = {"台北總務部", "功能測試組", "許可審查課", "高雄客服中心", "新竹研發部"};

// mkdtemp writes the final name into pattern, which is why it is a local array and is copied into
// a string. If it fails the result is plain "/tmp", and main tests for exactly that value before
// it deletes the folder.
std::string TempFolder() {
  static std::string dir = [] {
    char pattern[] = "/tmp/vx-adobench.XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

// ---- SQLite

const std::string& SqliteFile() {
  static std::string file = [] {
    std::string path = TempFolder() + "/rows.db";
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The transaction opened here stays open until the commit after the loop. Without it each
    // insert would be a transaction of its own, with its own write to disk.
    sqlite3_exec(db,
                 "create table rows100k (ID integer, CODE varchar(10), NAME varchar(40), AMOUNT double precision);"
                 "begin;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into rows100k values (?, ?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < kRows; ++i) {
      std::string code = "D" + std::to_string(100000 + i);
      // Row 7 becomes "D100007", the third name followed by "7", and 8.75; row 100 gets the first
      // name followed by "3", since 100 % 97 is 3. The insert in Postgres must follow the same
      // formulas for the engines to hold equal rows.
      std::string name = std::string(kNames[i % 5]) + std::to_string(i % 97);
      sqlite3_bind_int(st, 1, i);
      // SQLITE_TRANSIENT makes SQLite take its own copy: sqlite3_reset keeps the bindings, while
      // code and name end with each pass.
      sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 4, i * 1.25);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    // The statement has to be finalized before sqlite3_close, which refuses to close a connection
    // that still has one.
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
  }();
  return file;
}

void BM_SqliteBareLoop(benchmark::State& state) {
  sqlite3* db = nullptr;
  // Opened as the data layer opens its databases: for one thread, without SQLite's locks.
  sqlite3_open_v2(SqliteFile().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Everything read is summed here and handed to DoNotOptimize, so the compiler cannot drop the
  // column reads as unused.
  std::size_t touched = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      touched += static_cast<std::size_t>(sqlite3_column_int64(st, 0));
      // Adds the byte length, plus 1 when the text pointer is not null: "D100007" adds 8.
      touched += static_cast<std::size_t>(sqlite3_column_bytes(st, 1)) + (sqlite3_column_text(st, 1) != nullptr);
      touched += static_cast<std::size_t>(sqlite3_column_bytes(st, 2)) + (sqlite3_column_text(st, 2) != nullptr);
      touched += static_cast<std::size_t>(sqlite3_column_double(st, 3));
    }
    sqlite3_finalize(st);
  }
  benchmark::DoNotOptimize(touched);
  sqlite3_close(db);
  state.counters["rows/s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

// The connection is declared before the query that points to it, so the query is destroyed first.
// Connecting happens outside the measured loop; closing the previous result is inside it. An
// Exception, from connecting or from a pass, becomes the benchmark's error message and no rate is
// reported.
void OpenAdo(benchmark::State& state, const std::string& connectionString) {
  TADOConnection connection(nullptr);
  connection.SetConnectionString(connectionString);
  TADOQuery q(nullptr);
  q.SetConnection(&connection);
  q.SQL().Add(kSelect);
  try {
    connection.Open();
    for (auto _ : state) {
      q.Close();
      q.Open();
      // A short result would look like a fast one, so the row count is checked on each pass.
      if (q.RecordCount() != kRows) state.SkipWithError("the query did not return every row");
    }
  } catch (const Exception& e) {
    state.SkipWithError(e.Message().c_str());
    return;
  }
  state.counters["rows/s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SqliteAdoOpen(benchmark::State& state) {
  OpenAdo(state, "Provider=SQLite;Data Source=" + QuoteConnectionValue(SqliteFile()));
}

// ---- PostgreSQL over ODBC

struct TPostgres {
  std::string Ado;   // ADO connection string (MSDASQL)
  std::string Odbc;  // the same for the bare loop
  // Empty when the server runs and the table is filled; otherwise the reason both PostgreSQL
  // benchmarks give for skipping.
  std::string Failure;
  FILE* Server = nullptr;  // the serving script's output; never closed (pclose would wait for it)
};

// The outcome is kept for the whole run, a failure included, so a server that did not start is not
// tried again by the second benchmark.
TPostgres& Postgres() {
  static TPostgres pg = [] {
    TPostgres p;
    // The script serves until this process has ended, then stops the server and removes it.
    std::string command = "bash " VX_SOURCE_DIR "/tests/platform/data/postgres_server.sh serve " +
                          std::to_string(getpid()) + " 2>&1";
    p.Server = popen(command.c_str(), "r");
    if (!p.Server) {
      p.Failure = "cannot run postgres_server.sh";
      return p;
    }
    char line[2048];
    // The script's first line is the ADO string and its second the ODBC one. Because stderr is
    // merged into the same pipe, an error message can arrive as the first line instead; the
    // "Provider=" prefix test below tells the two apart and puts that line into Failure.
    if (std::fgets(line, sizeof line, p.Server)) p.Ado = line;
    if (std::fgets(line, sizeof line, p.Server)) p.Odbc = line;
    for (std::string* s : {&p.Ado, &p.Odbc})
      while (!s->empty() && (s->back() == '\n' || s->back() == '\r')) s->pop_back();
    if (p.Ado.rfind("Provider=", 0) != 0) {
      p.Failure = "the PostgreSQL server did not start: " + p.Ado;
      return p;
    }
    try {
      TADOConnection c(nullptr);
      c.SetConnectionString(p.Ado);
      c.Fetch("create table rows100k (ID integer, CODE varchar(10), NAME varchar(40), AMOUNT double precision)");
      std::string values;
      // Builds the quoted, comma-separated list for the SQL array. The names contain no
      // apostrophe, so plain quotes are enough.
      for (int i = 0; i < 5; ++i) values += std::string(i ? "," : "") + "'" + kNames[i] + "'";
      // PostgreSQL arrays start at 1, hence i % 5 + 1: row 7 takes element 3, the same name as
      // kNames[2]. generate_series includes its upper bound, so it ends at kRows - 1.
      c.Fetch("insert into rows100k select i, 'D' || (100000 + i), (array[" + values +
              "])[i % 5 + 1] || (i % 97), i * 1.25 from generate_series(0, " + std::to_string(kRows - 1) + ") as i");
    } catch (const Exception& e) {
      p.Failure = "cannot fill the PostgreSQL table: " + e.Message();
    }
    return p;
  }();
  return pg;
}

void BM_PostgresBareLoop(benchmark::State& state) {
  TPostgres& pg = Postgres();
  if (!pg.Failure.empty()) {
    state.SkipWithError(pg.Failure.c_str());
    return;
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version must be set on the environment before a connection handle can be allocated
  // from it.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(pg.Odbc.data()), SQL_NTS, nullptr, 0,
                                  nullptr, SQL_DRIVER_NOPROMPT);
  // SQL_SUCCESS_WITH_INFO is a connection too, one that came with a driver message.
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    state.SkipWithError("the bare loop cannot connect");
    return;
  }
  // Widening char by char is enough because the statement is plain ASCII. The extra element
  // carries the terminating zero that SQL_NTS relies on.
  std::vector<SQLWCHAR> text(std::strlen(kSelect) + 1);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<SQLWCHAR>(kSelect[i]);
  std::size_t touched = 0;
  for (auto _ : state) {
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    SQLExecDirectW(st, text.data(), SQL_NTS);
    SQLWCHAR buffer[2048];
    SQLLEN ind = 0;
    while (SQLFetch(st) != SQL_NO_DATA) {
      SQLBIGINT id = 0;
      SQLDOUBLE amount = 0;
      SQLGetData(st, 1, SQL_C_SBIGINT, &id, sizeof id, &ind);
      SQLGetData(st, 2, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
      // ind receives the length in bytes, not characters: with a two-byte SQLWCHAR, "D100007" adds
      // 14.
      touched += static_cast<std::size_t>(ind);
      SQLGetData(st, 3, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
      touched += static_cast<std::size_t>(ind);
      SQLGetData(st, 4, SQL_C_DOUBLE, &amount, sizeof amount, &ind);
      touched += static_cast<std::size_t>(id) + static_cast<std::size_t>(amount);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
  }
  benchmark::DoNotOptimize(touched);
  // ODBC wants this order: disconnect, then free the connection, then the environment it came
  // from.
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  state.counters["rows/s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PostgresAdoOpen(benchmark::State& state) {
  TPostgres& pg = Postgres();
  if (!pg.Failure.empty()) {
    state.SkipWithError(pg.Failure.c_str());
    return;
  }
  OpenAdo(state, pg.Ado);
}

// Real time matters for PostgreSQL, whose server works in another process that this one's CPU time
// would miss. Both benchmarks of an engine need the same unit, because the ratio divides their
// times as reported.
BENCHMARK(BM_SqliteBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteAdoOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostgresBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostgresAdoOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output as usual, then each ADO open as a multiple of its bare loop.
class TRatioReporter : public bench_report::TTimeKeepingReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nOpening %d rows against the bare loop over the same statement (target: within 1.5x):\n", kRows);
    for (const char* engine : {"Sqlite", "Postgres"}) {
      // The name is put together from the engine, as in "BM_SqliteBareLoop", and must match the
      // registered function; after a rename the line would read "not measured". Skipped benchmarks
      // end there too, since the base class stores no time for a run with an error.
      auto bare = Time(std::string("BM_") + engine + "BareLoop");
      auto ado = Time(std::string("BM_") + engine + "AdoOpen");
      if (bare && ado)
        std::printf("  %-10s %.2fx\n", engine, *ado / *bare);
      else
        std::printf("  %-10s not measured\n", engine);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // When mkdtemp failed the folder is the shared /tmp itself, which must not be removed.
  if (TempFolder() != "/tmp") std::filesystem::remove_all(TempFolder());
  // The communication log that Debian's driver settings switch on, named for this process.
  const std::string ours = std::to_string(getpid()) + ".log";
  // Passing error makes opening the folder and removing a file report failure through it instead
  // of throwing, so a leftover log does not end the program with an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
    const std::string name = entry.path().filename().string();
    // The size test has to come before the compare: the sizes are unsigned, and name.size() -
    // ours.size() would wrap for a shorter name.
    if (name.rfind("psqlodbc_AdoBench_", 0) == 0 && name.size() > ours.size() &&
        name.compare(name.size() - ours.size(), ours.size(), ours) == 0)
      std::filesystem::remove(entry.path(), error);
  }
  return 0;
}
