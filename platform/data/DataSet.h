#pragma once
// Data sets: a cursor over the rows of a snapshot, with field objects for its columns.
//
// Cursor rules of the platform: opening moves to the first record; First sets Bof; Next on
// the last record sets Eof and stays there; Prior on the first record sets Bof and stays;
// an empty data set is at Bof and Eof at once. Moving a closed data set raises
// EDatabaseError "Cannot perform this operation on a closed dataset".
//
// Fields are default fields: every Open makes them anew from the snapshot's columns, so a
// field object kept from before may be stale (Close leaves the fields in place, reading
// as empty; the next Open frees them). FieldsVersion changes at every Open, so a holder
// can tell when to fetch a field again by its index.
//
// Subclasses say where the rows come from (OpenSnapshot): a table, a query, a snapshot
// given by code. `Active` is published; read from component text it opens the data set
// once loading is finished.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/data/DataSnapshot.h"
#include "platform/data/Fields.h"

namespace data_messages {
inline constexpr const char* DataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* FieldNotFound = "Field '%s' not found";
inline constexpr const char* ParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* NoSqlStatement = "No SQL statement available";
inline constexpr const char* NoDatabaseName = "No database name given";
inline constexpr const char* NoTableName = "No table name given";
}  // namespace data_messages

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  bool Active() const { return cursor_.Active; }
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  void First();
  void Last();
  void Next() {
    CheckActive();
    if (eof_) return;
    if (cursor_.Row + 1 >= RecordCountOf()) {
      eof_ = true;
      return;
    }
    ++cursor_.Row;
    bof_ = false;
  }
  void Prior();
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return !cursor_.Active || RecordCountOf() == 0; }
  // Raise on a closed data set.
  int RecordCount() const;
  int RecNo() const;  // 1-based; 0 when empty

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Raises EListError "List index out of bounds (%d)".
  TField* Fields(int index) const;
  // Case-insensitive; nullptr when none.
  TField* FindField(std::string_view name) const;
  // Raises EDatabaseError "Field '%s' not found".
  TField* FieldByName(std::string_view name) const;
  bool DefaultFields() const { return true; }
  std::uint64_t FieldsVersion() const { return fieldsVersion_; }

  // What the fields read: the snapshot and the current row, while there is a record.
  bool HasCurrentRecord() const { return cursor_.Active && cursor_.Row < cursor_.RowCount; }
  const TDataSnapshot* Snapshot() const { return snapshot_.get(); }
  std::size_t CurrentRow() const { return cursor_.Row; }

 protected:
  // The rows to show; raises EDatabaseError when they cannot be had.
  virtual std::shared_ptr<const TDataSnapshot> OpenSnapshot() = 0;
  void Loaded() override;
  void CheckActive() const {
    if (!cursor_.Active) ThrowClosed();
  }

 private:
  [[noreturn]] static void ThrowClosed();

  std::size_t RecordCountOf() const { return cursor_.RowCount; }

  TCursorState cursor_;  // fields read it
  bool streamedActive_ = false;
  bool bof_ = true;
  bool eof_ = true;
  std::uint64_t fieldsVersion_ = 0;
  std::shared_ptr<const TDataSnapshot> snapshot_;
  std::vector<std::unique_ptr<TField>> fields_;
};

// A data set over a snapshot that code supplies (tests, benchmarks, rows made in memory).
class TSnapshotDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  // Takes effect at the next Open; none opens an empty data set without fields.
  void SetSnapshot(std::shared_ptr<const TDataSnapshot> snapshot) { source_ = std::move(snapshot); }

 protected:
  std::shared_ptr<const TDataSnapshot> OpenSnapshot() override;

 private:
  std::shared_ptr<const TDataSnapshot> source_;
};
