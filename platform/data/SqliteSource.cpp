/*
 * Runs SQL against an SQLite file and either copies the result into a snapshot or reports the
 * number of changed rows. An open TSqliteDatabase prepares a TStatement per call, binds parameters
 * by name and steps it. Fetch turns the declared types, or the first row's values, into one plan
 * per column, and StoreCell then follows the plan for each cell. Text changes between the system
 * code page and UTF-8 at this boundary. The database handle must outlive its statements, and
 * SQLite's error text must be read before another call on that handle replaces it.
 */
#include "SqliteSource.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  // The cast to unsigned char matters: std::toupper is undefined for negative values, which bytes
  // above 127 would be where char is signed.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Owns one prepared statement from construction to destruction, so it is finalized on exceptions
// too. It keeps only a reference to the database, which therefore has to live longer.
class TStatement {
 public:
  TStatement(const TSqliteDatabase& c, const std::string& sql) : c_(c) {
    std::string text = SystemToUtf8(sql);
    if (sqlite3_prepare_v2(c.Handle(), text.c_str(), static_cast<int>(text.size()), &stmt_, nullptr) != SQLITE_OK)
      c.Fail();
    // Preparing a blank or comment-only text succeeds but yields no statement, so this case needs
    // its own message: SQLite has no error to report.
    if (!stmt_) throw EDatabaseError("No SQL statement available");
  }
  ~TStatement() { sqlite3_finalize(stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  sqlite3_stmt* Handle() const { return stmt_; }

  // Walks the placeholders SQLite found, not the caller's list, so extra parameters are ignored
  // and a name used twice in the SQL is bound once. A placeholder skipped here stays unbound,
  // which SQLite treats as NULL. Binding has to come before the first step.
  void Bind(const TParams* params) {
    int n = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= n; ++i) {
      const char* raw = sqlite3_bind_parameter_name(stmt_, i);
      // A bare "?" has no name to look up.
      if (!raw || !params) continue;
      std::string name = Utf8ToSystem(raw + 1);  // past ":", "@" or "$"
      const TParam* p = params->FindParam(name);
      if (!p) continue;
      int rc = SQLITE_OK;
      const TParam::TValue& v = p->Value();
      if (std::holds_alternative<std::monostate>(v)) {
        rc = sqlite3_bind_null(stmt_, i);
      } else if (auto* iv = std::get_if<std::int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt_, i, *iv);
      } else if (auto* dv = std::get_if<double>(&v)) {
        // Dates and times travel as ISO texts, the form they are read back from.
        switch (p->DataType()) {
          case TFieldType::ftDate: rc = BindText(i, DateTimeToIso(*dv, true, false)); break;
          case TFieldType::ftTime: rc = BindText(i, DateTimeToIso(*dv, false, true)); break;
          case TFieldType::ftDateTime: rc = BindText(i, DateTimeToIso(*dv, true, true)); break;
          default: rc = sqlite3_bind_double(stmt_, i, *dv); break;
        }
      } else if (auto* sv = std::get_if<std::string>(&v)) {
        // A blob's bytes go in untouched; converting them as text would alter them.
        rc = p->DataType() == TFieldType::ftBlob ? BindBlob(i, *sv) : BindText(i, SystemToUtf8(*sv));
      }
      if (rc != SQLITE_OK) c_.Fail();
    }
  }

