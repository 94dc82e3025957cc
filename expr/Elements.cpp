#include <array>
#include <cstring>

#include "expr/ExprInternal.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Format.h"

namespace {

struct TOperatorRow {
  TVXEvOpCode Code;
  const char* Text;
};
constexpr std::array<TOperatorRow, 12> kOperators{{
    {TVXEvOpCode::opLess, "<"},       {TVXEvOpCode::opLessEqual, "<="}, {TVXEvOpCode::opGreater, ">"},
    {TVXEvOpCode::opGreaterEqual, ">="}, {TVXEvOpCode::opEqual, "="},   {TVXEvOpCode::opNotEqual, "<>"},
    {TVXEvOpCode::opAdd, "+"},        {TVXEvOpCode::opSubtract, "-"},   {TVXEvOpCode::opOr, "or"},
    {TVXEvOpCode::opMultiply, "*"},   {TVXEvOpCode::opDivide, "/"},     {TVXEvOpCode::opAnd, "and"},
}};
static_assert(kOperators.size() == static_cast<std::size_t>(TVXEvOpCode::opAnd) + 1, "one row per operator");
constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kOperators.size(); ++i)
    if (static_cast<std::size_t>(kOperators[i].Code) != i) return false;
  return true;
}
static_assert(RowsInOrder(), "operator rows follow the codes");

// Integer arithmetic wraps in 32 bits; done unsigned so that it never overflows.
std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

int CompareBytes(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned bytes; a prefix is the smaller.
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void Fail(TVXEvResultRec& result, const char* format, const char* a, const char* b) {
  SetEvError(Format(format, a, b), result);
}

void Compare(TVXEvOpCode op, int c, TVXEvResultRec& result) {
  bool v = false;
  switch (op) {
    case TVXEvOpCode::opLess: v = c < 0; break;
    case TVXEvOpCode::opLessEqual: v = c <= 0; break;
    case TVXEvOpCode::opGreater: v = c > 0; break;
    case TVXEvOpCode::opGreaterEqual: v = c >= 0; break;
    case TVXEvOpCode::opEqual: v = c == 0; break;
    case TVXEvOpCode::opNotEqual: v = c != 0; break;
    default: break;
  }
  result.ValueKind = TVXEvKind::evkBoolean;
  result.BooleanValue = v;
}

bool IsComparison(TVXEvOpCode op) { return op <= TVXEvOpCode::opNotEqual; }

void ApplyInteger(TVXEvOpCode op, std::int32_t a, std::int32_t b, TVXEvResultRec& result) {
  if (IsComparison(op)) return Compare(op, a < b ? -1 : (a > b ? 1 : 0), result);
  const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
  result.ValueKind = TVXEvKind::evkInteger;
  switch (op) {
    case TVXEvOpCode::opAdd: result.IntegerValue = Wrap(ua + ub); break;
    case TVXEvOpCode::opSubtract: result.IntegerValue = Wrap(ua - ub); break;
    case TVXEvOpCode::opMultiply: result.IntegerValue = Wrap(ua * ub); break;
    case TVXEvOpCode::opOr: result.IntegerValue = Wrap(ua | ub); break;
    case TVXEvOpCode::opAnd: result.IntegerValue = Wrap(ua & ub); break;
    case TVXEvOpCode::opDivide:
      if (b == 0) return SetEvError(evmsg::DivideByZero, result);
      result.ValueKind = TVXEvKind::evkFloat;
      result.FloatValue = static_cast<double>(a) / static_cast<double>(b);
      break;
    default: break;
  }
}

void ApplyFloat(TVXEvOpCode op, double a, double b, TVXEvResultRec& result) {
  if (op == TVXEvOpCode::opEqual || op == TVXEvOpCode::opNotEqual) {
    result.ValueKind = TVXEvKind::evkBoolean;
    result.BooleanValue = (a == b) == (op == TVXEvOpCode::opEqual);
    return;
  }
  if (IsComparison(op)) {
    bool v = false;
    switch (op) {
      case TVXEvOpCode::opLess: v = a < b; break;
      case TVXEvOpCode::opLessEqual: v = a <= b; break;
      case TVXEvOpCode::opGreater: v = a > b; break;
      case TVXEvOpCode::opGreaterEqual: v = a >= b; break;
      default: break;
    }
    result.ValueKind = TVXEvKind::evkBoolean;
    result.BooleanValue = v;
    return;
  }
  result.ValueKind = TVXEvKind::evkFloat;
  switch (op) {
    case TVXEvOpCode::opAdd: result.FloatValue = a + b; break;
    case TVXEvOpCode::opSubtract: result.FloatValue = a - b; break;
    case TVXEvOpCode::opMultiply: result.FloatValue = a * b; break;
    case TVXEvOpCode::opDivide:
      if (b == 0.0) return SetEvError(evmsg::DivideByZero, result);
      result.FloatValue = a / b;
      break;
    case TVXEvOpCode::opOr: return Fail(result, evmsg::OperatorNotCompatible, "OR", evmsg::Numeric);
    case TVXEvOpCode::opAnd: return Fail(result, evmsg::OperatorNotCompatible, "AND", evmsg::Numeric);
    default: break;
  }
}

void ApplyString(TVXEvOpCode op, const TVXEvResultRec& left, const TVXEvResultRec& right, TVXEvResultRec& result) {
  std::string_view a = left.TextValue(), b = right.TextValue();
  if (IsComparison(op)) {
    if (op == TVXEvOpCode::opEqual || op == TVXEvOpCode::opNotEqual) return Compare(op, a == b ? 0 : 1, result);
    return Compare(op, CompareBytes(a, b), result);
  }
  switch (op) {
    case TVXEvOpCode::opAdd: {
      char buf[2 * TVXEvResultRec::MaxText];
      std::memcpy(buf, a.data(), a.size());
      std::memcpy(buf + a.size(), b.data(), b.size());
      result.ValueKind = TVXEvKind::evkString;
      result.SetTextValue(std::string_view(buf, a.size() + b.size()));
      return;
    }
    case TVXEvOpCode::opSubtract: return Fail(result, evmsg::CannotOperate, evmsg::Subtract, evmsg::String);
    case TVXEvOpCode::opMultiply: return Fail(result, evmsg::CannotOperate, evmsg::Multiply, evmsg::String);
    case TVXEvOpCode::opDivide: return Fail(result, evmsg::CannotOperate, evmsg::Divide, evmsg::String);
    case TVXEvOpCode::opOr: return Fail(result, evmsg::OperatorNotCompatible, "OR", evmsg::String);
    case TVXEvOpCode::opAnd: return Fail(result, evmsg::OperatorNotCompatible, "AND", evmsg::String);
    default: return;
  }
}

void ApplyBoolean(TVXEvOpCode op, bool a, bool b, TVXEvResultRec& result) {
  switch (op) {
    case TVXEvOpCode::opEqual:
    case TVXEvOpCode::opNotEqual: return Compare(op, a == b ? 0 : 1, result);
    case TVXEvOpCode::opLess:
    case TVXEvOpCode::opLessEqual:
    case TVXEvOpCode::opGreater:
    case TVXEvOpCode::opGreaterEqual:
      return Fail(result, evmsg::OperatorNotCompatible, EvOperatorText(op), evmsg::Boolean);
    case TVXEvOpCode::opAdd: return Fail(result, evmsg::CannotOperate, evmsg::Add, evmsg::Boolean);
    case TVXEvOpCode::opSubtract: return Fail(result, evmsg::CannotOperate, evmsg::Subtract, evmsg::Boolean);
    case TVXEvOpCode::opMultiply: return Fail(result, evmsg::CannotOperate, evmsg::Multiply, evmsg::Boolean);
    case TVXEvOpCode::opDivide: return Fail(result, evmsg::CannotOperate, evmsg::Divide, evmsg::Boolean);
    case TVXEvOpCode::opOr:
      result.ValueKind = TVXEvKind::evkBoolean;
      result.BooleanValue = a || b;
      return;
    case TVXEvOpCode::opAnd:
      result.ValueKind = TVXEvKind::evkBoolean;
      result.BooleanValue = a && b;
      return;
  }
}

}  // namespace

