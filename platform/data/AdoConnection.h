#pragma once
// The ADO-style connection component: the database that the ADO queries of a window read
// from, named by an ADO connection string (platform/data/ConnectionString.h lists the
// providers and how their strings are mapped).
//
// `Connected` read from component text connects once loading is finished (Loaded), with
// the connection string the component has by then; a failure raises from Loaded. Queries
// that open on a closed connection connect it first. A connect that fails names what it
// could not reach: the database file, or the server or data source of an ODBC string. Closing the connection leaves open
// queries as they are: their rows are their own (a worker thread may still walk them).
//
// LoginPrompt is kept and stored, but no login dialog exists here: the connection string
// carries everything. The password never leaves the component in a message or in the
// component stream: driver messages are passed on without it, and the stream writes the
// connection string without it.
//
// User-interface thread only (a query's rows, once fetched, may be read anywhere).
#include <memory>
#include <string>
#include <utility>

#include "platform/classes/Component.h"
#include "platform/data/DataSnapshot.h"

class TADOConnection : public TComponent {
 public:
  explicit TADOConnection(TComponent* owner);
  ~TADOConnection() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const std::string& ConnectionString() const { return connectionString_; }
  // Closes an open connection first.
  void SetConnectionString(const std::string& value);
  // "SQLOLEDB.1", "MSDASQL" or "SQLite"; the connection string's own Provider item wins.
  const std::string& Provider() const { return provider_; }
  void SetProvider(const std::string& value);
  bool LoginPrompt() const { return loginPrompt_; }
  void SetLoginPrompt(bool value) { loginPrompt_ = value; }
  // Seconds a connect may take before it fails (0: the driver's own limit).
  int ConnectionTimeout() const { return connectionTimeout_; }
  void SetConnectionTimeout(int seconds) { connectionTimeout_ = seconds < 0 ? 0 : seconds; }

  bool Connected() const { return backend_ != nullptr; }
  // While loading, remembered for Loaded. Raises EDatabaseError when the connect fails.
  void SetConnected(bool value);
  // While loading: takes back the connect that Loaded would make, and says whether the
  // component text asked for one. A window whose own Loaded runs first takes it so that it
  // can connect once everything has loaded: a connect that fails inside Loaded would keep
  // the components after this one from finishing their loading.
  bool TakeStreamedConnected() { return std::exchange(streamedConnected_, false); }
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // Runs a statement on the connection (connecting first) and returns its rows.
  std::shared_ptr<const TDataSnapshot> Fetch(const std::string& sql);

  class TBackend;

 protected:
  void Loaded() override;

 private:
  std::string connectionString_;
  std::string provider_;
  bool loginPrompt_ = true;
  int connectionTimeout_ = 15;
  bool streamedConnected_ = false;
  std::unique_ptr<TBackend> backend_;
};
