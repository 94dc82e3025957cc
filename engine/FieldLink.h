#pragma once
// The field a data-aware printable prints (the field picture, the field rich text): the
// DataSet, which the printable holding the link references with free notification, the
// DataField, and the SourceField found for a run. A data set makes its fields anew at
// every Open (a query reopened for every master record frees the old ones), so the field
// is looked up again whenever the data set's FieldsVersion moved since (at its old index
// when the field there still has the name, else by the name); it is none outside
// a run, without a data set, or when the data set has no such field.
//
// Threads: SetDataSet, SetDataField and Forget belong to the user-interface thread between
// runs; Find, Current and Release to the generation's thread.
#include <cstdint>
#include <string>

class TComponent;
class TDataSet;
class TField;

class TVXFieldLink {
 public:
  // holder: the printable told when the data set goes (it calls Forget then).
  explicit TVXFieldLink(TComponent& holder) : holder_(holder) {}
  TVXFieldLink(const TVXFieldLink&) = delete;
  TVXFieldLink& operator=(const TVXFieldLink&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  const std::string& DataField() const { return dataField_; }
  void SetDataField(const std::string& name) { dataField_ = name; }
  TField* SourceField() const { return sourceField_; }
  // The field's index in its data set's field list when it was last found; -1 before.
  int FieldIndex() const { return fieldIndex_; }

  // At the start of the output: the field DataField names.
  void Find();
  // While printing: the field, looked up again when the data set made its fields anew.
  TField* Current();
  // At the end of the output.
  void Release() { sourceField_ = nullptr; }
  // From the holder's removal notification: a data set that goes is forgotten with its
  // field.
  void Forget(const TComponent* component);

 private:
  TComponent& holder_;
  TDataSet* dataSet_ = nullptr;
  std::string dataField_;
  TField* sourceField_ = nullptr;
  std::uint64_t sourceFieldsVersion_ = 0;
  int fieldIndex_ = -1;  // where the field stood when it was last found
};
