/*
 * Supplies table and query data sets with their rows by building or taking an SQL text and running
 * it on a connection opened for that one statement. A query first brings its parameters in line
 * with its text, so values set earlier reach the statement by name.
 */
#include "Table.h"

#include "platform/data/SqliteSource.h"

namespace {

// Doubles inner quotes, so a"b becomes "a""b"; names with spaces or reserved words then work too.
std::string QuoteIdentifier(const std::string& name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace

const TClassInfo& TTable::StaticClass() {
  static const TClassInfo info(
      "TTable", &TDataSet::StaticClass(), ComponentFactory<TTable>(),
      {props::String<TTable>("DatabaseName", &TTable::DatabaseName, &TTable::SetDatabaseName),
       props::String<TTable>("TableName", &TTable::TableName, &TTable::SetTableName)});
  return info;
}

std::shared_ptr<const TDataSnapshot> TTable::OpenSnapshot() {
  if (tableName_.empty()) throw EDatabaseError(data_messages::NoTableName);
  return FetchSqliteSnapshot(databaseName_, "select * from " + QuoteIdentifier(tableName_), nullptr);
}

const TClassInfo& TQuery::StaticClass() {
  static const TClassInfo info(
      "TQuery", &TDataSet::StaticClass(), ComponentFactory<TQuery>(),
      {props::String<TQuery>("DatabaseName", &TQuery::DatabaseName, &TQuery::SetDatabaseName),
       props::Object<TQuery>("SQL", [](TQuery& q) { return &q.sql_; })});
  return info;
}

void TQuery::RefreshParams() {
  std::string text = sql_.Text();
  // With unchanged text the parameters are left alone, which keeps references to them valid
  // between calls.
  if (text == parsedText_) return;
  TParams fresh;
  for (const std::string& name : ParseParamNames(text)) {
    TParam& p = fresh.Add(name);
    if (const TParam* old = params_.FindParam(name)) p = *old;
  }
  params_ = std::move(fresh);
  parsedText_ = std::move(text);
}

// A TParam reference taken from here is good until the SQL text changes and a later refresh
// replaces the items.
TParams& TQuery::Params() {
  RefreshParams();
  return params_;
}

std::shared_ptr<const TDataSnapshot> TQuery::OpenSnapshot() {
  RefreshParams();
  if (parsedText_.find_first_not_of(" \r\n\t") == std::string::npos)
    throw EDatabaseError(data_messages::NoSqlStatement);
  return FetchSqliteSnapshot(databaseName_, parsedText_, &params_);
}

void TQuery::ExecSQL() {
  RefreshParams();
  if (parsedText_.find_first_not_of(" \r\n\t") == std::string::npos)
    throw EDatabaseError(data_messages::NoSqlStatement);
  ExecuteSqlite(databaseName_, parsedText_, &params_);
}
