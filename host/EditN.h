#pragma once
// The filter edit control: an edit box that carries the database field it filters and the
// comparison it stands for.
#include "platform/forms/StdCtrls.h"

enum class TOperationN {
  ONnone,
  OnEqual,
  ONLarge,
  ONLargeEqual,
  ONSmall,
  ONSmallEqual,
  ONLikeFirst,
  ONLikeMid,
  ONLikeEnd,
};

class TEditN : public TEdit {
 public:
  explicit TEditN(TComponent* owner) : TEdit(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& v) { fieldName_ = v; }
  TOperationN Op() const { return op_; }
  void SetOp(TOperationN v) { op_ = v; }

 private:
  std::string fieldName_;
  TOperationN op_ = TOperationN::ONnone;
};

extern const TEnumInfo OperationNNames;
