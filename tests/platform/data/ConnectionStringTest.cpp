/*
 * Checks how a connection string is parsed, mapped to what a database driver takes, and written
 * back. Mapping turns the ADO text and the Provider property into a target, a place to name in
 * errors and a list of secrets. That list then feeds the function that masks passwords in
 * messages, and a separate one strips them from the string that gets stored. The tests call these
 * functions directly and open no database.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/data/ConnectionString.h"
#include "platform/data/DataSnapshot.h"
#include "tests/TestSupport.h"

namespace {

// Each case gives one input and the exact result. The cases also fix the defaults: a SQL Server
// string gets the FreeTDS driver and TDS version 7.4 unless it names its own, as "TDS 8" and the
// case with TDS_Version show.
TEST(ConnectionString, AdoStringsMapToOdbcStrings) {
  struct Case {
    const char* Name;
    const char* Ado;
    // Used when the string names no provider. If both are empty, the string is taken as SQLite.
    const char* Provider;  // the connection's Provider property
    TDatabaseKind Kind;
    // An ODBC string, or the bare file path for SQLite. Targets for the FreeTDS driver end in a
    // semicolon, since a braced last value is read up to "};".
    const char* Target;
    const char* Password;  // what must be among the secrets; null when none
    // Empty when the string gives no server, data source or driver to name, and for SQLite.
    const char* Place;     // what a failed connect names
  } cases[] = {
      {"SqlServerAsTheMainWindowHasIt",
       "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=deptdb;Data Source=db1,1433;"
       "Password=\"p;w}d\"",
       "SQLOLEDB.1", TDatabaseKind::Odbc, "Driver={FreeTDS};TDS_Version=7.4;UID=sa;Database=deptdb;Server=db1,1433;PWD={p;w}d};",
       "p;w}d", "server db1,1433"},
      {"SqlServerFromTheProviderProperty", "Data Source=db1\\SALES;User ID=sa;Password=secret", "SQLOLEDB",
       TDatabaseKind::Odbc, "Driver={FreeTDS};TDS_Version=7.4;Server=db1\\SALES;UID=sa;PWD=secret;", "secret",
       "server db1\\SALES"},
      {"StringProviderWinsOverTheProperty", "Provider=MSDASQL;DSN=Reports", "SQLOLEDB.1", TDatabaseKind::Odbc,
       "DSN=Reports", nullptr, "data source Reports"},
      {"SingleQuotesDoubledInside", "Provider=SQLOLEDB;Server=s;PWD='it''s'", "", TDatabaseKind::Odbc,
       "Driver={FreeTDS};TDS_Version=7.4;Server=s;PWD=it's;", "it's", "server s"},
      // FreeTDS reads braces to the first "};" and undoubles nothing; other drivers double "}".
      {"BracedValueKeepsItsSemicolon", "Provider=SQLOLEDB;Server=s;Password={a;b}}c}", "", TDatabaseKind::Odbc,
       "Driver={FreeTDS};TDS_Version=7.4;Server=s;PWD={a;b}c};", "a;b}c", "server s"},
      {"SpacesAroundAreNotPartOfTheValue", "  Provider = SQLOLEDB ; User ID = sa ; Password = \" pw \" ", "",
       TDatabaseKind::Odbc, "Driver={FreeTDS};TDS_Version=7.4;UID=sa;PWD={ pw };", " pw ", ""},
      {"TheLastOfTwoNamesForOneItemWins", "Provider=SQLOLEDB;Data Source=a;Server=b;Initial Catalog=x", "",
       TDatabaseKind::Odbc, "Driver={FreeTDS};TDS_Version=7.4;Server=b;Database=x;", nullptr, "server b"},
      {"AnotherDriverForSqlServer", "Provider=SQLOLEDB;Driver=TDS 8;Server=s", "", TDatabaseKind::Odbc,
       "Driver={TDS 8};TDS_Version=7.4;Server=s", nullptr, "server s"},
      {"UnknownItemsGoToTheDriver", "Provider=SQLOLEDB;Server=s;TDS_Version=7.4;Port=1500", "", TDatabaseKind::Odbc,
       "Driver={FreeTDS};Server=s;TDS_Version=7.4;Port=1500;", nullptr, "server s"},
      {"OdbcDsn", "Provider=MSDASQL.1;Data Source=Reports;User ID=u;Password=x", "", TDatabaseKind::Odbc,
       "DSN=Reports;UID=u;PWD=x", "x", "data source Reports"},
      {"OdbcDriverString", "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Initial Catalog=vx",
       "", TDatabaseKind::Odbc, "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=vx", nullptr,
       "server 127.0.0.1, port 5432"},
      {"OdbcExtendedPropertiesAsTheyStand",
       "Provider=MSDASQL;Extended Properties=\"DRIVER={PostgreSQL Unicode};SERVER=h;PWD={x;y}\";User ID=u", "",
       TDatabaseKind::Odbc, "DRIVER={PostgreSQL Unicode};SERVER=h;PWD={x;y};UID=u", "x;y", "server h"},
      {"OdbcDriverAlone", "Provider=MSDASQL;Driver=SQLite3", "", TDatabaseKind::Odbc, "Driver={SQLite3}", nullptr,
       "the ODBC driver SQLite3"},
      {"SqliteFile", "Provider=SQLite;Data Source='/tmp/a;b.db'", "SQLOLEDB.1", TDatabaseKind::Sqlite, "/tmp/a;b.db",
       nullptr, ""},
      {"SqliteWhenNoProviderIsNamed", "Data Source=/tmp/demo.db", "", TDatabaseKind::Sqlite, "/tmp/demo.db", nullptr,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDatabaseTarget t = MapConnectionString(c.Ado, c.Provider);
    EXPECT_EQ(t.Kind, c.Kind);
    EXPECT_EQ(t.Target, c.Target);
    EXPECT_EQ(t.Place, c.Place);
    // The list must hold the value as the user knows it, without the quoting of the input:
    // {a;b}}c} is expected there as a;b}c.
    if (c.Password) {
      EXPECT_NE(std::find(t.Secrets.begin(), t.Secrets.end(), c.Password), t.Secrets.end());
      // Whatever form the driver repeats, it is removed from a message.
      EXPECT_EQ(WithoutSecrets(std::string("[drv] connect ") + t.Target + " failed", t.Secrets).find(c.Password),
                std::string::npos);
    }
  }
}

// Positions count from 1. An unclosed quote or brace is reported where it opens:
// "Provider=SQLOLEDB;" takes 18 characters and "Password=" 9 more, so the quote is at 28. Text
// after a closing quote is reported where that text starts, and an item without a value at its
// first letter.
TEST(ConnectionString, BadStringsAreRefusedWithoutShowingThem) {
  struct Case {
    const char* Name;
    const char* Ado;
    const char* Message;
  } cases[] = {
      {"UnclosedQuote", "Provider=SQLOLEDB;Password=\"s3cr;et", "Invalid connection string at position 28"},
      {"TextAfterTheQuote", "Password='s3cr'et;Server=x", "Invalid connection string at position 16"},
      {"UnclosedBrace", "Password={s3cr", "Invalid connection string at position 10"},
      {"ItemWithoutValue", "Provider=SQLite;s3cr", "Invalid connection string at position 17"},
      {"EmptyKeyword", "=s3cr", "Invalid connection string at position 1"},
      {"FreeTdsCannotReadThisPassword", "Provider=SQLOLEDB;Password=\"s3cr};et\"",
       "The PWD of the connection cannot be passed to the FreeTDS driver: it holds \"};\""},
      {"UnknownProvider", "Provider=Jet.OLEDB.4.0;Password=s3cr", "Provider Jet.OLEDB.4.0 is not supported"},
      {"SqliteWithoutFile", "Provider=SQLite;Password=s3cr", "No database file given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      // The provider property stays empty, so the string alone decides how each case fails.
      MapConnectionString(c.Ado, "");
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      // The whole message is compared, and no expected one contains "s3cr", so a message that
      // quoted the input would fail.
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(ConnectionString, ValuesSurviveFormattingAndTheStoredFormHasNoPassword) {
  // Each item needs its own care when written: outer spaces, an equals sign in a keyword, a mix of
  // semicolon, both quotes and a brace, a value in braces, and an empty value.
  std::vector<TConnectionItem> items = {{"Provider", "SQLOLEDB.1"}, {"Data Source", " spaced "},
                                        {"A=B", "x"},               {"Password", "a;\"b'c}d"},
                                        {"Initial Catalog", "{db}"}, {"Empty", ""}};
  std::string text = FormatConnectionString(items);
  // Parsing must give back the same items in the same order, including the empty one.
  EXPECT_EQ(ParseConnectionString(text), items) << text;
  // Found by the fuzz target: a value that begins with "=" joined its keyword.
  std::vector<TConnectionItem> fuzzed =
      ParseConnectionString(ReadFileBytes(FixturePath("connection/value-starting-with-equals.txt")));
  // Stops the test if the size is wrong, because the next lines index the first item.
  ASSERT_EQ(fuzzed.size(), 1u);
  // Written bare after its keyword, such a value would produce "==", which the parser reads as an
  // equals sign inside the keyword.
  EXPECT_EQ(fuzzed[0].Value.substr(0, 1), "=");
  EXPECT_EQ(ParseConnectionString(FormatConnectionString(fuzzed)), fuzzed);

  // The Password item is gone and the others keep their order. The equals sign in "A=B" is
  // doubled, and quotes appear just where spaces or a leading brace would otherwise be lost or
  // misread.
  EXPECT_EQ(ConnectionStringWithoutPassword(text),
            "Provider=SQLOLEDB.1;Data Source=\" spaced \";A==B=x;Initial Catalog=\"{db}\";Empty=");
  // Passwords are removed inside Extended Properties too, and under the short name in either case.
  // What remains there is DSN=x, which needs no quotes any more.
  EXPECT_EQ(ConnectionStringWithoutPassword("Provider=MSDASQL;Extended Properties=\"DSN=x;PWD={p;q}\";pwd=z"),
            "Provider=MSDASQL;Extended Properties=DSN=x");
  // What cannot be read may hold the password: nothing of it is kept.
  EXPECT_EQ(ConnectionStringWithoutPassword("Server=s;Password=\"unclosed"), "");
}

// Two rules work together: listed secrets are masked wherever they occur, and the value of a PWD
// or Password item is masked even when it is not listed, like "other" and "more" here. In a braced
// value "}}" stands for one brace, so {a;b}}c} ends at its last brace and not at the semicolon
// inside.
TEST(ConnectionString, SecretsLeaveMessages) {
  struct Case {
    const char* Name;
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"EveryOccurrence", "login k3y failed; k3y", "login ******** failed; ********"},
      {"TheLongestFormFirst", "conn PWD={k3y;}}x} refused", "conn PWD=******** refused"},
      {"PasswordItemsOfAnyCase", "DSN=a;Pwd=other;UID=u and password=more", "DSN=a;Pwd=********;UID=u and password=********"},
      {"BracedItemToItsEnd", "PWD={a;b}}c};UID=u", "PWD=********;UID=u"},
      {"NothingToRemove", "relation \"dept\" does not exist", "relation \"dept\" does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The shortest secret comes first in the list on purpose: if it were replaced first, {k3y;}}x}
    // would become {********;}}x} and leave the rest of the password readable.
    EXPECT_EQ(WithoutSecrets(c.Text, {"k3y", "{k3y;}}x}", "k3y;}x"}), c.Expected);
  }
}

}  // namespace