 private:
  int BindText(int i, const std::string& utf8) {
    // SQLITE_TRANSIENT makes SQLite take its own copy. Callers pass temporaries that are gone by
    // the time the statement is stepped.
    return sqlite3_bind_text(stmt_, i, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
  int BindBlob(int i, const std::string& bytes) {
    return sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  const TSqliteDatabase& c_;
  sqlite3_stmt* stmt_ = nullptr;
};

TFieldType FieldTypeOfValue(int sqliteType) {
  switch (sqliteType) {
    case SQLITE_INTEGER: return TFieldType::ftLargeint;
    case SQLITE_FLOAT: return TFieldType::ftFloat;
    case SQLITE_BLOB: return TFieldType::ftBlob;
    default: return TFieldType::ftString;
  }
}

// Used for boolean columns that hold words. Case is ignored, and a text outside these four counts
// as false.
bool IsTrueText(std::string_view s) {
  std::string u = Upper(s);
  return u == "TRUE" || u == "T" || u == "YES" || u == "Y";
}

// What a fetch knows of a column once, so that storing a cell asks nothing again.
struct TColumnPlan {
  TFieldType Type;
  TCellStorage Storage;
};

// Texts arrive in UTF-8: stored as they are under a UTF-8 system code page, else through
// one converter kept for the whole fetch (asking for the code page per cell costs a lock).
class TTextIntake {
 public:
  TTextIntake() : utf8_(SystemCodePage().Kind == TCodePageKind::Utf8) {
    if (!utf8_) converter_ = std::make_unique<TTextConverter>(SystemCodePage().Name, "UTF-8");
  }
  std::string Take(std::string_view utf8) {
    if (utf8_) return std::string(utf8);
    std::string out;
    converter_->Convert(utf8, out);
    return out;
  }

 private:
  bool utf8_;
  std::unique_ptr<TTextConverter> converter_;
};

// Writes one cell of the current row. The plan's storage picks the setter, while the value's
// actual SQLite type picks the conversion, since SQLite lets a row hold another type than its
// column declares.
void StoreCell(TDataSnapshot& snap, std::size_t row, int col, const TColumnPlan& plan, TTextIntake& texts,
               sqlite3_stmt* st) {
  // Asked before the value is read: the sqlite3_column_ getters may convert the value in place,
  // after which its reported type is no longer defined.
  int type = sqlite3_column_type(st, col);
  if (type == SQLITE_NULL) return;  // a new row is all null
  const TFieldType ft = plan.Type;
  switch (plan.Storage) {
    case TCellStorage::Integer:
      if (ft == TFieldType::ftBoolean && type == SQLITE_TEXT) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        snap.SetInteger(row, col, IsTrueText(t ? t : "") ? 1 : 0);
      } else if (type == SQLITE_FLOAT) {
        snap.SetFloat(row, col, sqlite3_column_double(st, col));
      } else {
        snap.SetInteger(row, col, sqlite3_column_int64(st, col));
      }
      break;
    case TCellStorage::Float:
      if (ft == TFieldType::ftDate || ft == TFieldType::ftTime || ft == TFieldType::ftDateTime) {
        if (type == SQLITE_TEXT) {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
          TDateTime v = 0;
          // A text that does not parse leaves the cell null, as the new row made it.
          if (t && TryIsoToDateTime(t, v)) snap.SetFloat(row, col, v);
          break;
        }
      }
      // Also reached by a number in a date column, which is taken as a TDateTime as it stands.
      snap.SetFloat(row, col, sqlite3_column_double(st, col));
      break;
    case TCellStorage::Text:
      // A blob value in a text column also keeps its raw bytes, without code page conversion.
      if (ft == TFieldType::ftBlob || type == SQLITE_BLOB) {
        const void* b = sqlite3_column_blob(st, col);
        int n = sqlite3_column_bytes(st, col);
        // SQLite returns a null pointer for a zero-length blob, so the length is then forced to 0.
        snap.SetText(row, col, std::string(static_cast<const char*>(b), b ? static_cast<std::size_t>(n) : 0));
      } else {
        const unsigned char* t = sqlite3_column_text(st, col);
        // The byte count is asked after the text, so that it measures the UTF-8 form. Using it
        // instead of a terminator keeps embedded zero characters.
        int n = sqlite3_column_bytes(st, col);
        snap.SetText(row, col,
                     texts.Take(std::string_view(reinterpret_cast<const char*>(t), t ? static_cast<std::size_t>(n) : 0)));
      }
      break;
  }
}

}  // namespace

TFieldType FieldTypeOfDeclared(std::string_view declared, int& size) {
  size = 0;
  std::string d = Upper(declared);
  auto paren = d.find('(');
  if (paren != std::string::npos) {
    // atoi stops at the first non-digit: "DECIMAL(10,2)" gives size 10, and the name left for
    // matching is "DECIMAL", which ends as ftFloat. "VARCHAR(MAX)" gives 0.
    size = std::atoi(d.c_str() + paren + 1);
    if (size < 0) size = 0;
    d.erase(paren);
  }
  while (!d.empty() && d.back() == ' ') d.pop_back();
  using T = TFieldType;
  struct Named {
    const char* Name;
    T Type;
  };
  // These need the whole name to match and are tried before the substring rules, which would
  // otherwise make "NTEXT" a plain string and "DATETIME" a float.
  static const Named named[] = {
      {"DATE", T::ftDate},           {"DATETIME", T::ftDateTime}, {"TIMESTAMP", T::ftDateTime},
      {"SMALLDATETIME", T::ftDateTime}, {"TIME", T::ftTime},      {"BOOLEAN", T::ftBoolean},
      {"BOOL", T::ftBoolean},        {"BIT", T::ftBoolean},       {"MONEY", T::ftCurrency},
      {"SMALLMONEY", T::ftCurrency}, {"CURRENCY", T::ftCurrency},
      {"MEMO", T::ftMemo},           {"CLOB", T::ftMemo},         {"NTEXT", T::ftMemo},
      {"LONGTEXT", T::ftMemo},       {"GUID", T::ftGuid},         {"UNIQUEIDENTIFIER", T::ftGuid},
  };
  for (const Named& n : named)
    if (d == n.Name) return n.Type;
  // The order of the tests decides names that fit several: "CHARINT" is an integer because INT is
  // looked for first.
  if (d.find("INT") != std::string::npos) return T::ftLargeint;
  if (d.find("CHAR") != std::string::npos || d.find("CLOB") != std::string::npos ||
      d.find("TEXT") != std::string::npos)
    return T::ftString;
  if (d.find("BLOB") != std::string::npos || d.empty()) return T::ftBlob;
  return T::ftFloat;  // REAL, FLOA, DOUB and NUMERIC affinity alike
}

TSqliteDatabase::TSqliteDatabase(const std::string& database) {
  if (database.empty()) throw EDatabaseError(data_messages::NoDatabaseName);
  std::string path = SystemToUtf8(database);
  // One thread at a time uses a connection: SQLite's own lock on every call is not needed.
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite opens any file and reads it at the first statement: reading the schema now makes
  // a file that is not a database fail here, where the file is named.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // The message is copied before the close, because its memory belongs to the handle. Without a
    // handle, only the result code can be explained.
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // A constructor that throws gets no destructor call, so the handle has to be released here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw EDatabaseError(Format("Cannot open database %s: %s", database, Utf8ToSystem(message)));
  }
  // A statement that meets another connection's lock keeps retrying for up to 5000 milliseconds
  // before it fails as busy.
  sqlite3_busy_timeout(db_, 5000);
}