const char* EvOperatorText(TVXEvOpCode op) { return kOperators[static_cast<std::size_t>(op)].Text; }

TVXFiFo::~TVXFiFo() {
  for (auto& e : elements_) e.reset();
}

TVXEvElement* TVXFiFo::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return elements_[static_cast<std::size_t>(index)].get();
}

void TVXEvElementOperator::PromoteOperands(TVXEvResultRec& left, TVXEvResultRec& right) {
  if (left.ValueKind == right.ValueKind || left.IsError() || right.IsError()) return;
  if (left.IsNumber() && right.IsNumber()) {
    TVXEvResultRec& i = left.ValueKind == TVXEvKind::evkInteger ? left : right;
    i.ValueKind = TVXEvKind::evkFloat;
    i.FloatValue = i.IntegerValue;
    return;
  }
  for (TVXEvResultRec* v : {&left, &right}) {
    if (v->ValueKind == TVXEvKind::evkString) continue;
    std::string text = EvResultToText(*v);
    v->ValueKind = TVXEvKind::evkString;
    v->SetTextValue(text);
  }
}

void TVXEvElementOperator::Apply(TVXEvOpCode op, TVXEvResultRec& left, TVXEvResultRec& right,
                                 TVXEvResultRec& result) {
  PromoteOperands(left, right);
  if (left.IsError()) {
    result = left;
    return;
  }
  if (right.IsError()) {
    result = right;
    return;
  }
  switch (left.ValueKind) {
    case TVXEvKind::evkInteger: return ApplyInteger(op, left.IntegerValue, right.IntegerValue, result);
    case TVXEvKind::evkFloat: return ApplyFloat(op, left.FloatValue, right.FloatValue, result);
    case TVXEvKind::evkString: return ApplyString(op, left, right, result);
    case TVXEvKind::evkBoolean: return ApplyBoolean(op, left.BooleanValue, right.BooleanValue, result);
    case TVXEvKind::evkError: return;
  }
}

