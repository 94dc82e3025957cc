/*
 * Drives the ADO connection and query components against a small SQLite file, and against local
 * ports that make a SQL Server connect fail. The fixture fills the file before each test; a test
 * then builds a connection string, hands it to a connection, attaches a query and opens it, which
 * opens the connection as well. The rows are read back through fields, as typed values and as text
 * in the system code page. One password marker runs through the tests that load, store or report a
 * connection, so that a leak shows up in a plain text search.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/data/AdoQuery.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/SqliteSource.h"
#include "platform/rtl/CodePage.h"
#include "tests/TestSupport.h"

namespace {

// The semicolon and the closing brace are characters a connection string gives a meaning to, so
// the value has to be quoted wherever it is used. The tests search for "Marker" alone, because
// quoting can change what surrounds that word but not the word.
constexpr const char* kMarker = "vx-Marker;pw}7Q";

// Runs the test body under another system code page and restores the one before.
class TCodePageScope {
 public:
  // The old name is taken in the initializer list, before the body switches the page; the other
  // way round the destructor would restore the new page.
  explicit TCodePageScope(const std::string& name) : saved_(SystemCodePage().Name) { SetSystemCodePage(name); }
  ~TCodePageScope() { SetSystemCodePage(saved_); }

 private:
  std::string saved_;
};

class AdoSqlite : public ::testing::Test {
 protected:
  // SQLite takes an empty file as a valid database without tables, so the table can be created in
  // it straight away.
  void SetUp() override {
    db_ = dir_.File("dept.db");
    WriteFileBytes(db_, "");
    ExecuteSqlite(db_,
                  "create table dept (DEPT_NO varchar(10), DEPT_NAM varchar(40), STAFF integer, BUDGET numeric(12,2),"
                  " OPENED date, RATE real)",
                  nullptr);
    // The rows carry the edge cases: 102 has nulls beside real values, 103 a quote written doubled
    // for SQL, and 104 nothing but its key. The STAFF values 12, 9 and 10 sort differently as text
    // and as numbers, which the filter test relies on.
    ExecuteSqlite(db_,
                  "insert into dept values ('101', '功能測試組', 12, 1500.25, '2021-07-01', 0.5),"
                  " ('102', '許可審查課', 9, null, null, null), ('103', 'O''Brien 顧問室', 10, 3, '1999-12-31', 2),"
                  " ('104', null, null, null, null, null)",
                  nullptr);
  }
  std::string ConnectionString() const { return "Provider=SQLite;Data Source=" + QuoteConnectionValue(db_); }

  TTempDir dir_;
  std::string db_;
};

TEST_F(AdoSqlite, QueryRowsTypesAndNulls) {
  TADOConnection connection(nullptr);
  connection.SetConnectionString(ConnectionString());
  TADOQuery q(nullptr);
  q.SetConnection(&connection);
  q.SQL().Add("select * from dept");
  q.SQL().Add("order by DEPT_NO");
  q.Open();
  EXPECT_TRUE(connection.Connected());  // opened on demand
  ASSERT_EQ(q.RecordCount(), 4);
  struct Column {
    const char* Name;
    const TClassInfo& Class;
    const char* First;
  } columns[] = {
      {"DEPT_NO", TStringField::StaticClass(), "101"},  {"DEPT_NAM", TStringField::StaticClass(), "功能測試組"},
      {"STAFF", TLargeintField::StaticClass(), "12"},   {"BUDGET", TFloatField::StaticClass(), "1500.25"},
      {"OPENED", TDateField::StaticClass(), nullptr},   {"RATE", TFloatField::StaticClass(), "0.5"},
  };
  for (const Column& c : columns) {
    TField* f = q.FieldByName(c.Name);
    // Class records are compared by address, so the exact class is required; a base or descendant
    // class would fail.
    EXPECT_EQ(&f->ClassInfo(), &c.Class) << c.Name << " is " << f->ClassName();
    if (c.First) {
      EXPECT_EQ(f->AsString(), c.First) << c.Name;
    }
  }
  // The date has no expected text in the table above and is compared as a number instead.
  EXPECT_DOUBLE_EQ(q.FieldByName("OPENED")->AsDateTime(), EncodeDate(2021, 7, 1));
  EXPECT_EQ(q.FieldByName("DEPT_NAM")->Size(), 40);
  // The last row is 104, null in every column but DEPT_NO, which is why the loop leaves that one
  // out.
  q.Last();
  for (const Column& c : columns)
    if (std::string_view(c.Name) != "DEPT_NO") {
      EXPECT_TRUE(q.FieldByName(c.Name)->IsNull()) << c.Name;
    }
  EXPECT_EQ(q.FieldByName("DEPT_NAM")->AsString(), "");
  // One step back from 104 is 103, where the doubled quote of the insert has become a single one.
  q.Prior();
  EXPECT_EQ(q.FieldByName("DEPT_NAM")->AsString(), "O'Brien 顧問室");

  // Closing the connection leaves the rows with the query.
  connection.Close();
  EXPECT_TRUE(q.Active());
  // The cursor has kept its place too: it is still on 103, whose STAFF is 10.
  EXPECT_EQ(q.FieldByName("STAFF")->AsInteger(), 10);
}

TEST_F(AdoSqlite, ChineseTextUnderBig5) {
  // Declared before the connection and the query, so it is destroyed after them and they live
  // entirely under Big5.
  TCodePageScope big5("BIG5");
  TADOConnection connection(nullptr);
  connection.SetConnectionString(ConnectionString());
  TADOQuery q(nullptr);
  q.SetConnection(&connection);
  // The SQL text is Big5 as well: 許 ends in a backslash byte, and both reach SQLite as
  // the characters they are.
  const std::string xu = Utf8ToSystem("許");
  ASSERT_EQ(xu, "\xB3\x5C");
  q.SQL().Add("select DEPT_NO, DEPT_NAM from dept where DEPT_NAM like '" + xu + "%' or DEPT_NAM = '" +
              Utf8ToSystem("功能測試組") + "' order by DEPT_NO");
  q.Open();
  // The pattern finds 102 and the comparison finds 101; DEPT_NO order puts 101 first.
  ASSERT_EQ(q.RecordCount(), 2);
  // Field text comes back in the system code page, not in UTF-8. The first character here ends in
  // a backslash byte as well.
  EXPECT_EQ(q.FieldByName("DEPT_NAM")->AsString(), "\xA5\x5C\xAF\xE0\xB4\xFA\xB8\xD5\xB2\xD5");  // 功能測試組
  q.Next();
  EXPECT_EQ(q.FieldByName("DEPT_NAM")->AsString(), Utf8ToSystem("許可審查課"));
  EXPECT_EQ(q.FieldByName("DEPT_NO")->AsString(), "102");
}

TEST_F(AdoSqlite, AFailingQueryRaisesTheDatabaseMessageAndStaysClosed) {
  TADOConnection connection(nullptr);
  connection.SetConnectionString(ConnectionString());
  TADOQuery q(nullptr);
  q.SetConnection(&connection);
  struct Case {
    const char* Sql;
    const char* Message;
  } cases[] = {
      {"select * from nowhere", "no such table: nowhere"},
      {"select * from dept where", "incomplete input"},
      {"", "No SQL statement available"},
  };
  // One query object goes through all the cases, so a failed Open must also leave it fit for the
  // next text.
  for (const Case& c : cases) {
    q.SQL().SetText(c.Sql);
    try {
      q.Open();
      ADD_FAILURE() << c.Sql;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_FALSE(q.Active()) << c.Sql;
  }
  // The statement is valid, so the missing connection is the one thing left to complain about.
  TADOQuery orphan(nullptr);
  orphan.SQL().Add("select 1");
  try {
    orphan.Open();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Missing Connection or ConnectionString");
  }
  TADOConnection missing(nullptr);
  // SQLite by default creates a file that is not there, and a mistyped path would then look like
  // an empty database.
  missing.SetConnectionString("Provider=SQLite;Data Source=" + dir_.File("absent.db"));
  EXPECT_THROW(missing.Open(), EDatabaseError);
  EXPECT_FALSE(missing.Connected());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("absent.db")));  // nothing is created
}

TEST_F(AdoSqlite, TheMainWindowsComponentsReadFromComponentText) {
  // The reader meets the classes by name in the text, so they are registered before it runs.
  RegisterAdoClasses();
  TComponent root(nullptr);
  // As the designer writes them; the connection string of the installation is set before
  // loading ends, when the connection connects.
  std::string text =
      "object Form1: TComponent\n"
      "  object ADOConnection1: TADOConnection\n"
      "    Connected = True\n"
      "    ConnectionString = 'Provider=SQLite;Password=" + QuoteConnectionValue(kMarker) + ";Data Source=" + db_ + "'\n"
      "    LoginPrompt = False\n"
      "    Provider = 'SQLOLEDB.1'\n"
      "    Left = 96\n"
      "    Top = 16\n"
      "  end\n"
      "  object ADOQuery1: TADOQuery\n"
      "    Connection = ADOConnection1\n"
      "    CursorType = ctStatic\n"
      "    Parameters = <>\n"
      "    SQL.Strings = (\n"
      "      'select *'\n"
      "      'from dept'\n"
      "      'where 1>0'\n"
      "      '')\n"
      "    Left = 136\n"
      "    Top = 16\n"
      "  end\n"
      "end\n";
  ReadComponentText(text, root);
  auto* connection = dynamic_cast<TADOConnection*>(root.FindComponent("ADOConnection1"));
  auto* q = dynamic_cast<TADOQuery*>(root.FindComponent("ADOQuery1"));
  ASSERT_TRUE(connection && q);
  // "Connected = True" comes before the connection string in the text, so connecting at that
  // moment would have nothing to connect to. The string names SQLite while the Provider property
  // names SQLOLEDB.1, and the string decides.
  EXPECT_TRUE(connection->Connected());
  EXPECT_FALSE(connection->LoginPrompt());
  // The text sets no timeout, so this is the default.
  EXPECT_EQ(connection->ConnectionTimeout(), 15);
  EXPECT_EQ(q->CursorType(), TCursorType::ctStatic);
  ASSERT_EQ(q->SQL().Count(), 4);  // the empty fourth line that receives the filter clause
  EXPECT_EQ(q->SQL()[3], "");
  q->Open();
  EXPECT_EQ(q->RecordCount(), 4);

  // As numbers, 12 and 10 exceed 9 and two rows remain; as text both sort before '9' and none
  // would. The null of row 104 fails the comparison either way.
  q->SQL().Put(3, "and STAFF > '9'");  // a quoted number still compares as a number
  q->Close();
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2);

  std::string written = WriteComponentText(root);
  EXPECT_EQ(written.find("Marker"), std::string::npos) << written;
  // Data Source directly after Provider shows that the whole Password item is left out, not just
  // its value.
  EXPECT_NE(written.find("ConnectionString = 'Provider=SQLite;Data Source="), std::string::npos) << written;
  EXPECT_NE(written.find("'where 1>0'\r\n      'and STAFF > ''9''')"), std::string::npos) << written;

  // A query whose connection goes forgets it.
  delete connection;
  // Otherwise the query would keep a pointer to a destroyed object.
  EXPECT_EQ(q->Connection(), nullptr);
}

// A loopback port with a listener that never answers, and one that nobody listens on.
class TLoopbackPort {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, and getsockname then reads back
  // which one it was. With a listener, the system completes connects from the backlog although
  // nothing accepts them, so a client gets through and waits for a reply; without one, the connect
  // is refused.
  explicit TLoopbackPort(bool listen) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (listen) {
      ::listen(fd_, 4);
    } else {
      ::close(fd_);  // the port is free again, and closed
      // Tells the destructor that there is no socket left to close.
      fd_ = -1;
    }
  }
  ~TLoopbackPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// A refused connect and a silent server fail in different ways, yet both must end in the same kind
// of message.
TEST(AdoSqlServer, FailedConnectsAreClearAndKeepThePasswordOut) {
  struct Case {
    const char* Name;
    bool Listening;
    int Timeout;
  } cases[] = {{"ClosedPort", false, 15}, {"ServerThatNeverAnswers", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoopbackPort port(c.Listening);
    TADOConnection connection(nullptr);
    connection.SetProvider("SQLOLEDB.1");
    connection.SetLoginPrompt(false);
    connection.SetConnectionTimeout(c.Timeout);
    connection.SetConnectionString("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=dept;"
                                   "Data Source=127.0.0.1," + std::to_string(port.Port()) +
                                   ";Password=" + QuoteConnectionValue(kMarker));
    auto start = std::chrono::steady_clock::now();
    std::string message;
    try {
      connection.Open();
      ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& e) {
      message = e.Message();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The silent server has 2 seconds, so the attempt must be over within 5; without a working
    // timeout it would hang here.
    EXPECT_LT(seconds, c.Timeout + 3.0);
    EXPECT_FALSE(connection.Connected());
    EXPECT_NE(message.find("Unable to connect"), std::string::npos) << message;
    EXPECT_EQ(message.find("Marker"), std::string::npos) << message;
  }
}

}  // namespace
