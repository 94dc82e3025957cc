#pragma once
// The table and query data sets over an SQLite database file (`DatabaseName`). Opening
// runs the statement and keeps the whole result as the data set's snapshot; the connection
// is closed again before Open returns.
#include <string>

#include "platform/classes/StringList.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"

// Every row of one table, in the order SQLite returns them.
class TTable : public TDataSet {
 public:
  using TDataSet::TDataSet;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& v) { databaseName_ = v; }
  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& v) { tableName_ = v; }

 protected:
  std::shared_ptr<const TDataSnapshot> OpenSnapshot() override;

 private:
  std::string databaseName_;
  std::string tableName_;
};

// The rows of the SQL text, with parameters ":NAME" taken from Params. Params follow the
// text: whenever it changed, they are made anew from its names, keeping the type and value
// of a name that stays.
class TQuery : public TDataSet {
 public:
  using TDataSet::TDataSet;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& v) { databaseName_ = v; }
  TStringList& SQL() { return sql_; }
  const TStringList& SQL() const { return sql_; }
  TParams& Params();
  int ParamCount() { return Params().Count(); }
  TParam& ParamByName(std::string_view name) { return Params().ParamByName(name); }
  // Runs a statement that returns no rows; the data set stays as it is.
  void ExecSQL();

 protected:
  std::shared_ptr<const TDataSnapshot> OpenSnapshot() override;

 private:
  void RefreshParams();
  std::string databaseName_;
  TStringList sql_;
  std::string parsedText_;
  TParams params_;
};