void TVXEvElementOperator::GetResult(TVXFiFo& list, TVXEvResultRec& result) {
  // Both operands are always evaluated, in order: an aggregate in either accumulates.
  TVXEvResultRec left, right;
  EvaluateNext(list, left);
  EvaluateNext(list, right);
  Apply(operation_, left, right, result);
}

void TVXEvElementString::GetResult(TVXFiFo&, TVXEvResultRec& result) {
  result.ValueKind = TVXEvKind::evkString;
  result.SetTextValue(literalText_);
}

void TVXEvElementError::GetResult(TVXFiFo&, TVXEvResultRec& result) { SetEvError(errorText_, result); }

void TVXEvElementNot::GetResult(TVXFiFo& list, TVXEvResultRec& result) {
  TVXEvResultRec operand;
  EvaluateNext(list, operand);
  if (operand.ValueKind != TVXEvKind::evkBoolean) return SetEvError(evmsg::InvalidNot, result);
  result.ValueKind = TVXEvKind::evkBoolean;
  result.BooleanValue = !operand.BooleanValue;
}

void TVXEvElementFunction::CollectArguments(TVXFiFo& list) {
  argumentCount_ = 0;
  for (;;) {
    TVXEvElement* e = list.Next();
    if (!e || e->IsArgumentEnd()) break;
    if (static_cast<std::size_t>(argumentCount_) == arguments_.size())
      arguments_.push_back(std::make_unique<TVXEvResultClass>());
    TVXEvResultClass& holder = *arguments_[static_cast<std::size_t>(argumentCount_)];
    e->GetResult(list, holder.ResultRec);
    ++argumentCount_;
  }
}

void TVXEvElementFunction::ArgumentResult(int index, TVXEvResultRec& value) const {
  if (index < 0 || index >= argumentCount_) return;
  value = arguments_[static_cast<std::size_t>(index)]->ResultRec;
}

void TVXEvElementFunction::Compute(TVXEvResultRec& result) { SetEvError("", result); }

void TVXEvElementFunction::GetResult(TVXFiFo& list, TVXEvResultRec& result) {
  CollectArguments(list);
  if (list.Aggregating()) Accumulate();
  Compute(result);
  ReleaseArguments();
}

TVXEvElementDataField::TVXEvElementDataField(TField* field)
    : sourceDataSet_(field->DataSet()), fieldIndex_(field->Index()), sourceField_(field) {
  if (sourceDataSet_) fieldsVersion_ = sourceDataSet_->FieldsVersion();
  Classify();
}

void TVXEvElementDataField::Classify() {
  // In the order of the class tests: a descendant counts as its ancestor.
  TField* f = sourceField_;
  if (dynamic_cast<TStringField*>(f))
    kind_ = TFieldKind::String;
  else if (dynamic_cast<TIntegerField*>(f))  // small-integer, word and auto-increment too
    kind_ = TFieldKind::Integer;
  else if (dynamic_cast<TFloatField*>(f) || dynamic_cast<TBCDField*>(f))  // currency too
    kind_ = TFieldKind::Float;
  else if (dynamic_cast<TBooleanField*>(f))
    kind_ = TFieldKind::Boolean;
  else if (dynamic_cast<TDateTimeField*>(f))  // date and time fields: their text
    kind_ = TFieldKind::Text;
  else
    kind_ = TFieldKind::Unknown;
}

void TVXEvElementDataField::GetResult(TVXFiFo&, TVXEvResultRec& result) {
  // Default fields are made anew whenever the data set opens: fetch ours again by its
  // index then (the stored object may be gone).
  if (sourceDataSet_ && sourceDataSet_->DefaultFields() && sourceDataSet_->FieldsVersion() != fieldsVersion_) {
    fieldsVersion_ = sourceDataSet_->FieldsVersion();
    sourceField_ = fieldIndex_ < sourceDataSet_->FieldCount() ? sourceDataSet_->Fields(fieldIndex_) : nullptr;
    if (sourceField_) Classify();
  }
  if (!sourceField_) return SetEvError(Format(rtl_messages::ListIndexError, fieldIndex_), result);
  switch (kind_) {
    case TFieldKind::String:
    case TFieldKind::Text:
      result.ValueKind = TVXEvKind::evkString;
      result.SetTextValue(sourceField_->AsString());
      return;
    case TFieldKind::Integer:
      result.ValueKind = TVXEvKind::evkInteger;
      result.IntegerValue = sourceField_->AsInteger();
      return;
    case TFieldKind::Float:
      result.ValueKind = TVXEvKind::evkFloat;
      result.FloatValue = sourceField_->AsFloat();
      return;
    case TFieldKind::Boolean:
      result.ValueKind = TVXEvKind::evkBoolean;
      result.BooleanValue = sourceField_->AsBoolean();
      return;
    case TFieldKind::Unknown:
      return SetEvError(Format(evmsg::FieldUnknownType, sourceField_->FieldName()), result);
  }
}
