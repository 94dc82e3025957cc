#pragma once
// ADO-style connection strings and what a connection makes of them.
//
// A connection string is a list of "keyword=value" items separated by ";". Keywords are
// compared without regard to case and stripped of surrounding spaces; "==" inside a
// keyword stands for one "=". A value is stripped too, unless it is enclosed in double or
// single quotes (the quote doubled inside) or in braces ("}}" inside, as ODBC writes
// them); enclosed values keep ";", "=" and spaces. When a keyword comes twice, the last
// value counts.
//
// Providers (the string's "Provider" item, else the connection's Provider property):
//   "SQLOLEDB" / "SQLOLEDB.1"  Microsoft SQL Server through ODBC and the FreeTDS driver
//   "MSDASQL" / "MSDASQL.1"    any ODBC driver of the driver manager: a DSN or a driver string
//   "SQLite" (or none)         an embedded SQLite database file named by Data Source
//
// Nothing here shows a connection string's content in a message: errors name positions.
#include <string>
#include <string_view>
#include <vector>

struct TConnectionItem {
  std::string Keyword;  // as written, stripped
  std::string Value;    // unquoted
  bool operator==(const TConnectionItem&) const = default;
};

// Raises EDatabaseError "Invalid connection string at position %d" for a value whose
// quote or brace is never closed, or that goes on after it.
std::vector<TConnectionItem> ParseConnectionString(std::string_view text);
// The value of the last item with the keyword (any of the names); empty when none.
std::string ConnectionValue(const std::vector<TConnectionItem>& items,
                            std::initializer_list<std::string_view> keywords);

// A value as an ADO connection string writes it: quoted when it holds ";", a quote,
// "{" or "=" at its start, or spaces at an end.
std::string QuoteConnectionValue(std::string_view value);
// A value as an ODBC connection string writes it: in braces, "}" doubled, when it holds
// ";", "{", "}" or spaces at an end.
std::string OdbcConnectionValue(std::string_view value);
// "keyword=value;..." with every value quoted as needed.
std::string FormatConnectionString(const std::vector<TConnectionItem>& items);

enum class TDatabaseKind { Odbc, Sqlite };

// Where a connection string leads.
struct TDatabaseTarget {
  TDatabaseKind Kind = TDatabaseKind::Sqlite;
  std::string Target;  // the ODBC connection string, or the SQLite database file
  // The password in every form a driver might repeat it; removed from every message.
  std::vector<std::string> Secrets;
  // What a failed connect names (ODBC): "server db1,1433", "server db1, port 5432", "data
  // source sales" or "the ODBC driver X"; empty when the string names none of them.
  std::string Place;
};

// Maps an ADO connection string to the ODBC connection string of its provider (or the
// SQLite file). For "SQLOLEDB": Driver={FreeTDS} (or the string's own Driver),
// TDS_Version=7.4 unless the string names one, then Data Source / Server / Address ->
// Server, Initial Catalog / Database -> Database, User ID / UID -> UID, Password / PWD ->
// PWD, Application Name -> APP, Workstation ID -> WSID. For "MSDASQL": Data Source / DSN ->
// DSN, the same names for database, user and password, and the content of Extended
// Properties (an ODBC string) as it stands. Provider and Persist Security Info are ADO's
// own and dropped; any other item goes on to the driver as written, the last of a name.
// Values are braced as OdbcConnectionValue does, except for FreeTDS, whose reader (1.3)
// takes a braced value up to the first "};" and undoubles nothing: there values are
// braced as they stand, every item ends with ";", and a value holding "};" is refused.
// Raises EDatabaseError "Provider %s is not supported" for another provider, "No
// database file given" for SQLite without a Data Source, and "The %s of the connection
// cannot be passed to the FreeTDS driver: it holds "};"".
TDatabaseTarget MapConnectionString(std::string_view connectionString, std::string_view provider);

// The connection string without its password (Password, PWD, also inside Extended
// Properties); empty when it cannot be read. What the component stream stores.
std::string ConnectionStringWithoutPassword(std::string_view connectionString);

// The text with every secret (longest first) replaced by "********", and every
// "PWD=..." or "Password=..." item it quotes cut to "PWD=********".
std::string WithoutSecrets(std::string_view text, const std::vector<std::string>& secrets);
