/*
 * Connects through the ODBC driver manager, runs SQL and copies the first result that has columns
 * into a TDataSnapshot. The constructor allocates the environment, then the connection, and
 * connects; Fetch makes one statement per call, maps the columns' SQL types to field types and
 * those to a way of reading, then copies the rows cell by cell. Text crosses as UTF-16 and is
 * converted at the edges. Failures become an EDatabaseError whose text has passed through
 * WithoutSecrets, and the handles belong to structs with destructors, so a throw at any step still
 * frees them.
 */
#include "OdbcSource.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/data/ConnectionString.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

// ToWide, FromWide and readLong count two bytes to a unit, so a build with four-byte SQLWCHAR must
// stop here.
static_assert(sizeof(SQLWCHAR) == 2, "the driver manager's wide characters are UTF-16");

namespace {

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The converter takes the target encoding first and the source second. The vector gets one unit
// more than the text needs, left at zero, because callers pass SQL_NTS and the driver looks for
// that terminator: "ab" converts to 4 bytes and gives 3 units.
std::vector<SQLWCHAR> ToWide(const std::string& text) {
  TTextConverter converter(NativeUtf16Name(), SystemCodePage().Name);
  std::string bytes = converter.Convert(text);
  std::vector<SQLWCHAR> wide(bytes.size() / 2 + 1, 0);
  std::memcpy(wide.data(), bytes.data(), bytes.size() / 2 * 2);
  return wide;
}

// The wide characters of a driver's buffer as the system code page's bytes.
std::string FromWide(const SQLWCHAR* text, std::size_t units) {
  TTextConverter converter(SystemCodePage().Name, NativeUtf16Name());
  return converter.Convert(std::string_view(reinterpret_cast<const char*>(text), units * 2));
}

// Every diagnostic record of a handle, without repeats, one a line.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<std::string> lines;
  // Records are numbered from 1, and the first call without success ends the list; the bound of 63
  // records keeps a driver that never reports an end from looping here forever.
  for (SQLSMALLINT rec = 1; rec < 64; ++rec) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRecW(type, handle, rec, state, &native, message, 1024, &length);
    if (!Succeeded(rc)) break;
    // The driver reports the message's full length even when it had to cut the text, so the count
    // is held to the 1023 units that fit beside the terminator. A length of 3000 reads 1023 units,
    // a negative one reads none.
    std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), 1023);
    std::string line = FromWide(message, units);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  return text;
}

// Owns one statement handle for the length of a Fetch, so early returns and exceptions free it
// alike.
struct TStatementHandle {
  SQLHSTMT Handle = SQL_NULL_HSTMT;
  ~TStatementHandle() {
    if (Handle != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, Handle);
  }
};

// The SQL type's reading: which C type SQLGetData delivers.
enum class TReadAs { WideText, Binary, Integer, Bit, Double, Decimal, Date, Time, Timestamp };

// Must agree with the cell storage that the field classes read: the integer and bit readings end
// in SetInteger, the floating, decimal and date ones in SetFloat, the rest in SetText. Strings,
// wide strings, memos and GUIDs take the default and are read as wide text.
TReadAs ReadAsOf(TFieldType type) {
  switch (type) {
    case TFieldType::ftBlob: return TReadAs::Binary;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return TReadAs::Integer;
    case TFieldType::ftBoolean: return TReadAs::Bit;
    case TFieldType::ftFloat: return TReadAs::Double;
    case TFieldType::ftBCD: return TReadAs::Decimal;
    case TFieldType::ftDate: return TReadAs::Date;
    case TFieldType::ftTime: return TReadAs::Time;
    case TFieldType::ftDateTime: return TReadAs::Timestamp;
    default: return TReadAs::WideText;
  }
}

// Dates before 1899-12-30 are negative, and their time of day counts away from zero.
TDateTime Combine(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

}  // namespace

