/*
 * Keeps a field pointer usable while its data set is reopened: Find resolves it by name, Current
 * revalidates it by version, and Release and Forget drop it.
 */
#include "engine/FieldLink.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/CodePage.h"

void TVXFieldLink::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  dataSet_ = dataSet;
  sourceField_ = nullptr;
  if (dataSet) dataSet->FreeNotification(&holder_);
}

void TVXFieldLink::Find() {
  sourceField_ = dataSet_ ? dataSet_->FindField(dataField_) : nullptr;
  // Recorded even when the lookup fails, so Current does not search again for a missing field
  // until the version moves.
  sourceFieldsVersion_ = dataSet_ ? dataSet_->FieldsVersion() : 0;
  if (sourceField_) fieldIndex_ = sourceField_->Index();
}

TField* TVXFieldLink::Current() {
  // An unchanged version returns the stored pointer as it is, null included, so after Release this
  // alone does not bring the field back.
  if (!dataSet_ || dataSet_->FieldsVersion() == sourceFieldsVersion_) return sourceField_;
  // The new fields usually stand where the old ones stood; a reopen that reordered the
  // columns is caught by the name.
  if (fieldIndex_ >= 0 && fieldIndex_ < dataSet_->FieldCount()) {
    TField* atIndex = dataSet_->Fields(fieldIndex_);
    if (SameText(atIndex->FieldName(), dataField_)) {
      sourceField_ = atIndex;
      sourceFieldsVersion_ = dataSet_->FieldsVersion();
      return sourceField_;
    }
  }
  Find();
  return sourceField_;
}

void TVXFieldLink::Forget(const TComponent* component) {
  if (component != dataSet_) return;
  dataSet_ = nullptr;
  sourceField_ = nullptr;
}
