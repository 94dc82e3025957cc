/*
 * Opens a data set by taking a snapshot, building one field for each of its columns and putting
 * the cursor on the first row. The fields hold a pointer to cursor_, so a move changes only that
 * struct and the two end flags, and the fields need no notice. Closing drops the snapshot and
 * zeroes the cursor.
 */
#include "DataSet.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

const TClassInfo& TDataSet::StaticClass() {
  static const TClassInfo info("TDataSet", &TComponent::StaticClass(), nullptr,
                               {props::Boolean<TDataSet>("Active", &TDataSet::Active, &TDataSet::SetActive, false)});
  return info;
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() = default;

void TDataSet::SetActive(bool active) {
  if (IsLoading()) {
    streamedActive_ = active;
    return;
  }
  // Opening an open data set fetches nothing anew; fresh rows need a Close first.
  if (active == cursor_.Active) return;
  if (!active) {
    cursor_.Active = false;
    snapshot_.reset();
    cursor_.Row = 0;
    cursor_.RowCount = 0;
    bof_ = eof_ = true;
    return;
  }
  // Snapshot and fields are built in locals, so if either step throws, the data set stays closed
  // with its former fields.
  std::shared_ptr<const TDataSnapshot> snapshot = OpenSnapshot();
  if (!snapshot) snapshot = std::make_shared<TDataSnapshot>();
  std::vector<std::unique_ptr<TField>> fields;
  for (int i = 0; i < snapshot->ColumnCount(); ++i)
    fields.push_back(CreateField(this, i, snapshot->Column(i), snapshot->ColumnData(i), &cursor_));
  cursor_.RowCount = snapshot->RowCount();
  // Moving the pointer leaves the snapshot itself in place, so the cell pointers given to the new
  // fields stay good.
  snapshot_ = std::move(snapshot);
  fields_ = std::move(fields);
  ++fieldsVersion_;
  // Must come before First, which raises on a closed data set.
  cursor_.Active = true;
  First();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamedActive_) {
    streamedActive_ = false;
    SetActive(true);
  }
}

void TDataSet::ThrowClosed() { throw EDatabaseError(data_messages::DataSetClosed); }

void TDataSet::First() {
  CheckActive();
  cursor_.Row = 0;
  bof_ = true;
  eof_ = RecordCountOf() == 0;
}

void TDataSet::Last() {
  CheckActive();
  std::size_t n = RecordCountOf();
  cursor_.Row = n == 0 ? 0 : n - 1;
  eof_ = true;
  bof_ = n == 0;
}

void TDataSet::Prior() {
  CheckActive();
  if (bof_) return;
  // Arriving at row 0 does not set Bof: after Last on 3 rows, two calls lead to row 0 and the
  // third sets bof_.
  if (cursor_.Row == 0) {
    bof_ = true;
    return;
  }
  --cursor_.Row;
  eof_ = false;
}

int TDataSet::RecordCount() const {
  CheckActive();
  return static_cast<int>(RecordCountOf());
}

int TDataSet::RecNo() const {
  CheckActive();
  return RecordCountOf() == 0 ? 0 : static_cast<int>(cursor_.Row) + 1;
}

TField* TDataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) throw EListError(Format(rtl_messages::ListIndexError, index));
  return fields_[static_cast<std::size_t>(index)].get();
}

TField* TDataSet::FindField(std::string_view name) const {
  // With duplicate column names the leftmost field wins; the others are reached by index.
  for (const auto& f : fields_)
    if (SameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(Format(data_messages::FieldNotFound, name));
  return f;
}

const TClassInfo& TSnapshotDataSet::StaticClass() {
  static const TClassInfo info("TSnapshotDataSet", &TDataSet::StaticClass(), ComponentFactory<TSnapshotDataSet>());
  return info;
}

std::shared_ptr<const TDataSnapshot> TSnapshotDataSet::OpenSnapshot() { return source_; }