// ODBC wants the reverse order of creation on the way down: disconnect, free the connection, free
// the environment. The null checks let a half-built set be destroyed, which happens when the
// constructor throws, since h_ is by then a complete member.
struct TOdbcConnection::THandles {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  bool Connected = false;
  ~THandles() {
    if (Connected) SQLDisconnect(Dbc);
    if (Dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    if (Env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
};

// The size stays 0 except for the types that go through sized: VARCHAR with column size 50 gives
// ftString and 50, while an INTEGER column's size of 10 is dropped. The date and time cases list
// both the ODBC 3 codes and the older ones, as drivers may report either.
TFieldType FieldTypeOfOdbc(int sqlType, unsigned long columnSize, int& size) {
  size = 0;
  auto sized = [&](TFieldType t) {
    // Sizes a driver reports for unbounded texts (2^31 - 1 and the like) are no declared size.
    size = columnSize > 0 && columnSize <= 65535 ? static_cast<int>(columnSize) : 0;
    return t;
  };
  switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR: return sized(TFieldType::ftString);
    case SQL_WCHAR:
    case SQL_WVARCHAR: return sized(TFieldType::ftWideString);
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return TFieldType::ftMemo;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return TFieldType::ftBlob;
    case SQL_BIT: return TFieldType::ftBoolean;
    case SQL_TINYINT:
    case SQL_SMALLINT: return TFieldType::ftSmallint;
    case SQL_INTEGER: return TFieldType::ftInteger;
    case SQL_BIGINT: return TFieldType::ftLargeint;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return TFieldType::ftFloat;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return TFieldType::ftBCD;
    case SQL_TYPE_DATE:
    case SQL_DATE: return TFieldType::ftDate;
    case SQL_TYPE_TIME:
    case SQL_TIME: return TFieldType::ftTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return TFieldType::ftDateTime;
    case SQL_GUID: return TFieldType::ftGuid;
    default: return sized(TFieldType::ftString);
  }
}

TOdbcConnection::TOdbcConnection(const std::string& connectionString, int loginTimeout,
                                 std::vector<std::string> secrets)
    : h_(std::make_unique<THandles>()), secrets_(std::move(secrets)) {
  // Prefers the driver's own diagnostics and falls back to the given text when there is no handle
  // or no record. It reads the member secrets_, because the parameter has already been moved from.
  auto fail = [&](SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    std::string text = handle ? Diagnostics(type, handle) : std::string();
    throw EDatabaseError(WithoutSecrets(text.empty() ? what : text, secrets_));
  };
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->Env)))
    fail(SQL_HANDLE_ENV, nullptr, "The ODBC driver manager cannot be used");
  // The version has to be declared before a connection handle can be allocated from this
  // environment.
  SQLSetEnvAttr(h_->Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, h_->Env, &h_->Dbc)))
    fail(SQL_HANDLE_ENV, h_->Env, "The ODBC driver manager cannot make a connection");
  // A login timeout counts only if it is set before connecting; 0 or less leaves the driver's
  // default alone.
  if (loginTimeout > 0)
    SQLSetConnectAttrW(h_->Dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(loginTimeout)), 0);
  std::vector<SQLWCHAR> text = ToWide(connectionString);
  SQLWCHAR completed[1024];
  SQLSMALLINT completedLength = 0;
  SQLRETURN rc = SQLDriverConnectW(h_->Dbc, nullptr, text.data(), SQL_NTS, completed, 1024, &completedLength,
                                   SQL_DRIVER_NOPROMPT);
  // The connection string is no longer needed: do not leave the password lying in memory.
  std::fill(text.begin(), text.end(), 0);
  // The driver writes the completed connection string here, which can carry the password as well.
  // The wiping comes before the check of rc so that a failed login is covered too.
  std::fill(std::begin(completed), std::end(completed), 0);
  if (!Succeeded(rc)) fail(SQL_HANDLE_DBC, h_->Dbc, "Cannot connect to the database");
  // Set only after success, so that ~THandles does not disconnect a connection that was never
  // opened.
  h_->Connected = true;
}

// Defined here, where THandles is complete, because unique_ptr needs the full type to delete it.
TOdbcConnection::~TOdbcConnection() = default;

