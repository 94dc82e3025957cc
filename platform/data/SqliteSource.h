#pragma once
// Reading a result from an SQLite database into a snapshot.
//
// The database is a file path in the system code page; it must exist (nothing is
// created). The statement is the first of the SQL text; parameters ":NAME" are bound from
// `params` by name (case ignored); one without a parameter of that name is NULL.
//
// Field types follow the declared column types: names first (DATE, DATETIME / TIMESTAMP,
// TIME, BOOLEAN / BOOL / BIT, MONEY / CURRENCY, MEMO / CLOB / NTEXT / LONGTEXT, GUID /
// UNIQUEIDENTIFIER), then SQLite's affinity rules (a type holding INT is an integer, CHAR
// or TEXT a string, BLOB a blob, REAL, FLOA or DOUB a float, anything else numeric, which
// is a float too). SQLite keeps every integer in up to 64 bits whatever width its column
// declares (INTEGER, INT, SMALLINT, BIGINT alike), so integer columns read into the 64-bit
// field class, which cuts none of them. A column without a declared type (an expression)
// takes the kind of its first non-null value. Texts arrive in UTF-8
// and are converted to the system code page; blobs are taken byte for byte; dates and
// times are read from ISO 8601 texts (a number is taken as a TDateTime), and a text that
// is no date reads as NULL.
//
// Failures raise EDatabaseError with SQLite's message.
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/DataSnapshot.h"

class TParams;
struct sqlite3;

// An open database, for a connection that runs several statements; the functions below
// open one for a single statement. Used by one thread at a time.
class TSqliteDatabase {
 public:
  // Raises EDatabaseError "Cannot open database <path>: <reason>", also when the file is
  // there but is no database.
  explicit TSqliteDatabase(const std::string& database);
  ~TSqliteDatabase();
  TSqliteDatabase(const TSqliteDatabase&) = delete;
  TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

  std::shared_ptr<TDataSnapshot> Fetch(const std::string& sql, const TParams* params);
  int Execute(const std::string& sql, const TParams* params);
  sqlite3* Handle() const { return db_; }
  [[noreturn]] void Fail() const;

 private:
  sqlite3* db_ = nullptr;
};

std::shared_ptr<TDataSnapshot> FetchSqliteSnapshot(const std::string& database, const std::string& sql,
                                                   const TParams* params);
// Runs a statement that returns no rows (for fixtures and maintenance); returns the number
// of rows changed.
int ExecuteSqlite(const std::string& database, const std::string& sql, const TParams* params);

// The field type of a declared column type ("VARCHAR(30)" -> ftString, size 30).
TFieldType FieldTypeOfDeclared(std::string_view declared, int& size);
