#include "AdoConnection.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/OdbcSource.h"
#include "platform/data/SqliteSource.h"
#include "platform/rtl/Format.h"

// What a connected component talks to.
class TADOConnection::TBackend {
 public:
  // Needed because backend_ deletes the derived backend through a pointer to this class.
  virtual ~TBackend() = default;
  virtual std::shared_ptr<TDataSnapshot> Fetch(const std::string& sql) = 0;
};

namespace {

class TSqliteBackend : public TADOConnection::TBackend {
 public:
  explicit TSqliteBackend(const std::string& file) : db_(file) {}
  std::shared_ptr<TDataSnapshot> Fetch(const std::string& sql) override { return db_.Fetch(sql, nullptr); }

 private:
  TSqliteDatabase db_;
};

class TOdbcBackend : public TADOConnection::TBackend {
 public:
  TOdbcBackend(const TDatabaseTarget& target, int timeout) : connection_(Connect(target, timeout)) {}
  std::shared_ptr<TDataSnapshot> Fetch(const std::string& sql) override { return connection_->Fetch(sql); }

 private:
  // A driver's message seldom says which server it could not reach: the failure names it.
  static std::unique_ptr<TOdbcConnection> Connect(const TDatabaseTarget& target, int timeout) {
    try {
      return std::make_unique<TOdbcConnection>(target.Target, timeout, target.Secrets);
    } catch (const EDatabaseError& e) {
      const std::string place = target.Place.empty() ? std::string("the database") : target.Place;
      throw EDatabaseError(WithoutSecrets(Format("Cannot connect to %s: %s", place, e.Message()), target.Secrets));
    }
  }

  std::unique_ptr<TOdbcConnection> connection_;
};

}  // namespace

const TClassInfo& TADOConnection::StaticClass() {
  // The defaults 15, true and false repeat the values a new component starts with in the class;
  // change both together.
  static const TClassInfo info(
      "TADOConnection", &TComponent::StaticClass(), ComponentFactory<TADOConnection>(),
      {props::Boolean<TADOConnection>("Connected", &TADOConnection::Connected, &TADOConnection::SetConnected, false),
       // The stream keeps the connection string without its password.
       props::String<TADOConnection>(
           "ConnectionString",
           [](TADOConnection& c) { return ConnectionStringWithoutPassword(c.connectionString_); },
           &TADOConnection::SetConnectionString),
       props::Integer<TADOConnection>("ConnectionTimeout", &TADOConnection::ConnectionTimeout,
                                      &TADOConnection::SetConnectionTimeout, 15),
       props::Boolean<TADOConnection>("LoginPrompt", &TADOConnection::LoginPrompt, &TADOConnection::SetLoginPrompt,
                                      true),
       props::String<TADOConnection>("Provider", &TADOConnection::Provider, &TADOConnection::SetProvider),
       // Where a designer placed the icon of a component that shows nothing.
       props::Inert("Left"), props::Inert("Top")});
  return info;
}

TADOConnection::TADOConnection(TComponent* owner) : TComponent(owner) {}

// Defined here, where TBackend is a complete type, which unique_ptr needs in order to delete it.
TADOConnection::~TADOConnection() = default;

// Not through SetConnected: while loading, that would forget a streamed Connected.
void TADOConnection::SetConnectionString(const std::string& value) {
  if (value == connectionString_) return;
  backend_.reset();
  connectionString_ = value;
}

void TADOConnection::SetProvider(const std::string& value) {
  if (value == provider_) return;
  backend_.reset();
  provider_ = value;
}

void TADOConnection::SetConnected(bool value) {
  // Properties arrive one by one, so the connection string may not have been read yet.
  if (IsLoading()) {
    streamedConnected_ = value;
    return;
  }
  // Connecting when already connected keeps the present backend, so Fetch can call Open each time.
  if (value == Connected()) return;
  if (!value) {
    backend_.reset();
    return;
  }
  if (connectionString_.empty()) throw EDatabaseError("Missing Connection or ConnectionString");
  TDatabaseTarget target = MapConnectionString(connectionString_, provider_);
  // The pointer is assigned only after the backend is constructed; if that throws, Connected()
  // stays false.
  if (target.Kind == TDatabaseKind::Sqlite)
    backend_ = std::make_unique<TSqliteBackend>(target.Target);
  else
    backend_ = std::make_unique<TOdbcBackend>(target, connectionTimeout_);
}

void TADOConnection::Loaded() {
  TComponent::Loaded();
  if (streamedConnected_) {
    // Cleared before connecting, so a connect that raises leaves no request behind.
    streamedConnected_ = false;
    SetConnected(true);
  }
}

std::shared_ptr<const TDataSnapshot> TADOConnection::Fetch(const std::string& sql) {
  Open();
  return backend_->Fetch(sql);
}
