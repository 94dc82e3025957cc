/*
 * Runs the text of a string list through a linked connection and returns the rows as a snapshot
 * for the data set. The connection is borrowed: SetConnection registers for notice of its removal,
 * and Notification clears the pointer when that notice comes, so the query does not hold on to a
 * component that has gone.
 */
#include "AdoQuery.h"

#include "platform/classes/ClassRegistry.h"

const TEnumInfo& CursorTypeNames() {
  // The names stand in the order of TCursorType, so a new value must take the same place in both.
  static const TEnumInfo names{{"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"}};
  return names;
}

const TClassInfo& TADOQuery::StaticClass() {
  static const TClassInfo info(
      "TADOQuery", &TDataSet::StaticClass(), ComponentFactory<TADOQuery>(),
      {props::Component<TADOQuery, TADOConnection>("Connection", &TADOQuery::Connection, &TADOQuery::SetConnection),
       props::Enum<TADOQuery, TCursorType>("CursorType", CursorTypeNames(), &TADOQuery::CursorType,
                                           &TADOQuery::SetCursorType, TCursorType::ctKeyset),
       // Window definitions write the (empty) parameter list; no parameters are bound.
       props::Inert("Parameters"),
       props::Object<TADOQuery>("SQL", [](TADOQuery& q) { return &q.sql_; }),
       props::Inert("Left"), props::Inert("Top")});
  return info;
}

TADOQuery::~TADOQuery() = default;

void TADOQuery::SetConnection(TADOConnection* connection) {
  if (connection == connection_) return;
  if (Active()) Close();  // never while loading: that would forget a streamed Active
  if (connection_) connection_->RemoveFreeNotification(this);
  connection_ = connection;
  if (connection_) connection_->FreeNotification(this);
}

void TADOQuery::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == TOperation::Remove && component == connection_) connection_ = nullptr;
}

std::shared_ptr<const TDataSnapshot> TADOQuery::OpenSnapshot() {
  if (!connection_) throw EDatabaseError("Missing Connection or ConnectionString");
  std::string text = sql_.Text();
  // A list with one empty line gives CR LF, not an empty text, so the test looks for a character
  // other than blanks and line ends.
  if (text.find_first_not_of(" \r\n\t") == std::string::npos) throw EDatabaseError(data_messages::NoSqlStatement);
  return connection_->Fetch(text);
}

void RegisterAdoClasses() {
  RegisterClass(TADOConnection::StaticClass());
  RegisterClass(TADOQuery::StaticClass());
}
