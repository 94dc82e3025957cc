#pragma once
// A connection through the ODBC driver manager (unixODBC) and the result of a statement
// read into a snapshot.
//
// Everything crosses the driver boundary in UTF-16 (the wide-character interface), so the
// driver's own client character set never matters: the connection string and the SQL
// text are converted from the system code page, texts that come back are converted to it.
// The driver's escape scanning is off (SQL_ATTR_NOSCAN): "{fn ...}", "{d ...}" and the
// like reach the server as typed, and so does "?" inside a literal (no parameters are
// bound). Texts that a driver reports (errors, warnings) go through WithoutSecrets first.
//
// Field types follow the column's SQL type: CHAR / VARCHAR -> ftString, WCHAR / WVARCHAR ->
// ftWideString (both with the column size), LONGVARCHAR / WLONGVARCHAR -> ftMemo, BINARY,
// VARBINARY, LONGVARBINARY -> ftBlob, BIT -> ftBoolean, TINYINT / SMALLINT -> ftSmallint,
// INTEGER -> ftInteger, BIGINT -> ftLargeint, REAL / FLOAT / DOUBLE -> ftFloat, DECIMAL /
// NUMERIC -> ftBCD, DATE -> ftDate, TIME -> ftTime, TIMESTAMP -> ftDateTime, GUID ->
// ftGuid; any other type is read as text (ftString).
//
// Used on one thread at a time; the snapshot it returns belongs to no connection.
#include <memory>
#include <string>
#include <vector>

#include "platform/data/DataSnapshot.h"

class TOdbcConnection {
 public:
  // Connects without prompting. loginTimeout in seconds (0: the driver's own); secrets are
  // removed from every message. Raises EDatabaseError with the driver's messages.
  TOdbcConnection(const std::string& connectionString, int loginTimeout, std::vector<std::string> secrets);
  ~TOdbcConnection();
  TOdbcConnection(const TOdbcConnection&) = delete;
  TOdbcConnection& operator=(const TOdbcConnection&) = delete;

  // Runs the statement and reads its first result that has columns (none: an empty
  // snapshot). Raises EDatabaseError with the driver's messages.
  std::shared_ptr<TDataSnapshot> Fetch(const std::string& sql);

 private:
  struct THandles;
  std::unique_ptr<THandles> h_;
  std::vector<std::string> secrets_;
};

// The field type of an ODBC column (SQL type code, column size); size is set for strings.
TFieldType FieldTypeOfOdbc(int sqlType, unsigned long columnSize, int& size);
