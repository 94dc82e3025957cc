#include "engine/FieldLink.h"

#include "platform/data/DataSet.h"

void TVXFieldLink::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  dataSet_ = dataSet;
  sourceField_ = nullptr;
  if (dataSet) dataSet->FreeNotification(&holder_);
}

void TVXFieldLink::Find() {
  sourceField_ = dataSet_ ? dataSet_->FindField(dataField_) : nullptr;
  sourceFieldsVersion_ = dataSet_ ? dataSet_->FieldsVersion() : 0;
}

TField* TVXFieldLink::Current() {
  if (dataSet_ && dataSet_->FieldsVersion() != sourceFieldsVersion_) Find();
  return sourceField_;
}

void TVXFieldLink::Forget(const TComponent* component) {
  if (component != dataSet_) return;
  dataSet_ = nullptr;
  sourceField_ = nullptr;
}
