/*
 * Publishes the filter edit's properties to component streaming, so that a stored definition can
 * set the field name and the operator.
 */
#include "EditN.h"

// Same order as TOperationN: ONLargeEqual, value 3, is fourth in both.
const TEnumInfo OperationNNames{{"ONnone", "OnEqual", "ONLarge", "ONLargeEqual", "ONSmall", "ONSmallEqual",
                                 "ONLikeFirst", "ONLikeMid", "ONLikeEnd"}};

const TClassInfo& TEditN::StaticClass() {
  static const TClassInfo info(
      "TEditN", &TEdit::StaticClass(), ComponentFactory<TEditN>(),
      {// Always written, even when empty.
       props::String<TEditN>("FieldName", &TEditN::FieldName, &TEditN::SetFieldName, std::nullopt),
       props::Enum<TEditN, TOperationN>("Op", OperationNNames, &TEditN::Op, &TEditN::SetOp,
                                        TOperationN::ONnone)});
  return info;
}