std::shared_ptr<TDataSnapshot> TOdbcConnection::Fetch(const std::string& sql) {
  TStatementHandle st;
  // Diagnostics hang on the handle whose call failed: the statement once it exists, the connection
  // while it does not.
  auto fail = [&](const char* what) {
    std::string text = st.Handle ? Diagnostics(SQL_HANDLE_STMT, st.Handle) : Diagnostics(SQL_HANDLE_DBC, h_->Dbc);
    throw EDatabaseError(WithoutSecrets(text.empty() ? what : text, secrets_));
  };
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, h_->Dbc, &st.Handle))) {
    // Makes fail ask the connection for the reason, and keeps the destructor from freeing a handle
    // that was not allocated.
    st.Handle = SQL_NULL_HSTMT;
    fail("Cannot make a statement");
  }
  // A driver that cannot turn scanning off scans: nothing more can be done about it.
  SQLSetStmtAttrW(st.Handle, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
  std::vector<SQLWCHAR> text = ToWide(sql);
  SQLRETURN rc = SQLExecDirectW(st.Handle, text.data(), SQL_NTS);
  auto snap = std::make_shared<TDataSnapshot>();
  if (rc == SQL_NO_DATA) return snap;  // a statement that touched no rows
  if (!Succeeded(rc)) fail("The statement failed");

  SQLSMALLINT columns = 0;
  // Passes over results without columns, such as the row count of an INSERT that precedes a SELECT
  // in one batch. When no result has columns the snapshot is returned empty.
  for (;;) {
    if (!Succeeded(SQLNumResultCols(st.Handle, &columns))) fail("The statement failed");
    if (columns > 0) break;
    rc = SQLMoreResults(st.Handle);
    if (rc == SQL_NO_DATA) return snap;
    if (!Succeeded(rc)) fail("The statement failed");
  }

  // Runs parallel to the snapshot's columns: entry 0 belongs to ODBC column 1. Both are filled in
  // the same loop and must stay in step.
  std::vector<TReadAs> reads;
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!Succeeded(SQLDescribeColW(st.Handle, c, name, 256, &nameLength, &type, &size, &digits, &nullable)))
      fail("The result cannot be described");
    int fieldSize = 0;
    TFieldType ft = FieldTypeOfOdbc(type, static_cast<unsigned long>(size), fieldSize);
    // As with messages, the reported length may exceed the buffer, so a longer column name is cut
    // to 255 units.
    std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)), 255);
    snap->AddColumn(FromWide(name, units), ft, fieldSize);
    reads.push_back(ReadAsOf(ft));
  }

  // One converter for the whole result: opening one per cell would cost more than the cell.
  TTextConverter fromWide(SystemCodePage().Name, NativeUtf16Name());
  // Shared by all long cells and resized by readLong, so its size must be read anew before each
  // SQLGetData.
  std::vector<SQLWCHAR> wide(2048);
  std::string bytes, converted;
  // Reads a text or binary cell in pieces; false when it is null.
  auto readLong = [&](SQLUSMALLINT c, SQLSMALLINT cType) {
    bytes.clear();
    // Wide text ends each piece with a zero unit that is not data; binary pieces fill the whole
    // buffer.
    const SQLLEN terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
    for (;;) {
      SQLLEN ind = 0;
      const SQLLEN capacity = static_cast<SQLLEN>(wide.size() * sizeof(SQLWCHAR));
      SQLRETURN r = SQLGetData(st.Handle, c, cType, wide.data(), capacity, &ind);
      // Everything has been delivered by earlier calls, so the collected bytes are the value.
      if (r == SQL_NO_DATA) return true;
      if (!Succeeded(r)) fail("A value cannot be read");
      if (ind == SQL_NULL_DATA) return false;
      const char* data = reinterpret_cast<const char*>(wide.data());
      if (r == SQL_SUCCESS) {
        bytes.append(data, static_cast<std::size_t>(std::min(ind, capacity - terminator)));
        return true;
      }
      // Truncated: keep the piece, and make room for the rest when the driver says how much.
      SQLLEN piece = capacity - terminator;
      if (cType == SQL_C_WCHAR) piece -= piece % 2;
      bytes.append(data, static_cast<std::size_t>(piece));
      // SQL_NO_TOTAL means the driver does not know the remaining length; the loop then goes on
      // with the present buffer. Growth stops at 2^24 units, and larger values arrive in several
      // pieces.
      if (ind != SQL_NO_TOTAL && ind > piece && wide.size() < (1u << 24))
        wide.resize(std::min<std::size_t>(static_cast<std::size_t>(ind - piece) / 2 + 2, 1u << 24));
    }
  };

  while ((rc = SQLFetch(st.Handle)) != SQL_NO_DATA) {
    if (!Succeeded(rc)) fail("The rows cannot be read");
    std::size_t row = snap->AddRow();
    // Columns are read in ascending order, because many drivers allow SQLGetData only that way. A
    // null cell gets no Set call and stays as AddRow made it.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
      const int col = c - 1;
      SQLLEN ind = 0;
      SQLRETURN r = SQL_SUCCESS;
      switch (reads[static_cast<std::size_t>(col)]) {
        case TReadAs::WideText:
          if (readLong(c, SQL_C_WCHAR)) {
            // Converted only once all pieces are joined, since a surrogate pair may be split
            // between two of them.
            fromWide.Convert(bytes, converted);
            snap->SetText(row, col, converted);
          }
          // Goes to the next column past the check of r below; readLong has already raised any
          // failure itself.
          continue;
        case TReadAs::Binary:
          if (readLong(c, SQL_C_BINARY)) snap->SetText(row, col, bytes);
          continue;
        case TReadAs::Integer: {
          SQLBIGINT v = 0;
          r = SQLGetData(st.Handle, c, SQL_C_SBIGINT, &v, sizeof v, &ind);
          if (Succeeded(r) && ind != SQL_NULL_DATA) snap->SetInteger(row, col, v);
          break;
        }
        case TReadAs::Bit: {
          SQLCHAR v = 0;
          r = SQLGetData(st.Handle, c, SQL_C_BIT, &v, sizeof v, &ind);
          if (Succeeded(r) && ind != SQL_NULL_DATA) snap->SetInteger(row, col, v ? 1 : 0);
          break;
        }
        case TReadAs::Double: {
          SQLDOUBLE v = 0;
          r = SQLGetData(st.Handle, c, SQL_C_DOUBLE, &v, sizeof v, &ind);
          if (Succeeded(r) && ind != SQL_NULL_DATA) snap->SetFloat(row, col, v);
          break;
        }
        case TReadAs::Decimal: {
          // As text: the exact digits, always with "." (ODBC's rule for character data).
          char v[128] = {};
          r = SQLGetData(st.Handle, c, SQL_C_CHAR, v, sizeof v, &ind);
          if (Succeeded(r) && ind != SQL_NULL_DATA)
            if (auto d = TryParseFloatInvariant(v)) snap->SetFloat(row, col, static_cast<double>(*d));
          break;
        }
        case TReadAs::Date: {
          SQL_DATE_STRUCT v{};
          r = SQLGetData(st.Handle, c, SQL_C_TYPE_DATE, &v, sizeof v, &ind);
          TDateTime d = 0;
          // A date that TryEncodeDate refuses raises nothing: the read itself succeeded, and the
          // cell stays as AddRow made it. The time and timestamp cases work the same way.
          if (Succeeded(r) && ind != SQL_NULL_DATA && TryEncodeDate(v.year, v.month, v.day, d))
            snap->SetFloat(row, col, d);
          break;
        }
        case TReadAs::Time: {
          SQL_TIME_STRUCT v{};
          r = SQLGetData(st.Handle, c, SQL_C_TYPE_TIME, &v, sizeof v, &ind);
          TDateTime t = 0;
          if (Succeeded(r) && ind != SQL_NULL_DATA && TryEncodeTime(v.hour, v.minute, v.second, 0, t))
            snap->SetFloat(row, col, t);
          break;
        }
        case TReadAs::Timestamp: {
          SQL_TIMESTAMP_STRUCT v{};
          r = SQLGetData(st.Handle, c, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &ind);
          TDateTime d = 0, t = 0;
          // The fraction counts billionths of a second, so 123456789 becomes 123 milliseconds and
          // the rest is dropped.
          if (Succeeded(r) && ind != SQL_NULL_DATA && TryEncodeDate(v.year, v.month, v.day, d) &&
              TryEncodeTime(v.hour, v.minute, v.second, static_cast<int>(v.fraction / 1000000), t))
            snap->SetFloat(row, col, Combine(d, t));
          break;
        }
      }
      // One check for all fixed-size readings, which break out of the switch with their result in
      // r.
      if (!Succeeded(r)) fail("A value cannot be read");
    }
  }
  return snap;
}
