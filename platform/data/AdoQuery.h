#pragma once
// The ADO-style query: the rows of its SQL text, read through its connection
// (TADOConnection). Opening runs the statement and keeps the whole result as the data
// set's own snapshot, so every cursor is static whatever CursorType says (the property is
// kept for the window definitions that set it), and a worker thread may walk the rows
// while the user-interface thread goes on. The SQL text is sent as its lines joined by
// CR LF; no parameters are bound.
//
// Open and Close on the user-interface thread.
#include <string>

#include "platform/classes/StringList.h"
#include "platform/data/AdoConnection.h"
#include "platform/data/DataSet.h"

enum class TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
const TEnumInfo& CursorTypeNames();

class TADOQuery : public TDataSet {
 public:
  using TDataSet::TDataSet;
  ~TADOQuery() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TADOConnection* Connection() const { return connection_; }
  void SetConnection(TADOConnection* connection);
  TStringList& SQL() { return sql_; }
  const TStringList& SQL() const { return sql_; }
  TCursorType CursorType() const { return cursorType_; }
  void SetCursorType(TCursorType type) { cursorType_ = type; }

 protected:
  // Raises EDatabaseError "Missing Connection or ConnectionString" without a connection,
  // "No SQL statement available" for an empty text, and the database's message when the
  // statement fails; the query then stays closed.
  std::shared_ptr<const TDataSnapshot> OpenSnapshot() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TADOConnection* connection_ = nullptr;  // borrowed, cleared when it goes
  TStringList sql_;
  TCursorType cursorType_ = TCursorType::ctKeyset;
};

// Registers TADOConnection and TADOQuery for component text (the host calls it with the
// other classes its windows name).
void RegisterAdoClasses();