TSqliteDatabase::~TSqliteDatabase() { sqlite3_close(db_); }

void TSqliteDatabase::Fail() const { throw EDatabaseError(Utf8ToSystem(sqlite3_errmsg(db_))); }

std::shared_ptr<TDataSnapshot> TSqliteDatabase::Fetch(const std::string& sql, const TParams* params) {
  TStatement st(*this, sql);
  st.Bind(params);
  sqlite3_stmt* h = st.Handle();
  int columns = sqlite3_column_count(h);
  // The first step comes before the columns are described, because a column without a declared
  // type is typed from the value in the current row. With no rows, the columns are still added and
  // such a column stays ftString.
  int rc = sqlite3_step(h);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail();
  auto snap = std::make_shared<TDataSnapshot>();
  std::vector<TColumnPlan> plans;
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(h, i);
    const char* decl = sqlite3_column_decltype(h, i);
    int size = 0;
    TFieldType type = TFieldType::ftString;
    if (decl) {
      type = FieldTypeOfDeclared(decl, size);
    } else if (rc == SQLITE_ROW) {
      type = FieldTypeOfValue(sqlite3_column_type(h, i));
    }
    snap->AddColumn(Utf8ToSystem(name ? name : ""), type, size);
    plans.push_back({type, StorageOf(type)});
  }
  TTextIntake texts;
  while (rc == SQLITE_ROW) {
    std::size_t row = snap->AddRow();
    for (int i = 0; i < columns; ++i) StoreCell(*snap, row, i, plans[static_cast<std::size_t>(i)], texts, h);
    rc = sqlite3_step(h);
  }
  // The loop also ends on an error midway. Raising here discards the rows read so far instead of
  // returning a partial result.
  if (rc != SQLITE_DONE) Fail();
  return snap;
}

int TSqliteDatabase::Execute(const std::string& sql, const TParams* params) {
  TStatement st(*this, sql);
  st.Bind(params);
  int rc;
  // Rows are stepped over unread, so a statement that does return some still runs to its end.
  while ((rc = sqlite3_step(st.Handle())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) Fail();
  return sqlite3_changes(db_);
}

std::shared_ptr<TDataSnapshot> FetchSqliteSnapshot(const std::string& database, const std::string& sql,
                                                   const TParams* params) {
  // The temporary connection lasts until the full expression ends. Fetch has finalized its
  // statement by then, which sqlite3_close requires, and the snapshot holds its own data.
  return TSqliteDatabase(database).Fetch(sql, params);
}

int ExecuteSqlite(const std::string& database, const std::string& sql, const TParams* params) {
  return TSqliteDatabase(database).Execute(sql, params);
}
